/*
 * Tests the decoder of D3D8 shader token streams. A stream is a version token, instructions made
 * of an opcode token and parameter tokens, comment blocks, and an end token. The small helpers
 * build parameter tokens from the shift and bit constants of the header under test, so the streams
 * follow whatever layout that header defines. The tests check the fields `decode` fills in for
 * each instruction, the per-version lookups of `opcodeInfo` and `opcodeByName`, and that each
 * malformed stream is refused with a non-empty error message.
 */
#include "platform/d3d8/shader_tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace d3d8::shader;

// A version token has 0xFFFE (vertex) or 0xFFFF (pixel) in the high word, and the major and minor
// version in the low bytes: 1.1, 1.1 and 1.4 here.
constexpr DWORD kVs11 = 0xFFFE0101u;
constexpr DWORD kPs11 = 0xFFFF0101u;
constexpr DWORD kPs14 = 0xFFFF0104u;

// A register parameter is the parameter marker bit, the register type shifted into place, and the
// index in the low bits.
DWORD reg(RegisterType type, DWORD index)
{
    return kParamTokenBit | (DWORD(type) << kRegisterTypeShift) | index;
}
// The default mask 0xF writes all four components.
DWORD dst(RegisterType type, DWORD index, DWORD mask = 0xF)
{
    return reg(type, index) | (mask << kWriteMaskShift);
}
// The defaults are the identity swizzle and no source modifier.
DWORD src(RegisterType type, DWORD index, DWORD swizzle = kIdentitySwizzle, DWORD modifier = 0)
{
    return reg(type, index) | (swizzle << kSwizzleShift) | (modifier << kSourceModShift);
}

TEST(ShaderTokens, DecodesAVertexShaderWithEveryParameterField)
{
    // 0x0002FFFE is a comment whose high word says 2 DWORDs follow. Those DWORDs are skipped, so
    // the 0x0000FFFF inside the comment is not taken as the end token.
    const std::vector<DWORD> tokens = {
        kVs11,
        0x0002FFFEu, 0x12345678u, 0x0000FFFFu,  // a comment that holds an end token
        DWORD(Opcode::M4x4), dst(RegisterType::RastOut, kRastOutPosition),
        src(RegisterType::Input, 0), src(RegisterType::Const, 4),
        DWORD(Opcode::Mov), dst(RegisterType::AttrOut, 1, 0x9),
        src(RegisterType::Const, 2, 0x1B, DWORD(SourceModifier::Negate)) | (1u << kRelativeShift),
        kEndToken,
    };
    std::string error;
    const auto program = decode(tokens.data(), tokens.size(), &error);
    ASSERT_TRUE(program) << error;
    EXPECT_EQ(program->stage, Stage::Vertex);
    // The count includes the version token, the comment and the end token.
    EXPECT_EQ(program->tokenCount, tokens.size());
    ASSERT_EQ(program->instructions.size(), 2u);
    const Instruction& m4x4 = program->instructions[0];
    EXPECT_EQ(m4x4.opcode, Opcode::M4x4);
    EXPECT_EQ(m4x4.dest.type, RegisterType::RastOut);
    ASSERT_EQ(m4x4.sources.size(), 2u);
    EXPECT_EQ(m4x4.sources[1].index, 4);
    const Instruction& mov = program->instructions[1];
    // Mask 0x9 sets bits 0 and 3, so only x and w are written.
    EXPECT_EQ(mov.dest.writeMask, 0x9);
    EXPECT_TRUE(mov.sources[0].relative);
    EXPECT_EQ(mov.sources[0].modifier, SourceModifier::Negate);
    EXPECT_EQ(mov.sources[0].component(0), 3);  // .wzyx
    // Swizzle 0x1B is binary 00 01 10 11; reading 2 bits per component from the low end gives 3,
    // 2, 1, 0.
    EXPECT_EQ(mov.sources[0].component(3), 0);
}

TEST(ShaderTokens, DecodesPixelShaderFormsOfEachVersion)
{
    // def carries raw float bits, so 1.0f is copied bit for bit into a DWORD.
    const float one = 1.0f;
    DWORD oneBits;
    std::memcpy(&oneBits, &one, 4);
    // The stream holds a def with four literals, a tex with only a destination, a mul with
    // saturate and shift field 15, and a co-issued mov that writes alpha from c7.www (0xFF).
    const std::vector<DWORD> ps11 = {
        kPs11,
        DWORD(Opcode::Def), dst(RegisterType::Const, 7), oneBits, 0, 0, oneBits,
        DWORD(Opcode::Tex), dst(RegisterType::AddrOrTexture, 0),
        DWORD(Opcode::Mul), dst(RegisterType::Temp, 0, 0x7) | (1u << kResultModShift) | (15u << kShiftScaleShift),
        src(RegisterType::AddrOrTexture, 0), src(RegisterType::Input, 0, 0xE4, DWORD(SourceModifier::Sign)),
        DWORD(Opcode::Mov) | kCoissueBit, dst(RegisterType::Temp, 0, 0x8), src(RegisterType::Const, 7, 0xFF),
        kEndToken,
    };
    const auto p11 = decode(ps11.data(), ps11.size(), nullptr);
    ASSERT_TRUE(p11);
    ASSERT_EQ(p11->instructions.size(), 4u);
    // The fourth literal, the w component, was oneBits.
    EXPECT_EQ(p11->instructions[0].constant[3], 1.0f);
    EXPECT_TRUE(p11->instructions[1].sources.empty());  // tex t0 takes no source before 1.4
    EXPECT_TRUE(p11->instructions[2].dest.saturate);
    // The 4-bit shift field is signed, so 15 reads as -1.
    EXPECT_EQ(p11->instructions[2].dest.shift, -1);
    EXPECT_TRUE(p11->instructions[3].coissue);

    const std::vector<DWORD> ps14 = {
        kPs14,
        DWORD(Opcode::Tex), dst(RegisterType::Temp, 5), src(RegisterType::AddrOrTexture, 5, 0xE4, DWORD(SourceModifier::DivideW)),
        DWORD(Opcode::Phase),
        DWORD(Opcode::Mov), dst(RegisterType::Temp, 0), src(RegisterType::Temp, 5),
        kEndToken,
    };
    const auto p14 = decode(ps14.data(), ps14.size(), nullptr);
    ASSERT_TRUE(p14);
    ASSERT_EQ(p14->instructions[0].sources.size(), 1u);  // texld r5, t5_dw
    // The same opcode takes a different name depending on the version it is looked up for.
    EXPECT_EQ(opcodeInfo(Opcode::Tex, Stage::Pixel, 1, 4)->name, "texld");
    EXPECT_EQ(opcodeByName("texcoord", Stage::Pixel, 1, 1)->opcode, Opcode::TexCoord);
    // Name lookup is also per version: "texcoord" is found for 1.1 but not for 1.4.
    EXPECT_FALSE(opcodeByName("texcoord", Stage::Pixel, 1, 4));
}

TEST(ShaderTokens, TexKillReadsTheRegisterItNames)
{
    // texkill's register sits in a destination token, yet 1.4's texture registers, which
    // cannot be written, are the usual thing it tests.
    const std::vector<DWORD> ps14 = {
        kPs14,
        DWORD(Opcode::TexKill), dst(RegisterType::AddrOrTexture, 5),
        DWORD(Opcode::TexKill), dst(RegisterType::Temp, 1),
        kEndToken,
    };
    std::string error;
    const auto program = decode(ps14.data(), ps14.size(), &error);
    ASSERT_TRUE(program) << error;
    // The register is kept in dest with its type and index, even though t5 cannot be written in
    // 1.4.
    EXPECT_EQ(program->instructions[0].dest.type, RegisterType::AddrOrTexture);
    EXPECT_EQ(program->instructions[0].dest.index, 5);
}

TEST(ShaderTokens, RefusesMalformedStreams)
{
    // Each case breaks one rule: an unknown version or opcode, a truncated stream or comment, a
    // register out of range, or a modifier or register not allowed for that stage or version.
    const struct {
        const char* what;
        std::vector<DWORD> tokens;
    } cases[] = {
        {"no version", {0x12345678u, kEndToken}},
        {"vs 2.0", {0xFFFE0200u, kEndToken}},
        {"ps 1.5", {0xFFFF0105u, kEndToken}},
        {"no end token", {kVs11, DWORD(Opcode::Nop)}},
        {"cut inside an instruction", {kVs11, DWORD(Opcode::Add), dst(RegisterType::Temp, 0), src(RegisterType::Temp, 1)}},
        {"comment past the end", {kVs11, 0x0009FFFEu, kEndToken}},
        {"unknown opcode", {kVs11, 0x00000063u, kEndToken}},
        {"pixel opcode in vs", {kVs11, DWORD(Opcode::Lrp), dst(RegisterType::Temp, 0), src(RegisterType::Temp, 0), src(RegisterType::Temp, 0), src(RegisterType::Temp, 0), kEndToken}},
        {"1.4 opcode in ps 1.1", {kPs11, DWORD(Opcode::Bem), dst(RegisterType::Temp, 0), src(RegisterType::Temp, 0), src(RegisterType::Temp, 0), kEndToken}},
        {"parameter without marker", {kVs11, DWORD(Opcode::Mov), dst(RegisterType::Temp, 0) & ~kParamTokenBit, src(RegisterType::Temp, 1), kEndToken}},
        {"r12 in vs", {kVs11, DWORD(Opcode::Mov), dst(RegisterType::Temp, 12), src(RegisterType::Temp, 1), kEndToken}},
        {"write to v0", {kVs11, DWORD(Opcode::Mov), dst(RegisterType::Input, 0), src(RegisterType::Temp, 1), kEndToken}},
        {"c96 in vs", {kVs11, DWORD(Opcode::Mov), dst(RegisterType::Temp, 0), src(RegisterType::Const, 96), kEndToken}},
        {"empty write mask", {kVs11, DWORD(Opcode::Mov), dst(RegisterType::Temp, 0, 0), src(RegisterType::Temp, 1), kEndToken}},
        {"saturate in vs", {kVs11, DWORD(Opcode::Mov), dst(RegisterType::Temp, 0) | (1u << kResultModShift), src(RegisterType::Temp, 1), kEndToken}},
        {"bias in vs", {kVs11, DWORD(Opcode::Mov), dst(RegisterType::Temp, 0), src(RegisterType::Temp, 1, 0xE4, 2), kEndToken}},
        {"relative in ps", {kPs11, DWORD(Opcode::Mov), dst(RegisterType::Temp, 0), src(RegisterType::Const, 0) | (1u << kRelativeShift), kEndToken}},
        {"r2 in ps 1.1", {kPs11, DWORD(Opcode::Mov), dst(RegisterType::Temp, 2), src(RegisterType::Temp, 0), kEndToken}},
        {"_dz before 1.4", {kPs11, DWORD(Opcode::Mov), dst(RegisterType::Temp, 0), src(RegisterType::Temp, 0, 0xE4, 9), kEndToken}},
        {"write to t0 in 1.4", {kPs14, DWORD(Opcode::Mov), dst(RegisterType::AddrOrTexture, 0), src(RegisterType::Temp, 0), kEndToken}},
        {"def into a temp", {kPs11, DWORD(Opcode::Def), dst(RegisterType::Temp, 0), 0, 0, 0, 0, kEndToken}},
        {"texkill r0 before 1.4", {kPs11, DWORD(Opcode::TexKill), dst(RegisterType::Temp, 0), kEndToken}},
        {"texkill v0 in 1.4", {kPs14, DWORD(Opcode::TexKill), dst(RegisterType::Input, 0), kEndToken}},
        {"co-issue in vs", {kVs11, DWORD(Opcode::Mov) | kCoissueBit, dst(RegisterType::Temp, 0), src(RegisterType::Temp, 1), kEndToken}},
    };
    for (const auto& c : cases) {
        std::string error;
        // Every refusal must both return no program and fill in a message.
        EXPECT_FALSE(decode(c.tokens.data(), c.tokens.size(), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
