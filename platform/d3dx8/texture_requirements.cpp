/*
 * Works out the texture or cube texture that a Direct3D 8 device can actually create closest to a
 * request, and writes the adjusted format, sizes and mip level count back through the caller's
 * pointers. Both public functions first read the device caps and settle the format in
 * chooseFormat, which walks the fallback list from candidates and asks formatSupported about each
 * entry. They then clamp the size step by step to the caps and pick the level count last with
 * chooseLevels. A null out-pointer is neither read nor written. The format is settled before the
 * sizes because DXT formats force sizes to multiples of four.
 */
#include "platform/d3d8/format_info.h"
#include "platform/d3dx8/texture.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

// Edge used for any dimension passed as null or as D3DX_DEFAULT.
constexpr UINT defaultSize = 256;

bool isDxt(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// The requested format first, then the formats that keep most of what it holds.
std::vector<D3DFORMAT> candidates(D3DFORMAT requested)
{
    // The requested format can reappear in its own group; since the first supported entry wins, a
    // repeat only costs one more check.
    std::vector<D3DFORMAT> list{requested};
    switch (requested) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
    case D3DFMT_A8L8:
    case D3DFMT_DXT1:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
        list.insert(list.end(), {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5});
        break;
    case D3DFMT_R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_L8:
        list.insert(list.end(), {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5});
        break;
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
        list.insert(list.end(), {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D32});
        break;
    default:
        break; // signed and other special formats have no stand-in
    }
    return list;
}

// Asks the Direct3D object the device came from. A device that cannot name its Direct3D
// object (test devices) is taken to support every format it can store.
bool formatSupported(IDirect3DDevice8* device, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    IDirect3D8* d3d = nullptr;
    // GetDirect3D adds a reference, which the Release below drops; if the creation parameters or
    // display mode cannot be read, the format counts as unsupported.
    if (FAILED(device->GetDirect3D(&d3d)) || d3d == nullptr)
        return d3d8::isKnownFormat(format);
    D3DDEVICE_CREATION_PARAMETERS parameters{};
    D3DDISPLAYMODE mode{};
    bool supported = false;
    if (SUCCEEDED(device->GetCreationParameters(&parameters)) && SUCCEEDED(device->GetDisplayMode(&mode)))
        supported = SUCCEEDED(d3d->CheckDeviceFormat(parameters.AdapterOrdinal, parameters.DeviceType, mode.Format,
                                                     usage, type, format));
    d3d->Release();
    return supported;
}

HRESULT chooseFormat(IDirect3DDevice8* device, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT* format)
{
    if (format == nullptr)
        return D3D_OK;
    // Unknown or D3DX_DEFAULT asks for A8R8G8B8, so its alpha fallbacks follow it.
    const D3DFORMAT requested =
        (*format == D3DFMT_UNKNOWN || DWORD(*format) == D3DX_DEFAULT) ? D3DFMT_A8R8G8B8 : *format;
    for (D3DFORMAT candidate : candidates(requested)) {
        if (formatSupported(device, usage, type, candidate)) {
            *format = candidate;
            return D3D_OK;
        }
    }
    return D3DERR_NOTAVAILABLE;
}

UINT requestedSize(const UINT* size)
{
    if (size == nullptr || *size == D3DX_DEFAULT)
        return defaultSize;
    // A requested 0 becomes 1, so later rounding and level counts start from a real edge.
    return std::max<UINT>(1, *size);
}

UINT chooseLevels(const UINT* levels, bool mipMaps, UINT width, UINT height)
{
    // bit_width counts the levels of a full chain down to 1x1: 256 gives 9 (256, 128, ..., 1), and
    // 300 also gives 9.
    const UINT full = UINT(std::bit_width(std::max(width, height)));
    if (!mipMaps)
        return 1;
    // Both 0 and D3DX_DEFAULT ask for the full chain; larger requests are cut down to it.
    if (*levels == 0 || *levels == D3DX_DEFAULT)
        return full;
    return std::min(*levels, full);
}

} // namespace

HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* numMipLevels,
                                     DWORD usage, D3DFORMAT* format, D3DPOOL)
{
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    D3DCAPS8 caps{};
    if (const HRESULT hr = device->GetDeviceCaps(&caps); FAILED(hr))
        return hr;
    if (const HRESULT hr = chooseFormat(device, usage, D3DRTYPE_TEXTURE, format); FAILED(hr))
        return hr;

    UINT w = requestedSize(width), h = requestedSize(height);
    // Example: 300x200 becomes 512x256 here, before the caps limits are applied.
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = std::bit_ceil(w);
        h = std::bit_ceil(h);
    }
    if (caps.MaxTextureWidth != 0)
        w = std::min<UINT>(w, caps.MaxTextureWidth);
    if (caps.MaxTextureHeight != 0)
        h = std::min<UINT>(h, caps.MaxTextureHeight);
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        w = h = std::max(w, h);
    if (caps.MaxTextureAspectRatio != 0) {
        // The shorter side grows until the ratio fits.
        const UINT ratio = caps.MaxTextureAspectRatio;
        // Example: 512x16 with a ratio of 8 gives 512 > 128, so h becomes (512 + 7) / 8 = 64.
        if (w > h * ratio)
            h = (w + ratio - 1) / ratio;
        else if (h > w * ratio)
            w = (h + ratio - 1) / ratio;
    }
    if (format != nullptr && isDxt(*format)) {
        // DXT stores 4x4 blocks, so edges round up to multiples of four: 5 becomes 8 and 8 stays
        // 8.
        w = (w + 3) & ~3u;
        h = (h + 3) & ~3u;
    }

    // Levels come from the final sizes and are forced to 1 when the caps lack mip maps.
    if (numMipLevels != nullptr)
        *numMipLevels = chooseLevels(numMipLevels, (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0, w, h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return D3D_OK;
}

HRESULT D3DXCheckCubeTextureRequirements(IDirect3DDevice8* device, UINT* size, UINT* numMipLevels, DWORD usage,
                                         D3DFORMAT* format, D3DPOOL)
{
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    D3DCAPS8 caps{};
    if (const HRESULT hr = device->GetDeviceCaps(&caps); FAILED(hr))
        return hr;
    // Without the cube map cap, no format is checked at all.
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP))
        return D3DERR_NOTAVAILABLE;
    if (const HRESULT hr = chooseFormat(device, usage, D3DRTYPE_CUBETEXTURE, format); FAILED(hr))
        return hr;

    UINT edge = requestedSize(size);
    // Cube sizes use only the cube-specific power-of-two cap and the width limit, and both edges
    // stay equal.
    if (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2)
        edge = std::bit_ceil(edge);
    if (caps.MaxTextureWidth != 0)
        edge = std::min<UINT>(edge, caps.MaxTextureWidth);
    if (format != nullptr && isDxt(*format))
        edge = (edge + 3) & ~3u;

    if (numMipLevels != nullptr)
        *numMipLevels = chooseLevels(numMipLevels, (caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) != 0, edge, edge);
    if (size != nullptr)
        *size = edge;
    return D3D_OK;
}
