/*
 * Creates a texture from an image file held in memory. The file is decoded, and its size, level
 * count and format are resolved against the device through D3DXCheckTextureRequirements. The
 * texture is then created, and one Image per level is built and written by locking each level.
 * When that fails on a default-pool texture, the same images go through a system-memory texture
 * and UpdateTexture. The file's description is reported only after the texture is filled.
 */
#include "platform/d3dx8/error_string.h"
#include "platform/d3dx8/image_file.h"
#include "platform/d3dx8/image_filter.h"
#include "platform/d3dx8/surface_pixels.h"
#include "platform/d3dx8/texture.h"

#include <algorithm>
#include <vector>

namespace {

using lf::d3dx::Image;
using lf::d3dx::ImageFile;
using lf::d3dx::Resample;

Resample resampleOf(DWORD filter)
{
    // Only the low 16 bits choose the filter; the flag bits above them are ignored.
    switch (filter & 0xFFFF) {
    case D3DX_FILTER_NONE:
        return Resample::None;
    case D3DX_FILTER_POINT:
        return Resample::Point;
    default:
        return Resample::Area;
    }
}

bool isDefault(UINT value)
{
    return value == D3DX_DEFAULT || value == 0;
}

// The picture of every level: level 0 resampled from the file, then the file's own lower levels
// where they have the texture's sizes, else each level filtered from the one above.
std::vector<Image> levelImages(const ImageFile& file, UINT width, UINT height, UINT levels, DWORD filter,
                               DWORD mipFilter, D3DCOLOR colorKey)
{
    std::vector<Image> images;
    Image top = file.surface(0, 0);
    // The colour key is applied before resizing, so it is compared with the file's own texels
    // rather than with resampled blends.
    lf::d3dx::applyColorKey(top, colorKey);
    images.push_back(lf::d3dx::resizeImage(top, width, height, resampleOf(filter)));
    for (UINT level = 1; level < levels; ++level) {
        // Each level halves, with a floor of 1: a 256x64 top level gives 2x1 at level 7.
        const UINT w = std::max<UINT>(1, width >> level), h = std::max<UINT>(1, height >> level);
        if (level < file.levels && file.surface(0, level).width == w && file.surface(0, level).height == h) {
            Image stored = file.surface(0, level);
            lf::d3dx::applyColorKey(stored, colorKey);
            images.push_back(std::move(stored));
        } else {
            // Only point is kept from the mip filter; none and every other filter become area
            // resampling.
            const Resample resample = resampleOf(mipFilter) == Resample::Point ? Resample::Point : Resample::Area;
            images.push_back(lf::d3dx::resizeImage(images.back(), w, h, resample));
        }
    }
    return images;
}

HRESULT fillLevels(IDirect3DTexture8* texture, const std::vector<Image>& images)
{
    for (UINT level = 0; level < images.size(); ++level) {
        IDirect3DSurface8* surface = nullptr;
        if (const HRESULT hr = texture->GetSurfaceLevel(level, &surface); FAILED(hr))
            return hr;
        const HRESULT hr = lf::d3dx::writeSurface(surface, images[level]);
        surface->Release();
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

// Default-pool textures may refuse locks; they are then filled through a system-memory copy.
HRESULT fillThroughStaging(IDirect3DDevice8* device, IDirect3DTexture8* texture, UINT width, UINT height,
                           D3DFORMAT format, const std::vector<Image>& images)
{
    IDirect3DTexture8* staging = nullptr;
    // The staging texture has the same size, format and level count, so UpdateTexture can copy
    // every level.
    HRESULT hr = device->CreateTexture(width, height, UINT(images.size()), 0, format, D3DPOOL_SYSTEMMEM, &staging);
    if (FAILED(hr))
        return hr;
    hr = fillLevels(staging, images);
    if (SUCCEEDED(hr))
        hr = device->UpdateTexture(staging, texture);
    // The staging copy is released on every path once it has been created.
    staging->Release();
    return hr;
}

void describe(const ImageFile& file, D3DXIMAGE_INFO* info)
{
    if (info == nullptr)
        return;
    info->Width = file.width;
    info->Height = file.height;
    info->Depth = 1;
    info->MipLevels = file.levels;
    info->Format = D3DFORMAT(file.format);
    info->ResourceType = file.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    info->ImageFileFormat = D3DXIMAGE_FILEFORMAT(file.type);
}

} // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, LPCVOID srcData, UINT srcDataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*, IDirect3DTexture8** texture)
{
    // The pointer is cleared first, so every failure leaves the caller's pointer null.
    if (texture != nullptr)
        *texture = nullptr;
    if (device == nullptr || srcData == nullptr || srcDataSize == 0 || texture == nullptr)
        return D3DERR_INVALIDCALL;
    const auto file = lf::d3dx::decodeImageFile(srcData, srcDataSize);
    if (!file)
        return D3DXERR_INVALIDDATA;

    UINT w = isDefault(width) ? file->width : width;
    UINT h = isDefault(height) ? file->height : height;
    // 0 is passed on, and the requirements check treats it as the full chain.
    UINT levels = isDefault(mipLevels) ? 0 : mipLevels;
    D3DFORMAT chosen = (format == D3DFMT_UNKNOWN || DWORD(format) == D3DX_DEFAULT) ? D3DFORMAT(file->format) : format;
    if (const HRESULT hr = D3DXCheckTextureRequirements(device, &w, &h, &levels, usage, &chosen, pool); FAILED(hr))
        return hr;

    IDirect3DTexture8* created = nullptr;
    if (const HRESULT hr = device->CreateTexture(w, h, levels, usage, chosen, pool, &created); FAILED(hr))
        return hr;
    // The level count is taken from the created texture, so a requested 0 becomes the number the
    // device actually made.
    const auto images = levelImages(*file, w, h, created->GetLevelCount(), filter, mipFilter, colorKey);
    HRESULT hr = fillLevels(created, images);
    if (FAILED(hr) && pool == D3DPOOL_DEFAULT)
        hr = fillThroughStaging(device, created, w, h, chosen, images);
    if (FAILED(hr)) {
        // The partly filled texture is released, and *texture stays null.
        created->Release();
        return hr;
    }
    // srcInfo describes the file as decoded, not the texture that was created.
    describe(*file, srcInfo);
    *texture = created;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, LPCVOID srcData, UINT srcDataSize,
                                          IDirect3DTexture8** texture)
{
    // Size, levels and format all come from the file; there is no colour key and no info, and the
    // pool is managed.
    return D3DXCreateTextureFromFileInMemoryEx(device, srcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, texture);
}
