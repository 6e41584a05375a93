#pragma once
// How shader assembly text spells what a token holds: register names, write-mask and swizzle
// letters, source and result modifiers. The assembler reads these spellings and the
// disassembler writes them, so the two always agree; the meaning of the tokens themselves
// (opcodes, register files, bit fields) comes from the device's platform/d3d8/shader_tokens.h.
#include "platform/d3d8/shader_tokens.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lfshader {

namespace shader = d3d8::shader;

struct RegisterName {
    shader::RegisterType type = shader::RegisterType::Temp;
    std::uint16_t index = 0;
};

// The register a name (any case) spells in this stage: r5, v0, c12, a0, t3, oPos, oFog, oPts,
// oD1, oT7. The index is not checked against the register file; nullopt for other names.
std::optional<RegisterName> parseRegisterName(std::string_view name, shader::Stage stage);

// The name of a register (c<n> for constants, without relative addressing).
std::string registerName(const RegisterName& reg, shader::Stage stage);

// The component a mask or swizzle letter selects (x/r 0, y/g 1, z/b 2, w/a 3) and whether it
// is one of the colour letters; nullopt for any other letter.
struct ComponentLetter {
    int component;
    bool colour;
};
std::optional<ComponentLetter> componentLetter(char letter);

// Letters written for the components: xyzw in vertex shaders, rgba in pixel shaders.
std::string_view componentLetters(shader::Stage stage);

// A source modifier as written: "-" or "1-" before the register, a suffix after it.
struct SourceModifierSpelling {
    shader::SourceModifier modifier;
    bool negate;
    bool complement;
    std::string_view suffix; // "bias", "bx2", "x2", "dz", "dw" or empty
};

// The modifier these spellings combine into; nullopt when no modifier is written so. The
// suffix may also be 1.4's other spellings "db" (for dz) and "da" (for dw).
std::optional<shader::SourceModifier> sourceModifier(bool negate, bool complement, std::string_view suffix);
SourceModifierSpelling sourceModifierSpelling(shader::SourceModifier modifier);

// Result shift suffixes: "x2" 1, "x4" 2, "x8" 3, "d2" -1, "d4" -2, "d8" -3.
std::optional<int> resultShift(std::string_view suffix);
std::string_view resultShiftSuffix(int shift);

// Names in the text are case-insensitive; they are compared in lower case.
std::string lowerCase(std::string_view text);

// The version statement of a stage and minor version ("vs.1.1", "ps.1.4").
std::string versionName(shader::Stage stage, int minor);

} // namespace lfshader
