#pragma once
// Shader token streams of vertex shader 1.1 and pixel shaders 1.1 to 1.4: the opcode table and
// a decoder that turns a stream into plain instructions, refusing anything malformed (unknown
// opcode or register, an instruction of another version, a write to a read-only register, a
// stream that ends early). Pure code: the shader translator, the device and the shader tool
// all read streams through it; it knows nothing of OpenGL or of the device.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win32_types.h"

namespace d3d8::shader {

enum class Stage : std::uint8_t { Vertex, Pixel };

// Instruction opcodes: the low 16 bits of an instruction token.
enum class Opcode : std::uint16_t {
    Nop = 0, Mov = 1, Add = 2, Sub = 3, Mad = 4, Mul = 5, Rcp = 6, Rsq = 7, Dp3 = 8, Dp4 = 9,
    Min = 10, Max = 11, Slt = 12, Sge = 13, Exp = 14, Log = 15, Lit = 16, Dst = 17, Lrp = 18,
    Frc = 19, M4x4 = 20, M4x3 = 21, M3x4 = 22, M3x3 = 23, M3x2 = 24,
    TexCoord = 64, TexKill = 65, Tex = 66, TexBem = 67, TexBemL = 68, TexReg2AR = 69,
    TexReg2GB = 70, TexM3x2Pad = 71, TexM3x2Tex = 72, TexM3x3Pad = 73, TexM3x3Tex = 74,
    TexM3x3Spec = 76, TexM3x3VSpec = 77, ExpP = 78, LogP = 79, Cnd = 80, Def = 81,
    TexReg2RGB = 82, TexDp3Tex = 83, TexM3x2Depth = 84, TexDp3 = 85, TexM3x3 = 86,
    TexDepth = 87, Cmp = 88, Bem = 89,
    Phase = 0xFFFD, Comment = 0xFFFE, End = 0xFFFF,
};

// Register files: bits 28-30 of a parameter token. The same number names different files in
// the two stages (3 is a0 in vertex shaders and t<n> in pixel shaders; 6 is oT<n>).
enum class RegisterType : std::uint8_t {
    Temp = 0,       // r<n>
    Input = 1,      // v<n>
    Const = 2,      // c<n>
    AddrOrTexture = 3,  // a0 (vertex), t<n> (pixel)
    RastOut = 4,    // oPos (0), oFog (1), oPts (2)
    AttrOut = 5,    // oD<n>
    TexCrdOut = 6,  // oT<n>
};

constexpr std::uint16_t kRastOutPosition = 0;
constexpr std::uint16_t kRastOutFog = 1;
constexpr std::uint16_t kRastOutPointSize = 2;

// Source modifiers: bits 24-27 of a source parameter token.
enum class SourceModifier : std::uint8_t {
    None = 0, Negate = 1, Bias = 2, BiasNegate = 3, Sign = 4, SignNegate = 5,
    Complement = 6, X2 = 7, X2Negate = 8, DivideZ = 9, DivideW = 10,
};

// Token bit fields shared by the decoder and the assembler.
constexpr DWORD kParamTokenBit = 0x80000000u;
constexpr DWORD kRegisterNumberMask = 0x7FFu;
constexpr int kRelativeShift = 13;   // vertex shaders: c[a0.x + n]
constexpr int kSwizzleShift = 16;    // two bits per component, x lowest
constexpr int kWriteMaskShift = 16;  // one bit per component, x lowest
constexpr int kResultModShift = 20;  // bit 0: saturate
constexpr int kShiftScaleShift = 24; // 4-bit signed power of two
constexpr int kSourceModShift = 24;
constexpr int kRegisterTypeShift = 28;
constexpr DWORD kCoissueBit = 0x40000000u;
constexpr std::uint8_t kIdentitySwizzle = 0xE4;  // .xyzw
constexpr DWORD kEndToken = 0x0000FFFFu;

struct SourceParam {
    RegisterType type = RegisterType::Temp;
    std::uint16_t index = 0;
    bool relative = false;  // index is added to a0.x
    std::uint8_t swizzle = kIdentitySwizzle;
    SourceModifier modifier = SourceModifier::None;

    // The component read for result component `c` (0..3 = x..w).
    int component(int c) const { return (swizzle >> (2 * c)) & 3; }
};

struct DestParam {
    RegisterType type = RegisterType::Temp;
    std::uint16_t index = 0;
    std::uint8_t writeMask = 0xF;  // bit c: component c written
    bool saturate = false;
    std::int8_t shift = 0;  // result scaled by 2^shift: -3..3 (d8 .. x8)
};

struct Instruction {
    Opcode opcode = Opcode::Nop;
    bool coissue = false;  // pixel shaders: paired with the previous instruction
    bool hasDest = false;
    DestParam dest;
    std::vector<SourceParam> sources;
    std::array<float, 4> constant{};  // Def only
};

struct Program {
    Stage stage = Stage::Vertex;
    std::uint8_t major = 1;
    std::uint8_t minor = 1;
    std::vector<Instruction> instructions;  // without comments and the end token
    std::size_t tokenCount = 0;             // tokens up to and including the end token
};

// How an opcode is written and what it takes, in the given stage and version.
struct OpcodeInfo {
    Opcode opcode;
    std::string_view name;  // assembler spelling
    bool hasDest;
    int sourceCount;
};

// The opcode's form in this stage and version; nullopt when the version lacks it.
std::optional<OpcodeInfo> opcodeInfo(Opcode opcode, Stage stage, int major, int minor);

// The opcode spelled `name` (lower case) in this stage and version.
std::optional<OpcodeInfo> opcodeByName(std::string_view name, Stage stage, int major, int minor);

// How many registers of a file the stage and version has for reading (`forWrite` false) or
// writing; 0 when the file cannot be used that way.
int registerCount(RegisterType type, Stage stage, int minor, bool forWrite);

// Decodes a token stream that begins with its version token. `tokenLimit` bounds the reading
// where the caller knows the stream's size (a file); the device passes none, as its callers
// promise an end token. Returns nullopt and says why in `error` when the stream is malformed.
std::optional<Program> decode(const DWORD* tokens, std::size_t tokenLimit, std::string* error);

}  // namespace d3d8::shader
