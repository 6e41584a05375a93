// Shader token files (.vso / .pso): the token decoder, the device's translatability check and
// the translator of the program's own stage. The input is a 32-bit little-endian key word
// (bit 0 flat shading, bit 1 table fog, then three bits per pixel-shader stage for the kind of
// texture bound there), then the tokens as a shader file holds them.
#include "platform/d3d8/pixel_shader_translator.h"
#include "platform/d3d8/shader_check.h"
#include "platform/d3d8/shader_tokens.h"
#include "platform/d3d8/vertex_shader_translator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kindCount = 5;  // TextureKind::None .. Shadow24

d3d8::FfpKey pixelKey(DWORD word)
{
    d3d8::FfpKey key;
    key.flatShade = word & 1;
    for (DWORD stage = 0; stage < d3d8::kPixelShaderStages; ++stage) {
        const DWORD kind = (word >> (2 + 3 * stage)) & 7;
        key.stages[stage].texture = static_cast<d3d8::TextureKind>(kind % kindCount);
    }
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(DWORD))
        return 0;
    DWORD word = 0;
    std::memcpy(&word, data, sizeof word);
    std::vector<DWORD> tokens((size - sizeof word) / sizeof(DWORD));
    if (tokens.empty())
        return 0;
    std::memcpy(tokens.data(), data + sizeof word, tokens.size() * sizeof(DWORD));

    std::string error;
    const auto program = d3d8::shader::decode(tokens.data(), tokens.size(), &error);
    if (!program)
        return 0;
    (void)d3d8::translatable(*program, &error);
    if (program->stage == d3d8::shader::Stage::Vertex) {
        const d3d8::VertexShaderKey key{(word & 1) != 0, (word & 2) != 0};
        (void)d3d8::translateVertexShader(*program, key, &error);
    } else {
        (void)d3d8::translatePixelShader(*program, pixelKey(word), &error);
    }
    return 0;
}
