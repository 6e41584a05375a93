/*
 * Gives each stored Direct3D format its bytes per pixel, or per 4x4 block for DXT, and derives row
 * pitch, row count and level size from that. It also counts the levels of a mip chain.
 */
#include "platform/d3d8/format_info.h"

namespace d3d8 {

FormatInfo formatInfo(D3DFORMAT format)
{
    // Formats not listed fall to the default, whose zero bytesPerBlock marks them unknown and
    // makes every size derived from them 0.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return {4, 1, false, false};
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
        return {2, 1, false, false};
    case D3DFMT_L8:
    case D3DFMT_A8:
        return {1, 1, false, false};
    case D3DFMT_DXT1:
        return {8, 4, false, false};
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return {16, 4, false, false};
    case D3DFMT_D24S8:
        return {4, 1, true, true};
    case D3DFMT_D24X8:
        return {4, 1, true, false};
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return {2, 1, true, false};
    default:
        return {};
    }
}

UINT formatPitch(D3DFORMAT format, UINT width)
{
    const FormatInfo info = formatInfo(format);
    // Width is rounded up to whole blocks: DXT1 at width 10 gives (10 + 3) / 4 = 3 blocks of 8
    // bytes, a pitch of 24.
    return (width + info.blockSize - 1) / info.blockSize * info.bytesPerBlock;
}

UINT formatRows(D3DFORMAT format, UINT height)
{
    const FormatInfo info = formatInfo(format);
    return (height + info.blockSize - 1) / info.blockSize;
}

std::size_t formatLevelSize(D3DFORMAT format, UINT width, UINT height)
{
    return std::size_t(formatPitch(format, width)) * formatRows(format, height);
}

UINT mipLevelCount(UINT width, UINT height, UINT levels)
{
    UINT full = 1;
    for (UINT extent = width > height ? width : height; extent > 1; extent >>= 1)
        ++full;
    // A 256x64 level gives full = 9, since 256 halves eight times to reach 1. A request of 0 or
    // one above 9 yields 9, and any other request is kept.
    return levels == 0 || levels > full ? full : levels;
}

}  // namespace d3d8
