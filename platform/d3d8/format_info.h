#pragma once
// Memory layout of the surface formats this layer stores: how many bytes a pixel (or a 4x4
// block of a compressed format) takes, and the pitch and size of a locked level. Shared by the
// GL device and the in-memory resources of tests; knows nothing of OpenGL.
#include <cstddef>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8 {

struct FormatInfo {
    UINT bytesPerBlock = 0;  // 0: a format this layer does not store
    UINT blockSize = 1;      // 4 for the DXT formats, else 1
    bool depth = false;
    bool stencil = false;
};

FormatInfo formatInfo(D3DFORMAT format);

inline bool isKnownFormat(D3DFORMAT format) { return formatInfo(format).bytesPerBlock != 0; }

// Bytes from one row of pixels (or of 4x4 blocks) to the next.
UINT formatPitch(D3DFORMAT format, UINT width);
// Rows of pixels (or of blocks) in a level of this height.
UINT formatRows(D3DFORMAT format, UINT height);
// Bytes of a whole level.
std::size_t formatLevelSize(D3DFORMAT format, UINT width, UINT height);

// Mip levels of a full chain down to 1x1; levels 0 asks for the full chain.
UINT mipLevelCount(UINT width, UINT height, UINT levels);
inline UINT mipExtent(UINT extent, UINT level)
{
    const UINT e = extent >> level;
    return e == 0 ? 1 : e;
}

}  // namespace d3d8
