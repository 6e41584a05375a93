#pragma once
// The one D3DCAPS8 this layer reports: what it implements, limited by what the GL
// implementation offers.
#include "platform/d3d8/d3d8_caps.h"

namespace d3d8 {

struct GlLimits {
    DWORD maxTextureSize = 0;
    DWORD maxAnisotropy = 1;
    DWORD maxSamples = 0;
    bool s3tc = false;
    bool mirrorOnce = false;  // GL_MIRROR_CLAMP_TO_EDGE is available
    float maxPointSize = 1.0f;  // largest point size GL rasterizes (GL_POINT_SIZE_RANGE)
};

// HAL devices have hardware transform and lighting and may be pure; the reference device
// reports software vertex processing.
D3DCAPS8 deviceCaps(D3DDEVTYPE type, const GlLimits& limits);

}  // namespace d3d8
