#pragma once
// The one D3DCAPS8 this layer reports: what it implements, limited by what the GL
// implementation offers.
#include <string>

#include "platform/d3d8/d3d8_caps.h"

namespace d3d8 {

struct GlLimits {
    DWORD maxTextureSize = 0;
    DWORD maxAnisotropy = 1;  // the largest anisotropy offered: offeredAnisotropy()
    DWORD maxSamples = 0;  // the multisample counts offered: offeredSamples()
    bool s3tc = false;
    bool mirrorOnce = false;  // GL_MIRROR_CLAMP_TO_EDGE is available
    bool borderColour = true;  // GL_CLAMP_TO_BORDER is available (not on ES 3.0)
    float maxPointSize = 1.0f;  // largest point size GL rasterizes (GL_POINT_SIZE_RANGE)
};

// The multisample counts offered (2 up to the result; 0 offers none). Software rasterisers
// (Mesa's llvmpipe and softpipe) offer none: there multisampling costs about as much again as
// the frame itself and smooths only the edges of 3D geometry, while a software frame is already
// short of the display's rate.
DWORD offeredSamples(const std::string& glRenderer, DWORD glMaxSamples);

// The largest anisotropy offered (1: no anisotropic filtering). Software rasterisers offer
// none. Measured on Mesa 22.3's llvmpipe over the first 196 frames of the sample show's vault
// at 60 frames per second: 171 s with 16x against 17 s without (median frame 262 ms against
// 66 ms), single frames up to 71 s, one draw of the vault's ring (800 triangles, texture
// coordinates in [0, 1], every vertex, transform and constant finite) taking 32 s. The
// data is sound; the rasteriser's anisotropic path is what goes astray on such triangles.
DWORD offeredAnisotropy(const std::string& glRenderer, DWORD glMaxAnisotropy);

// Mesa's software rasterisers, by the GL renderer string.
bool softwareRasteriser(const std::string& glRenderer);

// HAL devices have hardware transform and lighting and may be pure; the reference device
// reports software vertex processing.
D3DCAPS8 deviceCaps(D3DDEVTYPE type, const GlLimits& limits);

}  // namespace d3d8
