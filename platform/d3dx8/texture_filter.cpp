/*
 * Implements D3DXFilterTexture by running one filter chain per mip chain: a plain texture has one,
 * and a cube texture has one per face. Each chain reads the source level into an Image once. It
 * then resizes that Image down level by level and writes each result, so each level is built from
 * the level just above it rather than from the source.
 */
#include "platform/d3dx8/image_filter.h"
#include "platform/d3dx8/surface_pixels.h"
#include "platform/d3dx8/texture.h"

#include <algorithm>
#include <functional>

namespace {

using SurfaceOfLevel = std::function<HRESULT(UINT level, IDirect3DSurface8** surface)>;

// Reads level `source`, then writes each lower level filtered from the one above it.
HRESULT filterChain(const SurfaceOfLevel& surfaceOf, UINT levelCount, UINT source, DWORD filter)
{
    // Only the low 16 bits name the filter, so the mirror and dither bits do not change the
    // result.
    const auto resample =
        (filter & 0xFFFF) == D3DX_FILTER_POINT ? lf::d3dx::Resample::Point : lf::d3dx::Resample::Area;
    lf::d3dx::Image image;
    for (UINT level = source; level < levelCount; ++level) {
        IDirect3DSurface8* surface = nullptr;
        if (const HRESULT hr = surfaceOf(level, &surface); FAILED(hr))
            return hr;
        HRESULT hr = D3D_OK;
        if (level == source) {
            hr = lf::d3dx::readSurface(surface, image);
        } else {
            D3DSURFACE_DESC desc{};
            surface->GetDesc(&desc);
            image = lf::d3dx::resizeImage(image, desc.Width, desc.Height, resample);
            hr = lf::d3dx::writeSurface(surface, image);
        }
        // The surface is released before the result is checked, so a failed read or write still
        // gives it back.
        surface->Release();
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

} // namespace

HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY*, UINT srcLevel, DWORD filter)
{
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    const UINT source = srcLevel == D3DX_DEFAULT ? 0 : srcLevel;
    const UINT levelCount = texture->GetLevelCount();
    // A source level past the end of the chain is refused; a source on the last level only reads,
    // and writes nothing.
    if (source >= levelCount)
        return D3DERR_INVALIDCALL;

    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE: {
        auto* plain = static_cast<IDirect3DTexture8*>(texture);
        return filterChain([plain](UINT level, IDirect3DSurface8** s) { return plain->GetSurfaceLevel(level, s); },
                           levelCount, source, filter);
    }
    case D3DRTYPE_CUBETEXTURE: {
        auto* cube = static_cast<IDirect3DCubeTexture8*>(texture);
        // The six faces are filtered in order, and the first failure stops the rest.
        for (UINT face = 0; face < 6; ++face) {
            const auto f = D3DCUBEMAP_FACES(face);
            const HRESULT hr = filterChain(
                [cube, f](UINT level, IDirect3DSurface8** s) { return cube->GetCubeMapSurface(f, level, s); },
                levelCount, source, filter);
            if (FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }
    default:
        return D3DERR_INVALIDCALL;
    }
}
