// Vertex shader declarations as CreateVertexShader reads them (the tokens little-endian), and
// the gathered layout made of what was accepted.
#include "platform/d3d8/vertex_declaration.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<DWORD> tokens(size / sizeof(DWORD));
    if (tokens.empty())
        return 0;
    std::memcpy(tokens.data(), data, tokens.size() * sizeof(DWORD));
    std::string error;
    const auto declaration = d3d8::shader::parseDeclaration(tokens.data(), tokens.size(), &error);
    if (declaration)
        (void)d3d8::shader::packStreams(*declaration);
    return 0;
}
