#pragma once
// Vertex shader 1.1 to GLSL 3.30: a decoded program becomes a vertex shader that feeds the
// fixed-function or pixel-shader fragment half through the shared varyings (vDiffuse,
// vSpecular, vFogDepth, vCoord0..7). Pure code: knows nothing of the device or of OpenGL
// objects.
//
// Interface of the generated text: input register v<n> is the attribute at location n (a
// register no stream feeds reads (0, 0, 0, 1), the GL default); constants are
// "uniform vec4 uVsConst[96]"; "uViewport" (x, y, width, height) and "uDepthRange"
// (MinZ, MaxZ) place oPos as the fixed-function pipeline does; "uPointSize" (POINTSIZE, lower
// and upper clamp) sizes points where oPts is not written and clamps it where it is.
#include <optional>
#include <string>

#include "platform/d3d8/shader_tokens.h"

namespace d3d8 {

// Draw-time facts the vertex half depends on.
struct VertexShaderKey {
    bool flatShade = false;  // D3DSHADE_FLAT: the colours are not interpolated
    bool tableFog = false;   // pixel (table) fog: vFogDepth carries oPos.w instead of oFog
    bool operator==(const VertexShaderKey&) const = default;
};

struct VertexShaderText {
    std::string glsl;
};

// The GLSL text, or nullopt with the reason in `error` for a program this layer cannot run
// (a pixel shader, a0 read before it is written, a matrix reaching past its register file).
std::optional<VertexShaderText> translateVertexShader(const shader::Program& program,
                                                      const VertexShaderKey& key,
                                                      std::string* error);

}  // namespace d3d8
