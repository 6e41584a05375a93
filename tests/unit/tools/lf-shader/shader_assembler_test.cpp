// The assembler against token values worked out by hand from the token layout, and its
// messages for bad text.
#include "shader_assembler.h"
#include "tool_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lfshader::assembleShader;
using lfshader::ShaderCheck;

// One case: a version line, a body, and the instruction tokens worked out by hand for that body.
struct KnownProgram {
    const char* version;
    const char* body;
    std::vector<DWORD> instructionTokens; // between the version and end tokens
};

// Builds the version token from the text. A leading 'v' picks 0xFFFE0100 and anything else
// 0xFFFF0100, then the last character's digit is ORed in: "vs.1.1" gives 0xFFFE0101 and "ps.1.4"
// gives 0xFFFF0104. Only the final digit is read.
DWORD versionToken(const std::string& version)
{
    return (version[0] == 'v' ? 0xFFFE0100u : 0xFFFF0100u) | DWORD(version.back() - '0');
}

TEST(ShaderAssembler, AssemblesKnownTokens)
{
    // Cases are grouped by shader version, and each expected token was worked out independently. A
    // change that moves any bit of an encoding fails the matching case.
    const KnownProgram cases[] = {
        // Vertex shaders: every register file, relative addressing, masks, swizzles, negation.
        { "vs.1.1", "mov r0, v0", { 0x00000001, 0x800F0000, 0x90E40000 } },
        { "vs.1.1", "m4x4 oPos, v0, c4 ; transform", { 0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40004 } },
        { "vs.1.1", "mov oD1.xw, -c[a0.x + 2].wzyx", { 0x00000001, 0xD0090001, 0xA11B2002 } },
        { "vs.1.1", "mov a0.x, r1.y", { 0x00000001, 0xB0010000, 0x80550001 } },
        { "vs.1.1", "dp3 oT7.xy, r11.xyz, c[A0.X]", { 0x00000008, 0xE0030007, 0x80A4000B, 0xA0E42000 } },
        { "vs.1.1", "// whole-line comment\n\n  mov oFog.x, v15.w", { 0x00000001, 0xC0010001, 0x90FF000F } },
        { "vs.1.1", "MOV oPts.x, c[95]", { 0x00000001, 0xC0010002, 0xA0E4005F } },
        { "vs.1.1", "mov r0, c[a0.x + 2047]", { 0x00000001, 0x800F0000, 0xA0E427FF } },
        { "vs.1.1", "mad r1, v1.zxyw, c[5 + a0.x], -r2",
            { 0x00000004, 0x800F0001, 0x90D20001, 0xA0E42005, 0x81E40002 } },
        { "vs.1.1", "sge r2.xz, r0, c1\nnop",
            { 0x0000000D, 0x80050002, 0x80E40000, 0xA0E40001, 0x00000000 } },
        // Pixel shaders 1.1-1.3: def, texture addressing, result and source modifiers, co-issue.
        { "ps.1.1", "def c7, 1.0, 0, -2, .5",
            { 0x00000051, 0xA00F0007, 0x3F800000, 0x00000000, 0xC0000000, 0x3F000000 } },
        { "ps.1.1", "def c0, 0x7FC00000, +1e0, -0, 1",
            { 0x00000051, 0xA00F0000, 0x7FC00000, 0x3F800000, 0x80000000, 0x3F800000 } },
        { "ps.1.1", "tex t0\ntexcoord t1\ntexkill t2",
            { 0x00000042, 0xB00F0000, 0x00000040, 0xB00F0001, 0x00000041, 0xB00F0002 } },
        { "ps.1.1", "texbem t1, t0", { 0x00000043, 0xB00F0001, 0xB0E40000 } },
        { "ps.1.1", "texm3x3spec t3, t0, c0", { 0x0000004C, 0xB00F0003, 0xB0E40000, 0xA0E40000 } },
        { "ps.1.1", "mul_x2_sat r0.rgb, t0, v1_bx2", { 0x00000005, 0x81170000, 0xB0E40000, 0x94E40001 } },
        { "ps.1.1", "+mov_d2 r1.a, 1-c7.a", { 0x40000001, 0x8F080001, 0xA6FF0007 } },
        { "ps.1.1", "+ MOV_SAT_X4 r1.a, 1 - c7.A", { 0x40000001, 0x82180001, 0xA6FF0007 } },
        { "ps.1.1", "lrp r0, -r1_bias, t2_x2, -t3_x2",
            { 0x00000012, 0x800F0000, 0x83E40001, 0xB7E40002, 0xB8E40003 } },
        { "ps.1.1", "cnd r0, r0.a, c0, -v0_bx2",
            { 0x00000050, 0x800F0000, 0x80FF0000, 0xA0E40000, 0x95E40000 } },
        { "ps.1.2", "texreg2rgb t1, t0\ndp4 r0, t0, c1",
            { 0x00000052, 0xB00F0001, 0xB0E40000, 0x00000009, 0x800F0000, 0xB0E40000, 0xA0E40001 } },
        { "ps.1.3", "texm3x2depth t1, t0\nmov_x4 r0, r1",
            { 0x00000054, 0xB00F0001, 0xB0E40000, 0x00000001, 0x820F0000, 0x80E40001 } },
        // Pixel shader 1.4: texld/texcrd with projective divides, phase, bem, texkill/texdepth.
        { "ps.1.4", "texld r5, t5_dw.xyw", { 0x00000042, 0x800F0005, 0xBAF40005 } },
        { "ps.1.4", "texcrd r1.rgb, t0_dz\ntexcrd r2.rgb, t0_db",
            { 0x00000040, 0x80070001, 0xB9E40000, 0x00000040, 0x80070002, 0xB9E40000 } },
        { "ps.1.4", "texld r0, t0.xyw_da", { 0x00000042, 0x800F0000, 0xBAF40000 } },
        { "ps.1.4", "texkill t3\nphase\ntexkill r1\ntexdepth r5",
            { 0x00000041, 0xB00F0003, 0x0000FFFD, 0x00000041, 0x800F0001, 0x00000057, 0x800F0005 } },
        { "ps.1.4", "bem r0.rg, c0, r1", { 0x00000059, 0x80030000, 0xA0E40000, 0x80E40001 } },
        { "ps.1.4", "mul_x8 r5, r4_x2, c7.b\nmad_d8 r0, r1, r2, r3",
            { 0x00000005, 0x830F0005, 0x87E40004, 0xA0AA0007, 0x00000004, 0x8D0F0000, 0x80E40001, 0x80E40002,
                0x80E40003 } },
    };
    for (const KnownProgram& c : cases) {
        // The expected stream is the version token, the case's instruction tokens, then the end
        // token 0x0000FFFF.
        std::vector<DWORD> expected = { versionToken(c.version) };
        expected.insert(expected.end(), c.instructionTokens.begin(), c.instructionTokens.end());
        expected.push_back(0x0000FFFF);
        const std::string text = std::string(c.version) + "\n" + c.body + "\n";
        // A thrown ToolError becomes a failure carrying its message, so one bad case does not end
        // the loop.
        try {
            EXPECT_EQ(assembleShader(text, "t.sh", ShaderCheck::Tokens), expected) << text;
        } catch (const ToolError& error) {
            ADD_FAILURE() << text << " -> " << error.what();
        }
    }
}

TEST(ShaderAssembler, ReadsTextSavedWithAByteOrderMarkAndCarriageReturns)
{
    // The byte order mark and the CRLF endings are skipped: the result equals plain "vs.1.1\nnop",
    // with nop as the single 0x00000000 token.
    EXPECT_EQ(assembleShader("\xEF\xBB\xBFvs.1.1\r\nnop\r\n", "t.vsh", ShaderCheck::Tokens),
        (std::vector<DWORD> { 0xFFFE0101, 0x00000000, 0x0000FFFF }));
}

// Returns the ToolError message, or "(assembled)" when the text assembles.
std::string assemblyError(const std::string& text)
{
    try {
        assembleShader(text, "bad.sh", ShaderCheck::Tokens);
    } catch (const ToolError& error) {
        return error.what();
    }
    return "(assembled)";
}

TEST(ShaderAssembler, NamesLineColumnAndProblem)
{
    // Without a line, messages are just the file name. Text errors give file:line:column, where
    // "vs.1.1 x" puts the stray x at column 8. Rules that only the device decoder knows are
    // reported at column 1 of the instruction's line. 1e99 is out of range because it does not fit
    // a float.
    const std::pair<const char*, const char*> cases[] = {
        { "", "bad.sh: no shader version (vs.1.1 or ps.1.1 to ps.1.4)" },
        { "; nothing\nmov r0, r1",
            "bad.sh:2:1: expected the shader version (vs.1.1 or ps.1.1 to ps.1.4) before 'mov'" },
        { "vs.2.0", "bad.sh:1:1: unsupported shader version 'vs.2.0' (vs.1.1 or ps.1.1 to ps.1.4)" },
        { "vs.1.1 x", "bad.sh:1:8: unexpected 'x'" },
        { "vs.1.1\nvs.1.1", "bad.sh:2:1: the version is given once, as the first statement" },
        { "vs.1.1\n  mov r12, v0", "bad.sh:2:7: unknown register 'r12'" },
        { "vs.1.1\nmov r0, t0", "bad.sh:2:9: unknown register 't0'" },
        { "ps.1.1\nmov oPos, r0", "bad.sh:2:5: unknown register 'oPos'" },
        { "vs.1.1\nmov v0, r0", "bad.sh:2:5: register 'v0' cannot be written" },
        { "vs.1.1\nmov r0, oD0", "bad.sh:2:9: register 'oD0' cannot be read" },
        { "ps.1.4\nmov t0, r0", "bad.sh:2:5: register 't0' cannot be written" },
        { "vs.1.1\nfoo r0", "bad.sh:2:1: unknown instruction 'foo'" },
        { "ps.1.1\ntexld r0, t0", "bad.sh:2:1: 'texld' is not an instruction of ps.1.1 (only of ps.1.4)" },
        { "vs.1.1\ndef c0, 1, 1, 1, 1",
            "bad.sh:2:1: 'def' is not an instruction of vs.1.1 (only of ps.1.1, ps.1.2, ps.1.3, ps.1.4)" },
        { "ps.1.1\nmov_x3 r0, r1", "bad.sh:2:4: unknown result modifier '_x3'" },
        { "ps.1.1\nmul_x2_d2 r0, r1, r1", "bad.sh:2:7: result modifier given twice: '_d2'" },
        { "ps.1.1\nnop_sat", "bad.sh:2:1: 'nop' takes no result modifier" },
        { "ps.1.1\nmad r0, r1, r1", "bad.sh:2:1: 'mad' takes 4 operands, found 3" },
        { "ps.1.1\nmov r0 r1", "bad.sh:2:1: 'mov' takes 2 operands, found 1" },
        { "ps.1.1\nmov r0, , r1", "bad.sh:2:9: missing operand" },
        { "ps.1.1\nmov r0, r1 junk", "bad.sh:2:12: unexpected 'junk'" },
        { "ps.1.1\nmov r0.ar, r1", "bad.sh:2:8: write mask '.ar' is not in xyzw (rgba) order" },
        { "ps.1.1\nmov r0.xg, r1", "bad.sh:2:8: write mask '.xg' mixes xyzw and rgba letters" },
        { "ps.1.1\nmov r0.q, r1", "bad.sh:2:8: unknown component 'q' in a write mask" },
        { "vs.1.1\nmov r0, r1.xyzwx", "bad.sh:2:12: a swizzle has one to four letters" },
        { "ps.1.1\nmov r0, r1_foo", "bad.sh:2:11: unknown source modifier '_foo'" },
        { "ps.1.4\nmov r0, 1-r1_bx2", "bad.sh:2:9: '1-' cannot be combined with '_bx2'" },
        { "ps.1.1\nmov r0, 1-", "bad.sh:2:11: expected a register" },
        { "ps.1.1\nmov -r0, r1", "bad.sh:2:5: a destination takes no source modifier" },
        { "ps.1.1\nmov r0_sat, r1",
            "bad.sh:2:7: result modifiers follow the instruction name (mul_x2 r0, ...)" },
        { "ps.1.1\nmov r0, c[a0.x]",
            "bad.sh:2:9: relative addressing (c[a0.x + n]) is only for vertex shaders" },
        { "vs.1.1\nmov r0, c[a0.y + 1]", "bad.sh:2:11: expected a0.x inside c[...]" },
        { "vs.1.1\nmov r0, c[a0.x + 1", "bad.sh:2:19: expected ']'" },
        { "vs.1.1\nmov r0, c[96]", "bad.sh:2:9: unknown register 'c[96]'" },
        { "vs.1.1\nmov r0, c[a0.x + 2048]", "bad.sh:2:9: offset of 'c[a0.x + 2048]' is larger than 2047" },
        { "vs.1.1\nmov c[a0.x], r0", "bad.sh:2:5: register 'c[a0.x]' cannot be written" },
        { "ps.1.1\ndef r0, 1, 2, 3, 4", "bad.sh:2:5: def defines a constant register (c<n>)" },
        { "ps.1.1\ndef c0, 1, 2, x, 4", "bad.sh:2:15: expected a number, found 'x'" },
        { "ps.1.1\ndef c0, 1, 2, 1e99, 4", "bad.sh:2:15: value '1e99' is out of range" },
        // What only the device's decoder knows is reported at the instruction.
        { "vs.1.1\n+mov r0, r1", "bad.sh:2:1: the device refuses this: co-issue in a vertex shader" },
        { "vs.1.1\nmov_sat r0, r1",
            "bad.sh:2:1: the device refuses this: result modifier in a vertex shader" },
        { "vs.1.1\nmov r0, r1_bias",
            "bad.sh:2:1: the device refuses this: source modifier in a vertex shader" },
        { "ps.1.1\ntexkill r0",
            "bad.sh:2:1: the device refuses this: texkill must name t<n> (or r<n> in ps.1.4)" },
        { "ps.1.1\nmov r0, t0_dz", "bad.sh:2:1: the device refuses this: unknown source modifier" },
    };
    // Each text must fail with exactly its message, or "(assembled)" shows in the failure.
    for (const auto& [text, message] : cases)
        EXPECT_EQ(assemblyError(text), message) << text;
}

// Rules spanning instructions are the device's translation's: the tool applies them, and a
// refusal points at the instruction the translation names.
TEST(ShaderAssembler, AppliesTheDevicesTranslationToWholePrograms)
{
    // The Device check adds rules that span instructions; these two programs pass it.
    EXPECT_NO_THROW(assembleShader("ps.1.1\ntex t0\nmul r0, t0, v0", "ok.psh", ShaderCheck::Device));
    EXPECT_NO_THROW(assembleShader("vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v1", "ok.vsh", ShaderCheck::Device));
    // Refusals name the instruction's line with no column, or just the file when no instruction is
    // named, as in the a0 case.
    const std::pair<const char*, const char*> cases[] = {
        { "ps.1.1\nmov r0, v0\nmov r0, r1",
            "bad.sh:3: the device refuses this shader: r1.xyzw read before it is written" },
        { "ps.1.1\nmov r0, v0\ntex t0",
            "bad.sh:3: the device refuses this shader: texture instruction after arithmetic" },
        { "vs.1.1\nmov oD0, c[a0.x]",
            "bad.sh: the device refuses this shader: a0 read before it is written" },
    };
    for (const auto& [text, message] : cases) {
        // Each program assembles under the Tokens check, so the refusal comes only from the Device
        // check.
        EXPECT_NO_THROW(assembleShader(text, "bad.sh", ShaderCheck::Tokens)) << text;
        try {
            assembleShader(text, "bad.sh", ShaderCheck::Device);
            ADD_FAILURE() << "assembled: " << text;
        } catch (const ToolError& error) {
            EXPECT_EQ(std::string(error.what()), message) << text;
        }
    }
}

} // namespace
