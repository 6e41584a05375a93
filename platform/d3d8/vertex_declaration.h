#pragma once
// Vertex shader declarations: the token array given to CreateVertexShader beside the shader's
// function. It binds stream data to the input registers v0-v15 (STREAM, REG, SKIP tokens) and
// carries constants to load (CONST tokens). Pure code, like the token decoder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32_types.h"

namespace d3d8::shader {

// D3DVSDT_* data types of one element.
enum class VertexDataType : std::uint8_t {
    Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Color = 4, UByte4 = 5, Short2 = 6, Short4 = 7,
};

constexpr int kInputRegisters = 16;
constexpr int kMaxDeclarationStreams = 16;

// Bytes one element of the type takes in its stream.
unsigned vertexDataSize(VertexDataType type);

struct VertexElement {
    std::uint8_t stream = 0;
    std::uint8_t reg = 0;  // v<reg>
    VertexDataType type = VertexDataType::Float1;
    std::uint16_t offset = 0;  // bytes from the start of the stream's vertex
};

struct ConstantLoad {
    std::uint16_t first = 0;  // c<first>
    std::vector<std::array<float, 4>> values;
};

struct VertexDeclaration {
    std::vector<VertexElement> elements;  // in declaration order
    std::vector<ConstantLoad> constants;
    std::uint16_t inputMask = 0;  // bit n: v<n> is fed from a stream
    std::uint16_t streamMask = 0;  // bit n: stream n is read
    std::array<std::uint16_t, kMaxDeclarationStreams> streamSize{};  // bytes each vertex reads
    std::size_t tokenCount = 0;   // tokens up to and including the end token
};

// Reads a declaration up to its end token. Refused (nullopt, the reason in `error`): data before
// any STREAM token, a register past v15 or declared twice, an unknown data type or token kind,
// constants past c95, tessellator tokens (this device has no tessellator), and a stream without
// an end token within `tokenLimit` tokens.
std::optional<VertexDeclaration> parseDeclaration(const DWORD* tokens, std::size_t tokenLimit,
                                                  std::string* error);

// The same elements one after another in stream 0, in declaration order: the layout of vertices
// gathered from several streams into one array.
VertexDeclaration packStreams(const VertexDeclaration& declaration);

}  // namespace d3d8::shader
