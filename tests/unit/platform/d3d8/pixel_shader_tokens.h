#pragma once
// A tiny builder of pixel shader token streams for tests: one call per instruction, registers
// and modifiers spelled close to the assembler's text.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/d3d8/shader_tokens.h"

namespace pstok {

using d3d8::shader::Opcode;
using d3d8::shader::RegisterType;
using d3d8::shader::SourceModifier;
namespace tok = d3d8::shader;

using Tokens = std::vector<DWORD>;

// Replicate and reordering swizzles (two bits per component, x lowest).
constexpr DWORD kXyzw = tok::kIdentitySwizzle;
constexpr DWORD kRrrr = 0x00, kGggg = 0x55, kBbbb = 0xAA, kAaaa = 0xFF;
constexpr DWORD kXyww = 0xF4;  // .xyw as texld/texcrd read it
constexpr DWORD kWzyx = 0x1B;

// Write masks.
constexpr DWORD kR = 1, kG = 2, kB = 4, kA = 8, kRgb = 7, kRg = 3, kRgba = 15;

// Result modifiers for dest(): _sat and the shifts _x2 .. _d8 (power of two -3 .. 3).
constexpr DWORD kSat = 1u << tok::kResultModShift;
constexpr DWORD shift(int power) { return DWORD(power & 0xF) << tok::kShiftScaleShift; }

inline DWORD param(RegisterType type, DWORD index)
{
    return tok::kParamTokenBit | (DWORD(type) << tok::kRegisterTypeShift) | index;
}
inline DWORD dest(RegisterType type, DWORD index, DWORD mask = kRgba, DWORD modifiers = 0)
{
    return param(type, index) | (mask << tok::kWriteMaskShift) | modifiers;
}
inline DWORD source(RegisterType type, DWORD index, DWORD swizzle = kXyzw,
                    SourceModifier modifier = SourceModifier::None)
{
    return param(type, index) | (swizzle << tok::kSwizzleShift) |
           (DWORD(modifier) << tok::kSourceModShift);
}

// Destinations.
inline DWORD rD(DWORD n, DWORD mask = kRgba, DWORD modifiers = 0)
{
    return dest(RegisterType::Temp, n, mask, modifiers);
}
inline DWORD tD(DWORD n, DWORD mask = kRgba) { return dest(RegisterType::AddrOrTexture, n, mask); }

// Sources.
inline DWORD r(DWORD n, DWORD swizzle = kXyzw, SourceModifier m = SourceModifier::None)
{
    return source(RegisterType::Temp, n, swizzle, m);
}
inline DWORD t(DWORD n, DWORD swizzle = kXyzw, SourceModifier m = SourceModifier::None)
{
    return source(RegisterType::AddrOrTexture, n, swizzle, m);
}
inline DWORD v(DWORD n, DWORD swizzle = kXyzw, SourceModifier m = SourceModifier::None)
{
    return source(RegisterType::Input, n, swizzle, m);
}
inline DWORD c(DWORD n, DWORD swizzle = kXyzw, SourceModifier m = SourceModifier::None)
{
    return source(RegisterType::Const, n, swizzle, m);
}

// One instruction: its opcode token and parameter tokens.
inline Tokens op(Opcode opcode, std::initializer_list<DWORD> params = {})
{
    Tokens tokens{DWORD(opcode)};
    tokens.insert(tokens.end(), params);
    return tokens;
}
// The second instruction of a co-issued pair (`+` in the assembler).
inline Tokens co(Opcode opcode, std::initializer_list<DWORD> params)
{
    Tokens tokens = op(opcode, params);
    tokens[0] |= tok::kCoissueBit;
    return tokens;
}
inline Tokens def(DWORD n, float x, float y, float z, float w)
{
    Tokens tokens{DWORD(Opcode::Def), dest(RegisterType::Const, n)};
    for (float value : {x, y, z, w}) {
        DWORD bits;
        std::memcpy(&bits, &value, sizeof bits);
        tokens.push_back(bits);
    }
    return tokens;
}

// A whole ps.1.<minor> stream: version token, the instructions, end token.
inline Tokens ps(int minor, std::initializer_list<Tokens> instructions)
{
    Tokens tokens{0xFFFF0100u | DWORD(minor)};
    for (const Tokens& instruction : instructions)
        tokens.insert(tokens.end(), instruction.begin(), instruction.end());
    tokens.push_back(tok::kEndToken);
    return tokens;
}

}  // namespace pstok
