#pragma once
// Pixel shader translation: a decoded ps.1.1-1.4 program and a few draw-time facts in, the
// GLSL 3.30 fragment shader out, with Direct3D 8's semantics (register ranges, modifiers,
// co-issue, the texture addressing instructions, the two phases of 1.4) and the fixed-function
// fog and alpha test applied to r0 afterwards. Programs that break the version's rules (a
// register read before it is written, texm3x2/texm3x3 sequences out of order, a texture
// instruction after arithmetic, ...) are refused with a reason. Pure code: the device's
// program cache compiles what it returns; this module knows nothing of OpenGL or the device.
//
// The fragment reads the varyings vDiffuse, vSpecular, vFogDepth and vCoord<n>, the uniforms
// uPsConst[8], uTex<n>, uBumpMat<n> / uBumpLum<n> (as the fixed-function programs name them),
// uFogColor, uFogParams and uAlphaRef.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/d3d8/ffp_shader_gen.h"
#include "platform/d3d8/shader_tokens.h"

namespace d3d8 {

// Texture stages a pixel shader can sample (ps.1.4 has six, earlier versions four).
constexpr int kPixelShaderStages = 6;

// Draw-time facts the translation depends on. Every member is a byte, so the key compares and
// hashes as bytes.
struct PixelShaderKey {
    std::array<TextureKind, kPixelShaderStages> textures{};
    // ps.1.1-1.3 `tex` honours D3DTTFF_PROJECTED: the coordinate is divided by its component
    // number projectedCount (2..4); 0 when the stage does not project. ps.1.4 ignores it.
    std::array<std::uint8_t, kPixelShaderStages> projectedCount{};
    std::uint8_t flatShade = 0;  // D3DSHADE_FLAT: the colour varyings are not interpolated
    std::uint8_t alphaFunc = 0;  // as FfpKey: D3DCMPFUNC, 0 when the alpha test is off
    std::uint8_t fogMode = 0;    // as FfpKey: D3DFOGMODE in use, 0 without fog
    std::uint8_t fogFromTable = 0;

    bool operator==(const PixelShaderKey& other) const = default;
};

struct PixelShaderSource {
    std::string fragment;
    std::uint8_t coordinateSets = 0;  // bit n: reads vCoord<n>
    std::uint8_t samplers = 0;        // bit n: samples stage n (declares uTex<n>)
    bool writesDepth = false;         // texm3x2depth / texdepth replace the pixel's depth
};

// The fragment shader for `program`, or nullopt with the reason in `error` when the program
// is not a valid pixel shader. Validity does not depend on the key.
std::optional<PixelShaderSource> translatePixelShader(const shader::Program& program,
                                                      const PixelShaderKey& key,
                                                      std::string* error);

}  // namespace d3d8
