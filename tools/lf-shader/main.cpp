// lf-shader: shader assembly text to the compiled shader files (.vso / .pso) that
// "shaders.bin" names, and any such file back to text.
#include "shader_assembler.h"
#include "shader_disassembler.h"
#include "shader_syntax.h"
#include "tool_command_line.h"
#include "tool_files.h"
#include "tool_version.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

const char* const usage = R"(Usage:
  lf-shader assemble SHADER.vsh [-o SHADER.vso]   assembly text -> compiled shader file
  lf-shader disassemble SHADER.vso [-o SHADER.txt]  compiled shader file -> assembly text
  lf-shader --help | lf-shader COMMAND --help

assemble writes beside the input, named after it with .vso for a vertex shader and .pso for
a pixel shader, unless -o names another file; disassemble prints to standard output unless -o
names a file. Versions: vs.1.1 and ps.1.1 to ps.1.4. Every instruction is checked with the
device's own rules; a refused shader writes nothing and names the file, line and column.
List the file in "shaders.bin" ("filename", "b_pixel" 1 for a pixel shader) to load it.
)";

const char* const assembleUsage = R"(Usage: lf-shader assemble SHADER.vsh [-o SHADER.vso]

Assembles shader text into a compiled shader file: the version token, the instructions and
the end token as little-endian 32-bit words. Without -o the output goes beside the input with
the extension .vso (vertex shader) or .pso (pixel shader).

Text, one statement per line; ';' and '//' start comments:
  vs.1.1 | ps.1.1 | ps.1.2 | ps.1.3 | ps.1.4      first statement: the version
  [+]op[_sat][_x2|_x4|_x8|_d2|_d4|_d8] dst, src...  "+" co-issues a pixel shader instruction
  def c0, 1.0, 0.5, 0, 1                            pixel shader constant (or bits: 0x3F800000)
  phase                                             ps.1.4's phase marker
Registers: r v c a0 t oPos oFog oPts oD0-oD1 oT0-oT7; c[a0.x + 5] in vertex shaders.
Destination: register[.mask], mask letters of xyzw or rgba in order (r0.rgb, oD0.xw).
Source: [-|1-]register[_bias|_bx2|_x2|_dz|_dw][.swizzle] (-r0_bx2.a, 1-t0, t1_dw.xyw); a
short swizzle repeats its last letter (.xy = .xyyy). texld/texcrd in ps.1.4, tex/texcoord and
the tex* addressing instructions before it.
Example:
  ps.1.1
  def c1, 1.0, 0.9, 0.7, 1.0   ; glow colour
  tex t0                       ; sample stage 0
  mul r0, t0, v0               ; texture x diffuse
  mad_sat r0.rgb, c1, c0, r0   ; plus the glow scaled by c0
  +mov r0.a, t0.a              ; alpha from the texture, co-issued
)";

const char* const disassembleUsage = R"(Usage: lf-shader disassemble SHADER.vso [-o SHADER.txt]

Prints a compiled shader file (.vso or .pso) as assembly text that lf-shader assemble turns
back into the same instructions: the version line, then one instruction per line. Comment
tokens are left out and counted in a comment line. A stream the device would refuse gives the
device's reason and a non-zero exit status.
)";

// The help asked for: a command's own when it is named, else the tool's.
const char* helpFor(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "assemble") == 0)
        return assembleUsage;
    if (argc > 1 && std::strcmp(argv[1], "disassemble") == 0)
        return disassembleUsage;
    return usage;
}

int assemble(const std::string& input, std::string output)
{
    const std::vector<DWORD> tokens = lfshader::assembleShader(readWholeFile(input), input, lfshader::ShaderCheck::Device);
    const auto program = d3d8::shader::decode(tokens.data(), tokens.size(), nullptr);
    const bool vertex = program->stage == d3d8::shader::Stage::Vertex;
    if (output.empty()) {
        output = std::filesystem::path(input).replace_extension(vertex ? ".vso" : ".pso").string();
        if (output == input)
            throw ToolError(input + ": the output would replace the input; name it with -o");
    }
    writeWholeFile(output, lfshader::shaderFileBytes(tokens));
    std::cerr << "lf-shader: wrote " << output << " ("
              << lfshader::versionName(program->stage, program->minor) << ", " << program->instructions.size()
              << " instructions, " << tokens.size() << " tokens)\n";
    return 0;
}

int disassemble(const std::string& input, const std::string& output)
{
    const std::string text = lfshader::disassembleShader(readWholeFile(input), input);
    writeOutput(output, text);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (printVersionWhenAsked(argc, argv, "lf-shader"))
        return 0;
    ToolCommandLine line;
    if (const std::optional<int> status = readToolCommandLine(
            argc, argv, "lf-shader", { "assemble", "disassemble" }, helpFor(argc, argv), line)) {
        return *status;
    }
    try {
        return line.command == "assemble" ? assemble(line.input, line.output)
                                          : disassemble(line.input, line.output);
    } catch (const ToolError& error) {
        std::cerr << "lf-shader: " << error.what() << "\n";
        return 1;
    }
}
