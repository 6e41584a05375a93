/*
 * Computes byte offsets of every element of a flexible-vertex-format vertex by walking the format
 * bits in Direct3D's fixed order. It also gives the vertex count a primitive draw reads.
 */
#include "platform/d3d8/fvf_layout.h"

namespace d3d8 {

FvfLayout fvfLayout(DWORD fvf)
{
    FvfLayout layout;
    if (fvf & D3DFVF_RESERVED0)
        return layout;  // a shader handle, not a format code
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: layout.positionFloats = 3; break;
    case D3DFVF_XYZRHW: layout.positionFloats = 4; break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5:
        layout.positionFloats = 3;
        // Blend-weight codes follow XYZRHW in steps of 2, so XYZB1 gives 1 weight and XYZB5 gives
        // 5.
        layout.blendWeights = ((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2;
        break;
    default:
        return layout;
    }
    // Example: XYZ | NORMAL | DIFFUSE | TEX1 puts the normal at 12 and diffuse at 24. Texture set
    // 0 (2 floats) lands at 28, and the vertex size is 36.
    offset = (layout.positionFloats + layout.blendWeights) * 4;
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = int(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        layout.pointSize = int(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = int(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specular = int(offset);
        offset += 4;
    }
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // A count above 8 returns an empty layout, whose size 0 marks the code as undrawable, since
    // only 8 sets fit the arrays.
    if (sets > 8)
        return FvfLayout{};
    layout.texSets = sets;
    for (UINT i = 0; i < sets; ++i) {
        static constexpr UINT floatsFor[4] = {2, 3, 4, 1};
        // Each set has a 2-bit size code from bit 16 upward: 0 is 2 floats, 1 is 3, 2 is 4, 3 is
        // 1.
        layout.texFloats[i] = floatsFor[(fvf >> (16 + i * 2)) & 3];
        layout.texOffset[i] = int(offset);
        offset += layout.texFloats[i] * 4;
    }
    layout.size = offset;
    return layout;
}

UINT verticesFor(D3DPRIMITIVETYPE type, UINT primitives)
{
    if (primitives == 0)
        return 0;
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    // Strips and fans share their first two vertices: 5 triangles read 7 vertices.
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    }
    return 0;
}

}  // namespace d3d8
