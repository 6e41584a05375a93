// lf-shader's two readers, picked by the first byte: shader assembly text assembled with the
// device's checks (assemble), and any shader file disassembled (disassemble). Only the errors
// the tool reports as messages may come out.
#include "shader_assembler.h"
#include "shader_disassembler.h"
#include "tool_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (data[0] & 1) {
            (void)lfshader::disassembleShader(text, "fuzz.vso");
        } else {
            const auto tokens = lfshader::assembleShader(text, "fuzz.vsh", lfshader::ShaderCheck::Device);
            (void)lfshader::disassembleShader(lfshader::shaderFileBytes(tokens), "fuzz.vso");
        }
    } catch (const ToolError&) {
    }
    return 0;
}
