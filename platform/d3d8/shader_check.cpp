#include "platform/d3d8/shader_check.h"

#include "platform/d3d8/ffp_shader_gen.h"
#include "platform/d3d8/pixel_shader_translator.h"
#include "platform/d3d8/vertex_shader_translator.h"

namespace d3d8 {

// Validity depends on the program alone; the draw-time keys only shape the text.
bool translatable(const shader::Program& program, std::string* error)
{
    if (program.stage == shader::Stage::Vertex)
        return translateVertexShader(program, VertexShaderKey{}, error).has_value();
    return translatePixelShader(program, FfpKey{}, error).has_value();
}

}  // namespace d3d8
