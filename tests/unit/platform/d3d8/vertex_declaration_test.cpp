// Vertex shader declarations read as plain data: element offsets, skipped data, constants and
// the tokens a device without tessellator or extensions passes over.
#include "platform/d3d8/vertex_declaration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8_constants.h"

namespace {

using namespace d3d8::shader;

DWORD bits(float f)
{
    DWORD b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(VertexDeclaration, ElementsConstantsAndSkippedTokens)
{
    const std::vector<DWORD> tokens = {
        D3DVSD_CONST(4, 1), bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f),
        0x00000000u,                 // nop
        0xA2000000u, 0x1234u, 0x5678u,  // extension token with two dwords of data
        D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_SKIP(2),
        D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
        D3DVSD_STREAM(2), D3DVSD_REG(7, D3DVSDT_SHORT4), D3DVSD_REG(1, D3DVSDT_FLOAT2),
        D3DVSD_END(), 0xBAD0BAD0u};
    std::string error;
    const auto declaration = parseDeclaration(tokens.data(), tokens.size(), &error);
    ASSERT_TRUE(declaration) << error;
    EXPECT_EQ(declaration->tokenCount, tokens.size() - 1);
    ASSERT_EQ(declaration->elements.size(), 4u);
    const struct {
        int stream, reg, offset;
    } expected[] = {{0, 0, 0}, {0, 5, 20}, {2, 7, 0}, {2, 1, 8}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(declaration->elements[i].stream, expected[i].stream);
        EXPECT_EQ(declaration->elements[i].reg, expected[i].reg);
        EXPECT_EQ(declaration->elements[i].offset, expected[i].offset);
    }
    EXPECT_EQ(declaration->streamSize[0], 24);
    EXPECT_EQ(declaration->streamSize[2], 16);
    EXPECT_EQ(declaration->streamMask, 0x5);
    EXPECT_EQ(declaration->inputMask, (1u << 0) | (1u << 1) | (1u << 5) | (1u << 7));
    ASSERT_EQ(declaration->constants.size(), 1u);
    EXPECT_EQ(declaration->constants[0].first, 4);
    EXPECT_EQ(declaration->constants[0].values[0][3], 4.0f);

    // Gathered into one array: the elements follow each other in declaration order.
    const VertexDeclaration packed = packStreams(*declaration);
    const int packedOffsets[] = {0, 12, 16, 24};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(packed.elements[i].stream, 0);
        EXPECT_EQ(packed.elements[i].offset, packedOffsets[i]);
    }
    EXPECT_EQ(packed.streamSize[0], 32);
    EXPECT_EQ(packed.streamMask, 1);
}

// Streams that end early are refused without reading past the given bound.
TEST(VertexDeclaration, TruncatedDeclarationsAreRefused)
{
    const std::vector<std::vector<DWORD>> cases = {
        {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3)},
        {D3DVSD_CONST(0, 2), 0, 0, 0, 0, 0},
        {0xA3000000u, 1},
    };
    for (const auto& tokens : cases) {
        std::string error;
        EXPECT_FALSE(parseDeclaration(tokens.data(), tokens.size(), &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
