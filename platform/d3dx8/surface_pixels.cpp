/*
 * Moves an Image into or out of a Direct3D surface by locking the whole surface and converting in
 * the format its description reports, stepping rows by the lock's pitch rather than by a tightly
 * packed row.
 */
#include "platform/d3dx8/surface_pixels.h"

#include "platform/d3dx8/pixel_format.h"

namespace lf::d3dx {

HRESULT writeSurface(IDirect3DSurface8* surface, const Image& image)
{
    D3DSURFACE_DESC desc{};
    // The image must match the surface exactly, because no resizing happens here.
    if (FAILED(surface->GetDesc(&desc)) || desc.Width != image.width || desc.Height != image.height)
        return D3DERR_INVALIDCALL;
    const auto format = PixelFormat(desc.Format);
    if (!isConvertible(format))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked{};
    if (const HRESULT hr = surface->LockRect(&locked, nullptr, 0); FAILED(hr))
        return hr;
    writePixels(image, format, static_cast<std::uint8_t*>(locked.pBits), std::size_t(locked.Pitch));
    // The result is UnlockRect's, so a successful write returns whatever the unlock reports.
    return surface->UnlockRect();
}

HRESULT readSurface(IDirect3DSurface8* surface, Image& image)
{
    D3DSURFACE_DESC desc{};
    if (FAILED(surface->GetDesc(&desc)))
        return D3DERR_INVALIDCALL;
    const auto format = PixelFormat(desc.Format);
    if (!isConvertible(format))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked{};
    // The lock is read-only. The image's size comes from the surface description and replaces
    // whatever the image held.
    if (const HRESULT hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY); FAILED(hr))
        return hr;
    image = readPixels(static_cast<const std::uint8_t*>(locked.pBits), std::size_t(locked.Pitch), format, desc.Width,
                       desc.Height);
    return surface->UnlockRect();
}

} // namespace lf::d3dx
