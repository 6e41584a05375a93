#pragma once
// D3DX texture services: textures from image files in memory, size/level/format checks against
// what a device supports, and mip filtering. Built on the Direct3D 8 interfaces only, so they
// work on every device the platform layer has (the GL device and test devices alike).
#include "platform/d3d8/d3d8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_MIRROR_U = 0x00010000;
constexpr DWORD D3DX_FILTER_MIRROR_V = 0x00020000;
constexpr DWORD D3DX_FILTER_MIRROR_W = 0x00040000;
constexpr DWORD D3DX_FILTER_MIRROR = 0x00070000;
constexpr DWORD D3DX_FILTER_DITHER = 0x00080000;

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_FORCE_DWORD = 0x7FFFFFFF,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// Width and height: D3DX_DEFAULT (or a null pointer) asks for 256; sizes are rounded up to
// powers of two when the device needs them, squared for square-only devices, kept within the
// device's largest size and aspect ratio, and DXT sizes rounded up to whole 4x4 blocks.
// Levels: 0 or D3DX_DEFAULT ask for the full chain; at most the full chain; 1 when the device
// has no mip maps. Format: D3DFMT_UNKNOWN or D3DX_DEFAULT ask for A8R8G8B8; an unsupported
// format is replaced by the closest supported one. D3DERR_NOTAVAILABLE when none is.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* numMipLevels,
                                     DWORD usage, D3DFORMAT* format, D3DPOOL pool);
HRESULT D3DXCheckCubeTextureRequirements(IDirect3DDevice8* device, UINT* size, UINT* numMipLevels, DWORD usage,
                                         D3DFORMAT* format, D3DPOOL pool);

// Size, levels and format as D3DXCheckTextureRequirements takes them (D3DX_DEFAULT: from the
// file; levels D3DX_DEFAULT or 0: full chain); the picture is resampled to the texture's size,
// the colour key (a whole 0xAARRGGBB word, 0 for none) turns matching texels into transparent
// black, and the lower levels come from the file when it holds them at the right size, else
// from the box filter. D3DXERR_INVALIDDATA for data that is not a readable image.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, LPCVOID srcData, UINT srcDataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture);
// All defaults, managed pool.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, LPCVOID srcData, UINT srcDataSize,
                                          IDirect3DTexture8** texture);

// Fills every level below srcLevel (D3DX_DEFAULT: 0) from the one above it, for textures and
// every face of cube textures. D3DX_FILTER_POINT picks texels; every other filter (and
// D3DX_DEFAULT) is the box filter.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette, UINT srcLevel, DWORD filter);
