// Vertex shaders 1.1 on the GL device: small programs built from tokens in code, drawn over the
// whole target, their oD0 read back as the pixel colour and compared with values worked out by
// hand from Direct3D's instruction rules.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/d3d8/device.h"
#include "platform/d3d8/device_state.h"
#include "platform/d3d8/shader_tokens.h"
#include "tests/unit/platform/d3d8/gl_device_fixture.h"

namespace d3d8test {
namespace {

using d3d8::shader::Opcode;
using d3d8::shader::RegisterType;

// A tiny token builder: registers, parameters with swizzles, negation and masks, instructions.
struct Reg {
    // param puts the type into the token from bit 28 upward and the index into the low bits.
    RegisterType type;
    DWORD index;
    // Only s reads this flag, setting bit 13 so the source is addressed through a0.x; d ignores
    // it.
    bool relative = false;
};
// Shorthands named as in shader assembly; each leaves relative false.
Reg r(DWORD n) { return {RegisterType::Temp, n}; }
Reg v(DWORD n) { return {RegisterType::Input, n}; }
Reg c(DWORD n) { return {RegisterType::Const, n}; }
Reg cRel(DWORD n) { return {RegisterType::Const, n, true}; }  // c[a0.x + n]
// a0 is only written through an "x" mask in these tests, the one component relative addressing
// reads.
const Reg a0{RegisterType::AddrOrTexture, 0};
// oPos, oFog and oPts, further down, share the RastOut type and differ only by index 0, 1 and 2.
const Reg oPos{RegisterType::RastOut, 0};
const Reg oFog{RegisterType::RastOut, 1};
const Reg oD0{RegisterType::AttrOut, 0};

// Bit 31 marks a parameter token, the register type starts at bit 28 and the index fills the low
// bits. d and s add the mask or swizzle, negation and relative bits on top.
DWORD param(Reg reg) { return 0x80000000u | (DWORD(reg.type) << 28) | reg.index; }

// Destination with a write mask spelled "xyzw", "xz", ...
DWORD d(Reg reg, const char* mask = "xyzw")
{
    // Each mask letter sets bit 16 plus its position in "xyzw": "yw" sets bits 17 and 19, giving
    // 0x000A0000, and the default sets all four.
    DWORD bits = 0;
    for (const char* m = mask; *m; ++m)
        bits |= 1u << (std::strchr("xyzw", *m) - "xyzw");
    return param(reg) | (bits << 16);
}

// Source with a swizzle spelled "xyzw", "wzyx", "x" (replicated), ...
DWORD s(Reg reg, const char* swizzle = "xyzw", bool negate = false)
{
    // Component i takes two bits at 16 + 2i from letter i, or from the last letter once the string
    // runs out. So "x" puts x in all four (all bits zero), "wzyx" gives 3, 2, 1, 0, that is 0x1B
    // << 16, and the default "xyzw" gives 0xE4.
    DWORD bits = 0;
    for (int i = 0; i < 4; ++i) {
        const char ch = swizzle[std::min<std::size_t>(i, std::strlen(swizzle) - 1)];
        bits |= DWORD(std::strchr("xyzw", ch) - "xyzw") << (2 * i);
    }
    // Negation sets bit 24 and relative addressing bit 13; both stay off unless asked for.
    return param(reg) | (bits << 16) | (negate ? 1u << 24 : 0) | (reg.relative ? 1u << 13 : 0);
}
// Same as s with negation set, as in -r0.wzyx.
DWORD neg(Reg reg, const char* swizzle = "xyzw") { return s(reg, swizzle, true); }

using Tokens = std::vector<DWORD>;
// The opcode is the whole first token, with no length or other bits, and the parameters follow in
// the order given: destination first, then sources.
Tokens op(Opcode opcode, std::initializer_list<DWORD> params)
{
    Tokens t{DWORD(opcode)};
    t.insert(t.end(), params);
    return t;
}
// A complete vs.1.1 function: the version token, the instructions back to back, and 0x0000FFFF to
// end it.
Tokens program(std::initializer_list<Tokens> body)
{
    Tokens t{D3DVS_VERSION(1, 1)};
    for (const Tokens& instruction : body)
        t.insert(t.end(), instruction.begin(), instruction.end());
    t.push_back(0x0000FFFFu);
    return t;
}

// Clip-space corners of the whole target as a strip.
struct ClipVertex {
    // Four floats, 16 bytes, matching the FLOAT4 read of kClipDeclaration, so v0 arrives
    // unchanged.
    float x, y, z, w;
};
// Top-left, top-right, bottom-left, bottom-right: drawn as a strip of two triangles they cover the
// whole target at depth 0.5 with w 1, so mov oPos, v0 puts them straight on the corners.
constexpr ClipVertex kScreen[4] = {
    {-1.0f, 1.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.5f, 1.0f},
    {-1.0f, -1.0f, 0.5f, 1.0f}, {1.0f, -1.0f, 0.5f, 1.0f}};
// Stream 0 feeds v0 with four floats per vertex, the layout of kScreen; tests use it unless they
// need more inputs.
const Tokens kClipDeclaration = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_END()};

// Builds the expected A8R8G8B8 pixel with alpha in the top byte. Each channel is clamped to 0..1,
// scaled by 255 and rounded, so rgba(0.2, 0.4, 0.6, 0.8) is 0xCC336699.
DWORD rgba(float r, float g, float b, float a)
{
    const auto byte = [](float f) { return DWORD(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Adds shader creation and a full-target draw to GlDeviceTest, whose device and pixel reader every
// test here uses.
class VertexShaderTest : public GlDeviceTest {
protected:
    // Returns 0 when creation fails, after recording the failure, so a caller can still stop on a
    // zero handle. The last argument is the usage flags, left at 0.
    DWORD create(const Tokens& function, const Tokens& declaration = kClipDeclaration)
    {
        DWORD handle = 0;
        EXPECT_EQ(device->CreateVertexShader(declaration.data(), function.data(), &handle, 0),
                  D3D_OK);
        return handle;
    }
    // Draws the whole target with `shader` and returns the centre pixel.
    DWORD drawWith(DWORD shader, const void* vertices = kScreen, UINT stride = sizeof(ClipVertex))
    {
        // The shader is bound on every call, so each draw also reloads any constants its
        // declaration carries.
        EXPECT_EQ(device->SetVertexShader(shader), D3D_OK);
        // Clearing to 0 first means a draw that writes nothing leaves black with alpha 0, and no
        // earlier result can be read back as this one.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // Two triangles from user memory on stream 0; the stride defaults to kScreen's 16 bytes
        // and must match whatever layout the caller passes.
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, stride), D3D_OK);
        return pixel(32, 32);
    }
};

// vs.1.1 reads one constant register per instruction, so the cases read their inputs from
// r0-r5, loaded from c0-c5 first, and at most one constant; matrices read their rows from c1 on.
struct InstructionCase {
    const char* name;
    std::vector<Tokens> body;  // after mov oPos, v0 and mov rN, cN; writes oD0
    std::vector<std::array<float, 4>> constants;  // c0, c1, ...
    // Packed with rgba and compared with colourNear rather than exactly, so hand-worked decimals
    // need not hit the byte.
    DWORD expected;
};

// Worked examples: mad gives (0.5·0.2+0.1, 0.5·0.4+0.1, 2·0.1+0.1, 1·0.5+0.1) = (0.2, 0.3, 0.3,
// 0.6); exp reads w = -1 and writes 0.5 everywhere; log of -0.5 gives -1, plus (1.25, 1.5, 1.75,
// 2) makes (0.25, 0.5, 0.75, 1); m4x4 dots r0 with c1-c4, the last 0.5·(1 + 0.5 + 0.25 + 0.125) =
// 0.9375. An empty {} register stays zero.
const InstructionCase kInstructionCases[] = {
    {"mov", {op(Opcode::Mov, {d(oD0), s(r(0))})}, {{0.2f, 0.4f, 0.6f, 0.8f}},
     rgba(0.2f, 0.4f, 0.6f, 0.8f)},
    {"nop", {op(Opcode::Nop, {}), op(Opcode::Mov, {d(oD0), s(r(0))})}, {{0.2f, 0.4f, 0.6f, 0.8f}},
     rgba(0.2f, 0.4f, 0.6f, 0.8f)},
    {"add", {op(Opcode::Add, {d(oD0), s(r(0)), s(c(1))})},
     {{0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.1f, 0.1f, 0.1f}}, rgba(0.2f, 0.3f, 0.4f, 0.5f)},
    {"sub", {op(Opcode::Sub, {d(oD0), s(r(0)), s(c(1))})},
     {{0.5f, 0.6f, 0.7f, 0.8f}, {0.1f, 0.2f, 0.3f, 0.4f}}, rgba(0.4f, 0.4f, 0.4f, 0.4f)},
    {"mad", {op(Opcode::Mad, {d(oD0), s(r(0)), s(r(1)), s(r(2))})},
     {{0.5f, 0.5f, 2.0f, 1.0f}, {0.2f, 0.4f, 0.1f, 0.5f}, {0.1f, 0.1f, 0.1f, 0.1f}},
     rgba(0.2f, 0.3f, 0.3f, 0.6f)},
    {"mul", {op(Opcode::Mul, {d(oD0), s(r(0)), s(c(1))})},
     {{0.5f, 0.5f, 2.0f, 1.0f}, {0.2f, 0.4f, 0.1f, 0.5f}}, rgba(0.1f, 0.2f, 0.2f, 0.5f)},
    // Scalar instructions read w unless a replicate swizzle picks another component.
    {"rcp of w", {op(Opcode::Rcp, {d(oD0), s(r(0))})}, {{9.0f, 9.0f, 9.0f, 4.0f}},
     rgba(0.25f, 0.25f, 0.25f, 0.25f)},
    // rcp 0 is the largest float, not infinity: times 0 it gives 0 rather than NaN.
    {"rcp of 0",
     {op(Opcode::Rcp, {d(r(0)), s(r(0), "x")}), op(Opcode::Mul, {d(r(0)), s(r(0)), s(r(1))}),
      op(Opcode::Add, {d(oD0), s(r(0)), s(r(2))})},
     {{0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.5f}},
     rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"rsq of |x|", {op(Opcode::Rsq, {d(oD0), s(r(0), "y")})}, {{9.0f, -16.0f, 9.0f, 9.0f}},
     rgba(0.25f, 0.25f, 0.25f, 0.25f)},
    {"rsq of 0",
     {op(Opcode::Rsq, {d(r(0)), s(r(0), "x")}), op(Opcode::Mul, {d(r(0)), s(r(0)), s(r(1))}),
      op(Opcode::Add, {d(oD0), s(r(0)), s(r(2))})},
     {{0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.5f}},
     rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"dp3", {op(Opcode::Dp3, {d(oD0), s(r(0)), s(c(1))})},
     {{0.1f, 0.2f, 0.3f, 9.0f}, {1.0f, 1.0f, 1.0f, 9.0f}}, rgba(0.6f, 0.6f, 0.6f, 0.6f)},
    {"dp4", {op(Opcode::Dp4, {d(oD0), s(r(0)), s(c(1))})},
     {{0.1f, 0.2f, 0.3f, 0.1f}, {1.0f, 1.0f, 1.0f, 1.0f}}, rgba(0.7f, 0.7f, 0.7f, 0.7f)},
    {"min", {op(Opcode::Min, {d(oD0), s(r(0)), s(c(1))})},
     {{0.1f, 0.8f, 0.3f, 0.6f}, {0.5f, 0.5f, 0.5f, 0.5f}}, rgba(0.1f, 0.5f, 0.3f, 0.5f)},
    {"max", {op(Opcode::Max, {d(oD0), s(r(0)), s(c(1))})},
     {{0.1f, 0.8f, 0.3f, 0.6f}, {0.5f, 0.5f, 0.5f, 0.5f}}, rgba(0.5f, 0.8f, 0.5f, 0.6f)},
    {"slt", {op(Opcode::Slt, {d(oD0), s(r(0)), s(c(1))})},
     {{0.1f, 0.5f, 0.9f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.6f}}, rgba(1.0f, 0.0f, 0.0f, 1.0f)},
    {"sge", {op(Opcode::Sge, {d(oD0), s(r(0)), s(c(1))})},
     {{0.1f, 0.5f, 0.9f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.6f}}, rgba(0.0f, 1.0f, 1.0f, 0.0f)},
    {"exp", {op(Opcode::Exp, {d(oD0), s(r(0))})}, {{3.0f, 3.0f, 3.0f, -1.0f}},
     rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"log", {op(Opcode::Log, {d(r(0)), s(r(0), "x")}), op(Opcode::Add, {d(oD0), s(r(0)), s(c(1))})},
     {{-0.5f, 0.0f, 0.0f, 0.0f}, {1.25f, 1.5f, 1.75f, 2.0f}}, rgba(0.25f, 0.5f, 0.75f, 1.0f)},
    // log 0 is minus the largest float: times 0 it gives 0.
    {"log of 0",
     {op(Opcode::Log, {d(r(0)), s(r(0), "x")}), op(Opcode::Mul, {d(r(0)), s(r(0)), s(r(1))}),
      op(Opcode::Add, {d(oD0), s(r(0)), s(r(2))})},
     {{0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.5f}},
     rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    // expp 1.5: (2^floor, fraction, 2^1.5 partial, 1).
    {"expp", {op(Opcode::ExpP, {d(r(0)), s(r(0))}), op(Opcode::Mul, {d(oD0), s(r(0)), s(c(1))})},
     {{0.0f, 0.0f, 0.0f, 1.5f}, {0.25f, 1.0f, 0.25f, 0.5f}},
     rgba(0.5f, 0.5f, 0.7071f, 0.5f)},
    // logp 6: (exponent 2, mantissa 1.5, log2 6 partial, 1).
    {"logp", {op(Opcode::LogP, {d(r(0)), s(r(0))}), op(Opcode::Mul, {d(oD0), s(r(0)), s(c(1))})},
     {{0.0f, 0.0f, 0.0f, -6.0f}, {0.25f, 0.5f, 0.25f, 0.5f}},
     rgba(0.5f, 0.75f, 0.6462f, 0.5f)},
    {"lit", {op(Opcode::Lit, {d(oD0), s(r(0))})}, {{0.5f, 0.5f, 0.0f, 2.0f}},
     rgba(1.0f, 0.5f, 0.25f, 1.0f)},
    // The power is clamped to 127.9961: 0.99^127.9961 rather than 0.99^200.
    {"lit power clamp", {op(Opcode::Lit, {d(oD0), s(r(0))})}, {{0.5f, 0.99f, 0.0f, 200.0f}},
     rgba(1.0f, 0.5f, 0.2763f, 1.0f)},
    {"lit unlit side", {op(Opcode::Lit, {d(oD0), s(r(0))})}, {{-0.5f, 0.5f, 0.0f, 1.0f}},
     rgba(1.0f, 0.0f, 0.0f, 1.0f)},
    {"dst", {op(Opcode::Dst, {d(oD0), s(r(0)), s(c(1))})},
     {{9.0f, 0.5f, 0.25f, 9.0f}, {9.0f, 0.5f, 9.0f, 0.75f}}, rgba(1.0f, 0.25f, 0.25f, 0.75f)},
    {"frc", {op(Opcode::Frc, {d(oD0), s(r(0))})}, {{1.25f, -0.25f, 2.5f, 0.75f}},
     rgba(0.25f, 0.75f, 0.5f, 0.75f)},
    {"m4x4", {op(Opcode::M4x4, {d(oD0), s(r(0)), s(c(1))})},
     {{1.0f, 0.5f, 0.25f, 0.125f}, {0.2f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.8f, 0.0f, 0.0f},
      {0.0f, 0.0f, 0.0f, 4.0f}, {0.5f, 0.5f, 0.5f, 0.5f}},
     rgba(0.2f, 0.4f, 0.5f, 0.9375f)},
    // The three-row forms leave w as it was, m3x2 also z.
    {"m4x3",
     {op(Opcode::Mov, {d(oD0), s(r(4))}), op(Opcode::M4x3, {d(oD0, "xyz"), s(r(0)), s(c(1))})},
     {{1.0f, 0.5f, 0.25f, 0.125f}, {0.2f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.8f, 0.0f, 0.0f},
      {0.0f, 0.0f, 0.0f, 4.0f}, {0.9f, 0.9f, 0.9f, 0.3f}},
     rgba(0.2f, 0.4f, 0.5f, 0.3f)},
    {"m3x4", {op(Opcode::M3x4, {d(oD0), s(r(0)), s(c(1))})},
     {{1.0f, 0.5f, 0.25f, 9.0f}, {0.2f, 0.0f, 0.0f, 9.0f}, {0.0f, 0.8f, 0.0f, 9.0f},
      {0.0f, 0.0f, 2.0f, 9.0f}, {0.4f, 0.4f, 0.4f, 9.0f}},
     rgba(0.2f, 0.4f, 0.5f, 0.7f)},
    {"m3x3",
     {op(Opcode::Mov, {d(oD0), s(r(4))}), op(Opcode::M3x3, {d(oD0, "xyz"), s(r(0)), s(c(1))})},
     {{1.0f, 0.5f, 0.25f, 9.0f}, {0.2f, 0.0f, 0.0f, 9.0f}, {0.0f, 0.8f, 0.0f, 9.0f},
      {0.0f, 0.0f, 2.0f, 9.0f}, {0.9f, 0.9f, 0.9f, 0.3f}},
     rgba(0.2f, 0.4f, 0.5f, 0.3f)},
    {"m3x2",
     {op(Opcode::Mov, {d(oD0), s(r(4))}), op(Opcode::M3x2, {d(oD0, "xy"), s(r(0)), s(c(1))})},
     {{1.0f, 0.5f, 0.25f, 9.0f}, {0.2f, 0.0f, 0.0f, 9.0f}, {0.0f, 0.8f, 0.0f, 9.0f},
      {0.0f, 0.0f, 0.0f, 0.0f}, {0.9f, 0.9f, 0.9f, 0.3f}},
     rgba(0.2f, 0.4f, 0.9f, 0.3f)},
    {"swizzle and negate", {op(Opcode::Mov, {d(oD0), neg(r(0), "wzyx")})},
     {{-0.1f, -0.2f, -0.3f, -0.4f}}, rgba(0.4f, 0.3f, 0.2f, 0.1f)},
    {"write mask",
     {op(Opcode::Mov, {d(oD0), s(r(0))}), op(Opcode::Mov, {d(oD0, "yw"), s(r(1))})},
     {{0.1f, 0.2f, 0.3f, 0.4f}, {0.9f, 0.8f, 0.7f, 0.6f}}, rgba(0.1f, 0.8f, 0.3f, 0.6f)},
    // a0 takes the nearest integer: 1.6 -> 2 reads c3, 1.4 -> 1 reads c2.
    {"relative, rounded up",
     {op(Opcode::Mov, {d(a0, "x"), s(c(0), "x")}), op(Opcode::Mov, {d(oD0), s(cRel(1))})},
     {{1.6f, 0.0f, 0.0f, 0.0f}, {}, {0.1f, 0.1f, 0.1f, 0.1f}, {0.2f, 0.4f, 0.6f, 0.8f}},
     rgba(0.2f, 0.4f, 0.6f, 0.8f)},
    {"relative, rounded down",
     {op(Opcode::Mov, {d(a0, "x"), s(c(0), "y")}), op(Opcode::Mov, {d(oD0), s(cRel(1))})},
     {{0.0f, 1.4f, 0.0f, 0.0f}, {}, {0.1f, 0.1f, 0.1f, 0.1f}, {0.2f, 0.4f, 0.6f, 0.8f}},
     rgba(0.1f, 0.1f, 0.1f, 0.1f)},
    // Reads outside c0-c95 give (0, 0, 0, 0), on either side.
    {"relative, past the end",
     {op(Opcode::Mov, {d(a0, "x"), s(c(0), "x")}), op(Opcode::Mov, {d(oD0), s(cRel(90))})},
     {{6.0f, 0.0f, 0.0f, 0.0f}}, rgba(0.0f, 0.0f, 0.0f, 0.0f)},
    {"relative, before the start",
     {op(Opcode::Mov, {d(a0, "x"), s(c(0), "x")}), op(Opcode::Mov, {d(oD0), s(cRel(1))})},
     {{-2.0f, 0.0f, 0.0f, 0.0f}}, rgba(0.0f, 0.0f, 0.0f, 0.0f)},
};

TEST_F(VertexShaderTest, EachInstructionWritesItsDirect3DResult)
{
    for (const InstructionCase& test : kInstructionCases) {
        SCOPED_TRACE(test.name);
        // mov oPos, v0 passes the clip-space corners through, and the six moves load r0-r5 from
        // c0-c5 so a case can read several inputs while keeping to one constant register per
        // instruction.
        std::vector<Tokens> body{op(Opcode::Mov, {d(oPos), s(v(0))})};
        for (DWORD n = 0; n < 6; ++n)
            body.push_back(op(Opcode::Mov, {d(r(n)), s(c(n))}));
        body.insert(body.end(), test.body.begin(), test.body.end());
        // The same assembly as program, done by hand because the body here is a runtime vector
        // rather than an initializer list.
        Tokens function{D3DVS_VERSION(1, 1)};
        for (const Tokens& instruction : body)
            function.insert(function.end(), instruction.begin(), instruction.end());
        function.push_back(0x0000FFFFu);
        const DWORD shader = create(function);
        ASSERT_NE(shader, 0u);
        // All 96 registers, c0-c95, are rewritten for each case, zero past the ones it gives, so
        // no value left by an earlier case reaches this one.
        std::vector<float> constants(96 * 4, 0.0f);
        for (std::size_t i = 0; i < test.constants.size(); ++i)
            std::memcpy(&constants[i * 4], test.constants[i].data(), 16);
        ASSERT_EQ(device->SetVertexShaderConstant(0, constants.data(), 96), D3D_OK);
        EXPECT_TRUE(colourNear(drawWith(shader), test.expected));
        // Each case creates its own shader; deleting it keeps handles from piling up over the
        // loop.
        EXPECT_EQ(device->DeleteVertexShader(shader), D3D_OK);
    }
}

// The two declarations the shader library gives: 32-byte plain and 44-byte skinned vertices.
struct PlainVertex {
    // Eight floats, 32 bytes: position, normal, texture coordinates.
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
struct SkinnedVertex {
    // Position, three weights, normal and texture coordinates: eleven floats, 44 bytes.
    float x, y, z;
    float w0, w1, w2;
    float nx, ny, nz;
    float u, v;
};
// Kept as the raw tokens the library supplies. The draws below read v0, v3 and v7 through both, v1
// through the skinned one, and find v5 unfed under the plain one.
const Tokens kPlainDeclaration = {0x20000000, 0x40020000, 0x40020003, 0x40010007, 0xFFFFFFFF};
const Tokens kSkinnedDeclaration = {0x20000000, 0x40020000, 0x40020001, 0x40020003, 0x40010007,
                                    0xFFFFFFFF};

TEST_F(VertexShaderTest, LibraryDeclarationsFeedTheirRegisters)
{
    // The strides handed to drawWith, 32 and 44, rely on these sizes.
    static_assert(sizeof(PlainVertex) == 32 && sizeof(SkinnedVertex) == 44);
    PlainVertex plain[4];
    SkinnedVertex skinned[4];
    for (int i = 0; i < 4; ++i) {
        // Normal (0.2, 0.4, 0.6) and coordinates (0.1, 0.8) make normalAndUv write (0.2, 0.4, 0.6,
        // 0.8); the weights (0.25, 0.5, 0.75), read with w 1, give (0.25, 0.5, 0.75, 1).
        plain[i] = {kScreen[i].x, kScreen[i].y, 0.5f, 0.2f, 0.4f, 0.6f, 0.1f, 0.8f};
        skinned[i] = {kScreen[i].x, kScreen[i].y, 0.5f, 0.25f, 0.5f, 0.75f,
                      0.2f, 0.4f, 0.6f, 0.1f, 0.8f};
    }
    // oD0 = (normal, v), or the weights; v0's missing w reads 1.
    const Tokens normalAndUv = program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                        op(Opcode::Mov, {d(oD0, "xyz"), s(v(3))}),
                                        op(Opcode::Mov, {d(oD0, "w"), s(v(7), "y")})});
    const Tokens weights = program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                    op(Opcode::Mov, {d(oD0), s(v(1))})});
    // A register no stream feeds reads (0, 0, 0, 1).
    const Tokens unfed = program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                  op(Opcode::Mov, {d(oD0), s(v(5))})});
    // One program on both layouts draws the same colour, because each declaration feeds the normal
    // and coordinates to the same registers from different byte offsets.
    EXPECT_TRUE(colourNear(drawWith(create(normalAndUv, kPlainDeclaration), plain, 32),
                           rgba(0.2f, 0.4f, 0.6f, 0.8f)));
    EXPECT_TRUE(colourNear(drawWith(create(normalAndUv, kSkinnedDeclaration), skinned, 44),
                           rgba(0.2f, 0.4f, 0.6f, 0.8f)));
    EXPECT_TRUE(colourNear(drawWith(create(weights, kSkinnedDeclaration), skinned, 44),
                           rgba(0.25f, 0.5f, 0.75f, 1.0f)));
    EXPECT_TRUE(colourNear(drawWith(create(unfed, kPlainDeclaration), plain, 32),
                           rgba(0.0f, 0.0f, 0.0f, 1.0f)));
    // A stride shorter than the declaration is refused.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, plain, 28), D3DERR_INVALIDCALL);
}

// A material's lit shader on the plain declaration, with the register map materials fill:
// c20-c23 transposed world x view x projection (identity here), c24-c27 transposed world
// (doubling), c30 the light's direction, c31 its colour, c41 emissive + ambient.
TEST_F(VertexShaderTest, MaterialLitShaderOnThePlainDeclaration)
{
    // Traced for the quad below: c20-c23 are identity, so oPos is v0; c24-c26 scale the normal (0,
    // 0, -3) to (0, 0, -6); r0.w = 36 and its rsq 1/6 normalise it to (0, 0, -1); dotted with -c30
    // = (-0.6, 0, -0.8) that is 0.8, which max with c30.w = 0 keeps; c31 (0.5, 0.25, 1, 1) times
    // 0.8 plus c41 (0.1, 0.1, 0.1, 0) gives (0.5, 0.3, 0.9, 0.8).
    const Tokens lit = program({
        op(Opcode::M4x4, {d(oPos), s(v(0)), s(c(20))}),
        op(Opcode::M3x3, {d(r(0), "xyz"), s(v(3)), s(c(24))}),
        op(Opcode::Dp3, {d(r(0), "w"), s(r(0)), s(r(0))}),
        op(Opcode::Rsq, {d(r(0), "w"), s(r(0), "w")}),
        op(Opcode::Mul, {d(r(0), "xyz"), s(r(0)), s(r(0), "w")}),
        op(Opcode::Dp3, {d(r(1), "x"), s(r(0)), neg(c(30))}),
        op(Opcode::Max, {d(r(1), "x"), s(r(1), "x"), s(c(30), "w")}),
        op(Opcode::Mul, {d(r(2)), s(c(31)), s(r(1), "x")}),
        op(Opcode::Add, {d(oD0), s(r(2)), s(c(41))}),
        op(Opcode::Mov, {d({RegisterType::TexCrdOut, 0}, "xy"), s(v(7))}),
    });
    std::vector<float> constants(96 * 4, 0.0f);
    for (int i = 0; i < 4; ++i) {
        // Component k of register n sits at n * 4 + k, so these set the diagonals: 1 for c20-c23
        // and 2 for c24-c27.
        constants[(20 + i) * 4 + i] = 1.0f;
        constants[(24 + i) * 4 + i] = 2.0f;
    }
    // Copied as twelve floats, so c30 and c31 get these values and c32 is written with the four
    // trailing zeros.
    const float light[12] = {0.6f, 0.0f, 0.8f, 0.0f, 0.5f, 0.25f, 1.0f, 1.0f};
    std::memcpy(&constants[30 * 4], light, sizeof light);
    const float ambient[4] = {0.1f, 0.1f, 0.1f, 0.0f};
    std::memcpy(&constants[41 * 4], ambient, sizeof ambient);
    device->SetVertexShaderConstant(0, constants.data(), 96);
    PlainVertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = {kScreen[i].x, kScreen[i].y, 0.5f, 0.0f, 0.0f, -3.0f, 0.0f, 0.0f};
    // N = (0, 0, -1) after normalising; N.-L = 0.8.
    EXPECT_TRUE(colourNear(drawWith(create(lit, kPlainDeclaration), quad, 32),
                           rgba(0.5f, 0.3f, 0.9f, 0.8f)));
}

// Every declared data type, behind a skipped dword: each register scaled into a colour.
TEST_F(VertexShaderTest, DeclaredDataTypesExpandAsDirect3DDefines)
{
    // Field order follows the declaration, 36 bytes a vertex: 8 of position, the dword SKIP(1)
    // passes over, then colour 4, UBYTE4 4, SHORT2 4, SHORT4 8 and FLOAT1 4.
    struct Packed {
        float x, y;
        DWORD skipped;
        D3DCOLOR colour;
        BYTE ubyte[4];
        short short2[2];
        short short4[4];
        float float1;
    };
    // FLOAT2 gives v0 (x, y, 0, 1), so the position still reaches oPos with w 1.
    const Tokens declaration = {D3DVSD_STREAM(0),
                                D3DVSD_REG(0, D3DVSDT_FLOAT2),
                                D3DVSD_SKIP(1),
                                D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                                D3DVSD_REG(2, D3DVSDT_UBYTE4),
                                D3DVSD_REG(3, D3DVSDT_SHORT2),
                                D3DVSD_REG(4, D3DVSDT_SHORT4),
                                D3DVSD_REG(5, D3DVSDT_FLOAT1),
                                D3DVSD_END()};
    Packed vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = {kScreen[i].x, kScreen[i].y, 0xDEADBEEF, 0x80FF4000, {51, 102, 153, 204},
                       {1, 2}, {3, -1, 2, 1}, 0.5f};
    const struct {
        DWORD reg;
        float scale;
        DWORD expected;
    } cases[] = {
        {1, 1.0f, rgba(1.0f, 0.25f, 0.0f, 0.5f)},     // D3DCOLOR as (R, G, B, A)
        {2, 1.0f / 255.0f, rgba(0.2f, 0.4f, 0.6f, 0.8f)},  // UBYTE4 unnormalized
        {3, 0.25f, rgba(0.25f, 0.5f, 0.0f, 0.25f)},   // SHORT2 as (x, y, 0, 1)
        {4, 0.25f, rgba(0.75f, 0.0f, 0.5f, 0.25f)},   // SHORT4, signed
        {5, 1.0f, rgba(0.5f, 0.0f, 0.0f, 1.0f)},      // FLOAT1 as (x, 0, 0, 1)
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.reg);
        const float scale[4] = {test.scale, test.scale, test.scale, test.scale};
        // c0 holds the case's scale in all four components, bringing the register's values into
        // 0..1 for the colour.
        device->SetVertexShaderConstant(0, scale, 1);
        // A fresh shader per case, copying the register under test, times c0, into oD0.
        const DWORD shader = create(program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                             op(Opcode::Mul, {d(oD0), s(v(test.reg)), s(c(0))})}),
                                    declaration);
        EXPECT_TRUE(colourNear(drawWith(shader, vertices, sizeof(Packed)), test.expected));
    }
}

// Positions from stream 0 and colours from stream 1 (behind a skipped dword), drawn from vertex
// buffers with and without indices; draws from user memory feed stream 0 only and are refused.
TEST_F(VertexShaderTest, DeclarationsReadSeveralStreams)
{
    struct ColourVertex {
        // Filler for the dword the declaration's SKIP(1) passes over; the colour sits at offset 4,
        // eight bytes a vertex.
        float unused;
        D3DCOLOR colour;
    };
    IDirect3DVertexBuffer8* positions = nullptr;
    IDirect3DVertexBuffer8* colours = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    // Sixty-four bytes: the four 16-byte corners.
    ASSERT_EQ(device->CreateVertexBuffer(sizeof kScreen, 0, 0, D3DPOOL_MANAGED, &positions), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(ColourVertex), 0, 0, D3DPOOL_MANAGED, &colours),
              D3D_OK);
    // Eight bytes hold the four 16-bit indices of the strip.
    ASSERT_EQ(device->CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    BYTE* data = nullptr;
    positions->Lock(0, 0, &data, 0);
    std::memcpy(data, kScreen, sizeof kScreen);
    positions->Unlock();
    colours->Lock(0, 0, &data, 0);
    for (int i = 0; i < 4; ++i)
        reinterpret_cast<ColourVertex*>(data)[i] = {9.0f, 0xFF336699};
    colours->Unlock();
    indices->Lock(0, 0, &data, 0);
    const WORD strip[4] = {0, 1, 2, 3};
    std::memcpy(data, strip, sizeof strip);
    indices->Unlock();

    const Tokens declaration = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4),
                                D3DVSD_STREAM(1), D3DVSD_SKIP(1),
                                D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_END()};
    const DWORD shader = create(program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                         op(Opcode::Mov, {d(oD0), s(v(1))})}),
                                declaration);
    device->SetVertexShader(shader);
    // The strides match the declaration: 16 bytes on stream 0 and 8 on stream 1.
    device->SetStreamSource(0, positions, sizeof(ClipVertex));
    device->SetStreamSource(1, colours, sizeof(ColourVertex));
    // Base vertex index 0, so index n reads vertex n of both streams.
    device->SetIndices(indices, 0);
    // Start vertex 0 and two strip triangles use vertices 0-3, exactly the four each buffer holds.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_TRUE(colourNear(pixel(32, 32), 0xFF336699));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Minimum index 0, four vertices, start index 0, two triangles: the same strip through the
    // index buffer.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 0, 2), D3D_OK);
    EXPECT_TRUE(colourNear(pixel(32, 32), 0xFF336699));

    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kScreen, sizeof(ClipVertex)),
              D3DERR_INVALIDCALL);
    // Starting at vertex 1, two strip triangles need vertices 1-4, one more than either buffer
    // holds.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);  // past the end
    // Stride 4 is less than the 8 bytes the declaration reads for each vertex of stream 1.
    device->SetStreamSource(1, colours, 4);  // narrower than the declared stream
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    // With stream 1 unbound the indexed draw has no colours to read, and is refused.
    device->SetStreamSource(1, nullptr, 0);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    positions->Release();
    colours->Release();
    indices->Release();
}

// Constants in the declaration are loaded whenever the shader is set, not when it is created.
TEST_F(VertexShaderTest, DeclarationConstantsLoadWhenTheShaderIsSet)
{
    const float value[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    // Constant c5, one register, whose four floats follow as bit patterns; the clip declaration
    // goes after them so D3DVSD_END comes last.
    Tokens declaration = {D3DVSD_CONST(5, 1)};
    for (float f : value) {
        DWORD bits;
        std::memcpy(&bits, &f, 4);
        declaration.push_back(bits);
    }
    declaration.insert(declaration.end(), kClipDeclaration.begin(), kClipDeclaration.end());
    const DWORD shader = create(program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                         op(Opcode::Mov, {d(oD0), s(c(5))})}),
                                declaration);
    // Filled with ones so the zero read back shows c5 was still unset after creation.
    float read[4] = {1, 1, 1, 1};
    device->GetVertexShaderConstant(5, read, 1);
    EXPECT_EQ(read[0], 0.0f);
    EXPECT_TRUE(colourNear(drawWith(shader), rgba(0.2f, 0.4f, 0.6f, 0.8f)));
    // Overwritten after setting, then restored by setting the shader again.
    const float zero[4] = {};
    // Zeroing c5 while the shader stays bound: the next draw does not set the shader, so oD0 reads
    // zero.
    device->SetVertexShaderConstant(5, zero, 1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kScreen, sizeof(ClipVertex));
    EXPECT_TRUE(colourNear(pixel(32, 32), 0));
    // drawWith sets the shader again, which reloads c5 from the declaration.
    EXPECT_TRUE(colourNear(drawWith(shader), rgba(0.2f, 0.4f, 0.6f, 0.8f)));
    device->GetVertexShaderConstant(5, read, 1);
    // The reload shows through the getter too, not only in the drawn colour.
    EXPECT_EQ(read[1], 0.4f);
}

// Constants go up only as they change; each program still sees every change, whichever
// program was bound when it was made.
TEST_F(VertexShaderTest, EveryProgramSeesEveryConstantChange)
{
    // Two programs differing only in the constant they copy to oD0.
    const DWORD readsC0 = create(program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                          op(Opcode::Mov, {d(oD0), s(c(0))})}));
    const DWORD readsC1 = create(program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                          op(Opcode::Mov, {d(oD0), s(c(1))})}));
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    // Both constants are set before either program has drawn.
    device->SetVertexShaderConstant(0, red, 1);
    device->SetVertexShaderConstant(1, green, 1);
    EXPECT_TRUE(colourNear(drawWith(readsC0), 0xFFFF0000));
    device->SetVertexShaderConstant(0, blue, 1);  // changed while the other program is bound
    // readsC1 must still see green; the change to c0, made while readsC0 was bound, leaves c1
    // alone.
    EXPECT_TRUE(colourNear(drawWith(readsC1), 0xFF00FF00));
    device->SetVertexShaderConstant(1, red, 1);
    // A change to c1 while readsC1 is bound shows on its next draw.
    EXPECT_TRUE(colourNear(drawWith(readsC1), 0xFFFF0000));
    // readsC0 must show the blue set before the switch away from it.
    EXPECT_TRUE(colourNear(drawWith(readsC0), 0xFF0000FF));
}

// Fog under a vertex shader: without table fog, oFog is the vertex fog factor whatever
// FOGVERTEXMODE says; table fog works on oPos.w (here 1 of a 0..2 linear range) and ignores oFog.
TEST_F(VertexShaderTest, FogComesFromOFogOrTheTableOnOPosW)
{
    // c0 white as the vertex colour; c1.x = 0.25 becomes the fog factor.
    const float constants[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.25f, 0.0f, 0.0f, 0.0f};
    device->SetVertexShaderConstant(0, constants, 2);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
    device->SetRenderState(D3DRS_FOGSTART, d3d8::asDword(0.0f));
    // Fog start and end are floats passed as their bit patterns through asDword.
    device->SetRenderState(D3DRS_FOGEND, d3d8::asDword(2.0f));
    const DWORD shader = create(program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                         op(Opcode::Mov, {d(oD0), s(c(0))}),
                                         op(Opcode::Mov, {d(oFog, "x"), s(c(1), "x")})}));
    // A factor of 0.25 keeps a quarter of the white colour and takes three quarters of the red
    // fog: (1, 0.25, 0.25), alpha untouched.
    EXPECT_TRUE(colourNear(drawWith(shader), rgba(1.0f, 0.25f, 0.25f, 1.0f)));
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    // Linear table fog at w = 1 gives (2 - 1) / (2 - 0) = 0.5, half white and half red: (1, 0.5,
    // 0.5); the 0.25 in oFog no longer counts.
    EXPECT_TRUE(colourNear(drawWith(shader), rgba(1.0f, 0.5f, 0.5f, 1.0f)));
}

// Without a pixel shader the texture stages still run; stage n samples at oTn.
TEST_F(VertexShaderTest, TextureStagesSampleAtTheirOutputCoordinates)
{
    // A 2x1 texture with one level: red in the left texel, blue in the right.
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<DWORD*>(locked.pBits)[0] = 0xFFFF0000;
    static_cast<DWORD*>(locked.pBits)[1] = 0xFF0000FF;
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    // Stage 0 outputs only its texture sample, so the pixel shows which texel it read.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // c0 = (0.75, 0.5) lies in the blue right texel and c1 = (0.25, 0.5) in the red left one, so
    // blue shows stage 0 sampled at oT0 rather than oT1.
    const float coordinates[8] = {0.75f, 0.5f, 0.0f, 1.0f, 0.25f, 0.5f, 0.0f, 1.0f};
    device->SetVertexShaderConstant(0, coordinates, 2);
    const Reg oT0{RegisterType::TexCrdOut, 0}, oT1{RegisterType::TexCrdOut, 1};
    const DWORD shader = create(program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                         op(Opcode::Mov, {d(oT0), s(c(0))}),
                                         op(Opcode::Mov, {d(oT1), s(c(1))})}));
    EXPECT_TRUE(colourNear(drawWith(shader), 0xFF0000FF));
    device->SetTexture(0, nullptr);
    texture->Release();
}

// oPts sizes points where the shader writes it; elsewhere D3DRS_POINTSIZE does. Either size
// stays within POINTSIZE_MIN..POINTSIZE_MAX.
TEST_F(VertexShaderTest, PointSizeComesFromOPts)
{
    // A point nine pixels wide when written to oPts.
    const float size[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    device->SetVertexShaderConstant(0, size, 1);
    const Reg oPts{RegisterType::RastOut, 2};
    const DWORD sized = create(program({op(Opcode::Mov, {d(oPos), s(v(0))}),
                                        op(Opcode::Mov, {d(oPts, "x"), s(c(0), "x")})}));
    const DWORD plain = create(program({op(Opcode::Mov, {d(oPos), s(v(0))})}));
    // One point at the clip-space centre, landing on the centre pixel the reach counts from.
    const ClipVertex centre{0.0f, 0.0f, 0.5f, 1.0f};
    struct Case {
        DWORD shader;
        float pointSize, max;
        UINT reach;  // lit pixels right of the centre pixel 32
    } const cases[] = {{sized, 1, 64, 4}, {plain, 1, 64, 0}, {plain, 5, 64, 2}, {sized, 1, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.shader == sized ? "oPts" : "POINTSIZE ")
                                        << c.pointSize << " max " << c.max);
        // Render states carry these floats as bit patterns, copied both at once.
        float states[2] = {c.pointSize, c.max};
        DWORD bits[2];
        std::memcpy(bits, states, sizeof bits);
        device->SetRenderState(D3DRS_POINTSIZE, bits[0]);
        device->SetRenderState(D3DRS_POINTSIZE_MAX, bits[1]);
        // plain leaves oD0 unwritten, which draws white, so every case has a visible point.
        device->SetVertexShader(c.shader);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &centre, sizeof centre), D3D_OK);
        // Only the colour bytes count, not alpha, so any drawn pixel reads as lit against the
        // cleared black.
        const auto lit = [this](UINT x) { return (pixel(x, 32) & 0xFFFFFF) != 0; };
        // The last lit pixel at the expected reach and a dark one just past it pin the size
        // exactly.
        EXPECT_TRUE(lit(32 + c.reach));
        EXPECT_FALSE(lit(33 + c.reach));
    }
}

struct MalformedCase {
    const char* name;
    Tokens declaration;
    Tokens function;
};

// A minimal valid function, paired with each bad declaration so the refusal can only come from the
// declaration.
const Tokens kGood = program({op(Opcode::Mov, {d(oPos), s(v(0))})});

// Function cases pair with kClipDeclaration and declaration cases with kGood, so each refusal
// traces to the named part. The matrix case reads c94-c97, the constant case needs c95 and c96,
// and v16 is one past inputs v0-v15. The unknown opcode is built from raw tokens, since no Opcode
// names it.
const MalformedCase kMalformed[] = {
    {"pixel shader version", kClipDeclaration, {D3DPS_VERSION(1, 1), 0x0000FFFF}},
    {"unknown opcode", kClipDeclaration, program({{DWORD(200), d(r(0)), s(v(0))}})},
    {"pixel-only opcode", kClipDeclaration,
     program({op(Opcode::Lrp, {d(r(0)), s(v(0)), s(v(0)), s(v(0))})})},
    {"write to an input", kClipDeclaration, program({op(Opcode::Mov, {d(v(1)), s(v(0))})})},
    {"a0 read before written", kClipDeclaration,
     program({op(Opcode::Mov, {d(oPos), s(cRel(0))})})},
    {"a0 written by add", kClipDeclaration,
     program({op(Opcode::Add, {d(a0, "x"), s(c(0)), s(c(0))})})},
    {"two constant registers", kClipDeclaration,
     program({op(Opcode::Mad, {d(oPos), s(c(0)), s(c(0)), s(c(1))})})},
    {"two input registers", kClipDeclaration,
     program({op(Opcode::Add, {d(oPos), s(v(0)), s(v(1))})})},
    {"matrix past c95", kClipDeclaration, program({op(Opcode::M4x4, {d(oPos), s(v(0)), s(c(94))})})},
    {"data before a stream", {D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_END()}, kGood},
    {"register v16", {D3DVSD_STREAM(0), D3DVSD_REG(16, D3DVSDT_FLOAT4), D3DVSD_END()}, kGood},
    {"register twice",
     {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_REG(0, D3DVSDT_FLOAT2), D3DVSD_END()},
     kGood},
    {"unknown data type", {D3DVSD_STREAM(0), D3DVSD_REG(0, 8), D3DVSD_END()}, kGood},
    {"constants past c95", {D3DVSD_CONST(95, 2), 0, 0, 0, 0, 0, 0, 0, 0, D3DVSD_END()}, kGood},
    {"tessellator", {D3DVSD_STREAM(0), 0x60000000u, D3DVSD_END()}, kGood},
    {"unknown token kind", {D3DVSD_STREAM(0), 0xC0000000u, D3DVSD_END()}, kGood},
};

TEST_F(VertexShaderTest, MalformedShadersAndDeclarationsAreRefused)
{
    for (const MalformedCase& test : kMalformed) {
        SCOPED_TRACE(test.name);
        // Starting at 7, so a refusal that leaves the handle untouched fails the check.
        DWORD handle = 7;
        EXPECT_EQ(device->CreateVertexShader(test.declaration.data(), test.function.data(), &handle,
                                             0),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(handle, 0u);
    }
    DWORD handle = 0;
    // A null declaration is refused even with a good function, and so is a null handle pointer.
    EXPECT_EQ(device->CreateVertexShader(nullptr, kGood.data(), &handle, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexShader(kClipDeclaration.data(), kGood.data(), nullptr, 0),
              D3DERR_INVALIDCALL);
}

TEST_F(VertexShaderTest, HandlesAreOddAndDeletionUnbinds)
{
    const Tokens white = program({op(Opcode::Mov, {d(oPos), s(v(0))})});
    const DWORD first = create(white);
    const DWORD second = create(white);
    // Created handles must be odd and distinct.
    EXPECT_EQ(first & 1u, 1u);
    EXPECT_NE(first, second);
    EXPECT_EQ(drawWith(first), 0xFFFFFFFFu);  // oD0 unwritten: white
    // programCount needs the concrete Device. It is taken after the first draw; drawing the same
    // shader again must reuse what that draw built and leave the count unchanged.
    const std::size_t programs = dynamic_cast<d3d8::Device*>(device)->programCount();
    EXPECT_EQ(drawWith(first), 0xFFFFFFFFu);
    EXPECT_EQ(dynamic_cast<d3d8::Device*>(device)->programCount(), programs);

    // Deleting the bound shader also unbinds it, so the getter reports 0.
    EXPECT_EQ(device->DeleteVertexShader(first), D3D_OK);
    // Starts at 1 so a getter that wrote nothing would fail the check.
    DWORD bound = 1;
    device->GetVertexShader(&bound);
    EXPECT_EQ(bound, 0u);
    // With no shader bound the draw is refused.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kScreen, sizeof(ClipVertex)),
              D3DERR_INVALIDCALL);
    // A deleted handle, one never issued and an FVF code are each refused by delete or set.
    EXPECT_EQ(device->DeleteVertexShader(first), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetVertexShader(first), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetVertexShader(first + 100), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DeleteVertexShader(kQuadFvf), D3DERR_INVALIDCALL);
    // The other shader and the fixed-function path still draw.
    EXPECT_EQ(drawWith(second), 0xFFFFFFFFu);
    // Setting an FVF code through the same call returns to the fixed-function path for drawQuad.
    device->SetVertexShader(kQuadFvf);
    EXPECT_EQ(drawQuad(0, 0, 64, 64, 0xFF336699), D3D_OK);
    EXPECT_TRUE(colourNear(pixel(32, 32), 0xFF336699));
}

}  // namespace
}  // namespace d3d8test
