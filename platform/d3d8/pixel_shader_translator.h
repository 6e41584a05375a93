#pragma once
// Pixel shader translation: a decoded ps.1.1-1.4 program and a few draw-time facts in, the
// GLSL 3.30 fragment shader out, with Direct3D 8's semantics (register ranges, modifiers,
// co-issue, the texture addressing instructions, the two phases of 1.4) and the fixed-function
// fog and alpha test (fragmentEpilogue) applied to r0 afterwards. Programs that break the
// version's rules (a register read before it is written, texm3x2/texm3x3 sequences out of
// order, a texture instruction after arithmetic, too many registers of one file read, ...) are
// refused with a reason. Pure code: the device's program cache compiles what it returns; this
// module knows nothing of OpenGL or the device.
//
// The fragment reads the varyings vDiffuse, vSpecular, vFogDepth and vCoord<n>, the uniforms
// uPsConst[8], uTex<n>, uBumpMat<n> / uBumpLum<n> (as the fixed-function programs name them),
// uFogColor, uFogParams and uAlphaRef. def instructions leave no trace in the text: Direct3D 8
// loads their values into the constant registers when the shader is set (the device does).
#include <optional>
#include <string>

#include "platform/d3d8/ffp_shader_gen.h"
#include "platform/d3d8/shader_tokens.h"

namespace d3d8 {

// The fragment shader for `program`, or nullopt with the reason in `error` when the program
// is not a valid pixel shader. Validity does not depend on the key. Of the key it reads the
// texture kind and projectedCount of stages 0-5 (ps.1.1-1.3 `tex` honours D3DTTFF_PROJECTED;
// ps.1.4 ignores it), flatShade, and the fog and alpha test fields of fragmentEpilogue.
std::optional<std::string> translatePixelShader(const shader::Program& program,
                                                const FfpKey& key, std::string* error);

}  // namespace d3d8
