// Disassembly: text that assembles back to the same tokens, and the decoder's reasons for
// files the device would refuse.
#include "shader_assembler.h"
#include "shader_disassembler.h"
#include "tool_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lfshader::assembleShader;
using lfshader::disassembleShader;
using lfshader::ShaderCheck;
using lfshader::shaderFileBytes;

// Each sample starts with a six-character version line, which the round-trip test depends on;
// together they span vertex 1.1 and pixel 1.1 to 1.4, with modifiers, paired instructions,
// relative addressing and def constants.
const char* const kSamples[] = {
    R"(vs.1.1
; transform, light and texture a skinned vertex
m4x3 r0.xyz, v0, c[a0.x + 50]
mov a0.x, v1.x
m4x4 oPos, v0, c20
m3x3 r1.xyz, v3, c24
m3x2 r2.xy, v3, c24
m3x4 r3, v3, c24
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
dp4 r4.x, v0, c28
add r5, c28, -v0
rcp r4.y, r4.x
dp3 r6.x, r1, -c30
max r6.x, r6.x, c30.w
min r6.y, r6.x, c43.z
slt r7, r6.xxyy, c43
sge r8, r6.xyzw, c[a0.x]
mad r9, c31, r6.x, c41
lit r10, r6
dst r11, r10, r9
exp r0.w, r6.x
log r1.w, r6.y
expp r2.w, r6.z
logp r3.w, r6.w
frc r4.xy, r6
mov oD0, r9
mov oD1.xyz, c42
mov oT0.xy, v7
mov oT7, r10.wzyx
mov oFog.x, r4.y
mov oPts.x, c43.w
nop
)",
    R"(ps.1.1
def c1, 1, 0.9, 0.7, 1
def c2, -0.25, 3.5e-07, 1024, 0
tex t0
texbem t1, t0
texbeml t2, t1
texcoord t3
mul r0, t0, v0
mad_sat r0.rgb, c1, c0, r0
+mov r0.a, t0.a
add_x2 r1, r0_bias, -v1
sub_d2 r1.rgb, 1-r0, t1_bx2
+lrp_sat r1.a, c0.a, r1, -v0_bx2
dp3_x4 r1, t2, c2.b
cnd r0, r0.a, r1, t3
)",
    R"(ps.1.1
texcoord t0
tex t1
texreg2ar t2, t1
texreg2gb t3, t1
texkill t0
mov r0, t3
)",
    R"(ps.1.1
tex t0
texm3x2pad t1, t0_bx2
texm3x2tex t2, t0_bx2
mov r0, t2
)",
    R"(ps.1.1
tex t0
texm3x3pad t1, t0_bx2
texm3x3pad t2, t0_bx2
texm3x3spec t3, t0_bx2, c0
mul r0, t3, v0
)",
    R"(ps.1.2
tex t0
texm3x3pad t1, t0
texm3x3pad t2, t0
texm3x3vspec t3, t0
texreg2rgb t3, t0
dp4 r0, t3, c1
cmp r1, r0, c0, -c1
)",
    R"(ps.1.2
texcoord t0
texdp3tex t1, t0
texm3x3pad t2, t0
texm3x3 t3, t0
texdp3 t3, t0
mov r0, t1
)",
    R"(ps.1.3
tex t0
texm3x2pad t1, t0
texm3x2depth t2, t0
mul_x4 r0, t2, v0.b
)",
    R"(ps.1.4
def c5, 0.5, 0.5, 0.5, 0
texld r0, t0
texcrd r1.rgb, t1_dw.xyw
texld r2, t2.xyz
texkill t3
bem r3.rg, c0, r1
phase
texld r3, r1_dz
texdepth r5
mul_x8 r0.rgb, r0, r3_x2
+mad_d8 r0.a, 1-r2.a, v0.a, -c5.a
cmp_sat r4, -r0_bx2, c1.g, r3_bias
lrp r0, c5, r4, v1
)",
};

TEST(ShaderDisassembler, SamplesOfEveryVersionRoundTrip)
{
    for (const char* sample : kSamples) {
        // The test compares tokens rather than text, because the disassembly need not keep the
        // sample's comment lines or spacing; only the reassembled tokens must match.
        const std::vector<DWORD> tokens = assembleShader(sample, "sample.sh", ShaderCheck::Tokens);
        const std::string text = disassembleShader(shaderFileBytes(tokens), "sample.so");
        EXPECT_EQ(assembleShader(text, "again.sh", ShaderCheck::Tokens), tokens) << text;
        // substr(0, 6) takes the version line, such as "ps.1.4", and the disassembly must begin
        // with it followed by a newline, which makes seven characters.
        const std::string firstLine = std::string(sample).substr(0, 6);
        EXPECT_EQ(text.substr(0, 7), firstLine + "\n");
    }
}

TEST(ShaderDisassembler, WritesTheAuthorsSpelling)
{
    // The expected text differs from the input only in swizzles: a repeat of the last component is
    // dropped, so xyzz comes back as xyz and xxyy as xxy. The def values, including 0.001 and the
    // hex one, keep their written form.
    const std::string text = "ps.1.4\n"
                             "def c0, 1, -0.5, 0.001, 0x7FC00000\n"
                             "texcrd r1.rgb, t1_dw.xyw\n"
                             "+add_x2_sat r0.a, 1-r2.a, -r3_bias.b\n"
                             "mul r0, r1.xyzz, c0.xxyy\n";
    const std::string expected = "ps.1.4\n"
                                 "def c0, 1, -0.5, 0.001, 0x7FC00000\n"
                                 "texcrd r1.rgb, t1_dw.xyw\n"
                                 "+add_x2_sat r0.a, 1-r2.a, -r3_bias.b\n"
                                 "mul r0, r1.xyz, c0.xxy\n";
    EXPECT_EQ(disassembleShader(shaderFileBytes(assembleShader(text, "t.psh", ShaderCheck::Tokens)), "t.pso"), expected);
    // Relative addressing, with and without an offset, and a negated single-component swizzle come
    // back as written, with a final newline added.
    EXPECT_EQ(disassembleShader(shaderFileBytes(assembleShader(
                                    "vs.1.1\nmov oD0.xw, -c[a0.x].w\nmov r0, c[a0.x + 7]", "t.vsh",
                                    ShaderCheck::Tokens)),
                  "t.vso"),
        "vs.1.1\nmov oD0.xw, -c[a0.x].w\nmov r0, c[a0.x + 7]\n");
}

TEST(ShaderDisassembler, NotesWhatIsNotPartOfTheShader)
{
    // After the one instruction, the stream holds a comment block, one token past the end token,
    // and the two bytes "xy", too short for a token. The expected notes count each of these in its
    // own unit, and the instruction is shown unchanged.
    const std::string bytes = shaderFileBytes({ 0xFFFF0101, 0x0002FFFE, 0x12345678, 0x0000FFFF, 0x00000001,
                                  0x800F0000, 0x80E40001, 0x0000FFFF, 0xDEADBEEF })
        + "xy";
    EXPECT_EQ(disassembleShader(bytes, "t.pso"),
        "ps.1.1\nmov r0, r1\n"
        "; comments of 3 tokens left out\n"
        "; 1 tokens after the end token are not part of the shader\n"
        "; 2 bytes after the last whole token are not part of the shader\n");
}

TEST(ShaderDisassembler, RefusesWhatTheDeviceRefuses)
{
    // The empty string and "abc" give the same message, because three bytes make no whole token.
    // Each later case cuts or alters one part of an otherwise minimal stream.
    const std::pair<std::string, const char*> cases[] = {
        { "", "x.vso: empty token stream" },
        { "abc", "x.vso: empty token stream" },
        { shaderFileBytes({ 0x12345678, 0x0000FFFF }), "x.vso: no shader version token" },
        { shaderFileBytes({ 0xFFFE0200, 0x0000FFFF }), "x.vso: unsupported shader version" },
        { shaderFileBytes({ 0xFFFE0101, 0x00000000 }), "x.vso: stream ends before its end token" },
        { shaderFileBytes({ 0xFFFE0101, 0x00000001, 0x800F0000 }),
            "x.vso: stream ends inside an instruction" },
        { shaderFileBytes({ 0xFFFE0101, 0x00000001, 0x800F000C, 0x80E40000, 0x0000FFFF }),
            "x.vso: register cannot be written" },
    };
    // A stream that disassembles without throwing is reported under its expected message. Any
    // exception other than ToolError escapes and fails the test.
    for (const auto& [bytes, message] : cases) {
        try {
            disassembleShader(bytes, "x.vso");
            ADD_FAILURE() << message;
        } catch (const ToolError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

} // namespace
