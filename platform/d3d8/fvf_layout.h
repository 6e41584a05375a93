#pragma once
// Where each element of a flexible-vertex-format vertex lies, in the order the format
// defines: position (xyz, xyzrhw or xyz with 1-5 blend weights), normal, point size, diffuse,
// specular, then the texture coordinate sets.
#include <array>

#include "platform/d3d8/d3d8_constants.h"

namespace d3d8 {

struct FvfLayout {
    UINT size = 0;  // bytes of one vertex; 0 for a code this layer cannot draw
    UINT positionFloats = 0;  // 3, or 4 with rhw
    UINT blendWeights = 0;
    int normal = -1;  // byte offsets; -1 when absent
    int pointSize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texSets = 0;
    std::array<int, 8> texOffset{};
    std::array<UINT, 8> texFloats{};
};

FvfLayout fvfLayout(DWORD fvf);

// Vertices a draw of `primitives` primitives reads; 0 for an unknown primitive type.
UINT verticesFor(D3DPRIMITIVETYPE type, UINT primitives);

}  // namespace d3d8
