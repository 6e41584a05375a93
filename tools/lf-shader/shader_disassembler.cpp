/*
 * Turns a compiled shader's bytes back into assembly text. disassembleShader packs the bytes into
 * tokens and lets shader::decode check and split them into a Program. It then writes the version
 * line and one line per instruction through instructionText, which builds operands with destText
 * and sourceText. tokenCount measures the instructions again so that tokens decode counted but no
 * instruction used can be reported, along with anything past the shader.
 */
#include "shader_disassembler.h"

#include "shader_syntax.h"
#include "tool_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lfshader {
namespace {

using shader::DestParam;
using shader::Instruction;
using shader::SourceParam;
using shader::Stage;

// Letters of the set mask bits in component order, so mask 0b1011 with "xyzw" gives "xyw".
std::string componentText(const std::string_view letters, std::uint8_t mask)
{
    std::string text;
    for (int c = 0; c < 4; ++c) {
        if (mask & (1u << c))
            text += letters[std::size_t(c)];
    }
    return text;
}

std::string destText(const DestParam& dest, Stage stage)
{
    std::string text = registerName({ dest.type, dest.index }, stage);
    // A full mask (0xF) is written with no suffix; any other mask, e.g. 0x3 in a pixel shader,
    // becomes ".rg".
    if (dest.writeMask != 0xF)
        text += "." + componentText(componentLetters(stage), dest.writeMask);
    return text;
}

// The shortest swizzle that assembles back: trailing repeats of the last letter are implied.
// Pixel shaders replicate a channel in rgba letters (r0.a) and select coordinates in xyzw
// (t1_dw.xyw), as their authors wrote them.
std::string swizzleText(const SourceParam& source, Stage stage)
{
    if (source.swizzle == shader::kIdentitySwizzle)
        return "";
    std::string text;
    for (int c = 0; c < 4; ++c)
        text += "xyzw"[source.component(c)];
    // Drop trailing repeats: "xyww" becomes "xyw" and "zzzz" becomes "z"; the loop always keeps
    // one letter.
    while (text.size() > 1 && text[text.size() - 1] == text[text.size() - 2])
        text.pop_back();
    // A lone letter is a replicated channel and takes the stage's letters, so "wwww" reads ".a" in
    // a pixel shader and ".w" in a vertex shader; longer swizzles stay in xyzw.
    if (text.size() == 1)
        text = componentLetters(stage)[std::size_t(source.component(0))];
    return "." + text;
}

std::string sourceText(const SourceParam& source, Stage stage)
{
    const SourceModifierSpelling spelling = sourceModifierSpelling(source.modifier);
    // Negation and complement are written as prefixes; no row of the spelling table sets both.
    std::string text = spelling.negate ? "-" : spelling.complement ? "1-" : "";
    if (source.relative) {
        // Relative addressing always names the constant file; an offset of 0 is left out, and
        // index 5 gives "c[a0.x + 5]".
        text += "c[a0.x" + (source.index != 0 ? " + " + std::to_string(source.index) : std::string()) + "]";
    } else {
        text += registerName({ source.type, source.index }, stage);
    }
    if (!spelling.suffix.empty())
        text += "_" + std::string(spelling.suffix);
    return text + swizzleText(source, stage);
}

// The shortest decimal that reads back to the same float; values without one by their bits.
std::string valueText(float value)
{
    // Infinities and NaNs have no decimal that reads back, so they are written as eight hex digits
    // of their bits.
    if (!std::isfinite(value)) {
        DWORD bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", unsigned(bits));
        return hex;
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string instructionText(const Instruction& instruction, const shader::Program& program)
{
    const Stage stage = program.stage;
    // A null info leaves the opcode name empty rather than failing.
    const std::optional<shader::OpcodeInfo> info
        = shader::opcodeInfo(instruction.opcode, stage, 1, program.minor);
    std::string text = instruction.coissue ? "+" : "";
    text += info ? std::string(info->name) : "";
    // def takes a register and its values and no modifiers, so it returns before the suffix
    // handling.
    if (instruction.opcode == shader::Opcode::Def) {
        text += " " + registerName({ instruction.dest.type, instruction.dest.index }, stage);
        for (const float value : instruction.constant)
            text += ", " + valueText(value);
        return text;
    }
    std::vector<std::string> operands;
    if (instruction.hasDest) {
        // The shift suffix goes before _sat, e.g. "mul_x2_sat"; both attach to the opcode, not to
        // the destination.
        if (const std::string_view shift = resultShiftSuffix(instruction.dest.shift); !shift.empty())
            text += "_" + std::string(shift);
        if (instruction.dest.saturate)
            text += "_sat";
        operands.push_back(destText(instruction.dest, stage));
    }
    for (const SourceParam& source : instruction.sources)
        operands.push_back(sourceText(source, stage));
    for (std::size_t i = 0; i < operands.size(); ++i)
        text += (i == 0 ? " " : ", ") + operands[i];
    return text;
}

// Tokens an instruction takes in the stream (def carries its four values).
std::size_t tokenCount(const Instruction& instruction)
{
    if (instruction.opcode == shader::Opcode::Def)
        return 6;
    return 1 + (instruction.hasDest ? 1 : 0) + instruction.sources.size();
}

} // namespace

std::string disassembleShader(const std::string& bytes, const std::string& fileName)
{
    // Whole tokens only; a trailing partial token is dropped here and reported at the end.
    std::vector<DWORD> tokens(bytes.size() / 4);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Byte k of token i lands in bits 8k to 8k+7; the unsigned char cast keeps bytes above
        // 0x7F from sign-extending.
        const auto byte = [&](std::size_t k) { return DWORD(static_cast<unsigned char>(bytes[4 * i + k])); };
        tokens[i] = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    }
    std::string error;
    const std::optional<shader::Program> program = shader::decode(tokens.data(), tokens.size(), &error);
    if (!program)
        throw ToolError(fileName + ": " + error);

    std::string text = versionName(program->stage, program->minor) + "\n";
    std::size_t instructionTokens = 0;
    for (const Instruction& instruction : program->instructions) {
        text += instructionText(instruction, *program) + "\n";
        instructionTokens += tokenCount(instruction);
    }
    // The version and end tokens account for 2; whatever decode counted beyond them and the
    // instructions is reported as comment tokens, e.g. 12 - 2 - 7 leaves 3.
    if (const std::size_t comments = program->tokenCount - 2 - instructionTokens; comments != 0)
        text += "; comments of " + std::to_string(comments) + " tokens left out\n";
    if (const std::size_t after = tokens.size() - program->tokenCount; after != 0)
        text += "; " + std::to_string(after) + " tokens after the end token are not part of the shader\n";
    if (const std::size_t ragged = bytes.size() % 4; ragged != 0)
        text += "; " + std::to_string(ragged)
            + " bytes after the last whole token are not part of the shader\n";
    return text;
}

} // namespace lfshader
