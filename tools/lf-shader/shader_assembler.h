#pragma once
// Shader assembly text to the token stream of a compiled shader file (.vso / .pso): the
// version token, the instructions and the end token, as the shader library hands them to
// CreateVertexShader / CreatePixelShader.
//
// The text, one statement per line:
//   vs.1.1 | ps.1.1 .. ps.1.4          first statement: the version
//   [+]op[_mod...] dst, src, ...       an instruction; "+" co-issues it (pixel shaders);
//                                      result modifiers _sat _x2 _x4 _x8 _d2 _d4 _d8
//   def c<n>, x, y, z, w               a pixel shader constant (a value may also be given by
//                                      its bits, 0x3F800000)
//   phase                              ps.1.4's phase marker
//   ; comment    // comment            to the end of the line
// Destinations: register[.mask], the mask letters a subset of xyzw or rgba in order.
// Sources: [-|1-]register[_bias|_bx2|_x2|_dz|_dw][.swizzle]; a swizzle of fewer than four
// letters repeats its last one (.x = .xxxx, .xyw = .xyww); vertex shaders read c[a0.x + n].
// Opcodes, register names and modifiers are case-insensitive.
#include "platform/d3d8/shader_tokens.h"

#include <string>
#include <string_view>
#include <vector>

namespace lfshader {

// How much of the device's checking an assembly goes through.
enum class ShaderCheck {
    Tokens,  // the token decoder alone: each instruction is well formed (fragments too)
    Device,  // also the translation CreateVertexShader / CreatePixelShader make, which sees
             // rules spanning instructions (a register read before it is written, ...)
};

// Assembles the text. Every instruction is checked with the device's own decoder as it is
// assembled, and the whole stream once more at the end (with ShaderCheck::Device, through the
// device's translation too, so nothing the device would refuse comes out). Throws ToolError
// "file:line:column: message" on the first problem, "file:line: ..." for a rule spanning
// instructions.
std::vector<DWORD> assembleShader(std::string_view source, const std::string& fileName,
                                  ShaderCheck check);

// The bytes of a compiled shader file: the tokens as little-endian 32-bit words.
std::string shaderFileBytes(const std::vector<DWORD>& tokens);

} // namespace lfshader
