/*
 * Assembles shader text into a token stream. assembleShader splits the source into lines and
 * passes each to Assembler::statement, which removes comments, reads the first non-blank statement
 * as the version and every later one as an instruction. Each instruction is parsed into an opcode
 * token and parameter tokens, decoded alone by the device's decoder, then appended to tokens_ with
 * its line number recorded in instructionLines_. finish appends the end token, decodes the whole
 * stream and, for ShaderCheck::Device, runs the translation's whole-program check, pointing its
 * errors back at source lines. Problems throw ToolError as "file:line:column: message", and
 * shaderFileBytes lays the tokens out as little-endian bytes.
 */
#include "shader_assembler.h"

#include "shader_syntax.h"
#include "tool_files.h"

#include "platform/d3d8/shader_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

namespace lfshader {
namespace {

using shader::OpcodeInfo;
using shader::RegisterType;
using shader::Stage;

// Only letters and digits, not '_', so a name stops at '_': in "mul_x2" the name is "mul" and
// "_x2" is left for readResultModifiers.
bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// '\n' is absent because lines are split before parsing; '\r' is included, so the CR of a CRLF
// line end is skipped like trailing space.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A stretch of one line read from left to right; `base` is the column of its first character.
struct Cursor {
    // text is a view into the line; base + pos is a 0-based column in that line, and fail adds 1
    // when it prints.
    std::string_view text;
    std::size_t base = 0;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[pos]; }
    std::size_t column() const { return base + pos; }
    std::string_view rest() const { return text.substr(pos); }
    void skipSpaces()
    {
        while (!atEnd() && isSpace(text[pos]))
            ++pos;
    }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++pos;
        return true;
    }
    // Returns the accepted run, which may be empty, and leaves pos on the first rejected
    // character.
    template <typename Predicate> std::string_view takeWhile(Predicate accepts)
    {
        const std::size_t start = pos;
        while (!atEnd() && accepts(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    }
};

struct ParsedRegister {
    RegisterName reg;
    bool relative = false;
};

struct Version {
    Stage stage;
    int minor;
};

// kVersions is also the order in which versionsHaving lists versions in messages.
constexpr Version kVersions[] = {
    { Stage::Vertex, 1 },
    { Stage::Pixel, 1 },
    { Stage::Pixel, 2 },
    { Stage::Pixel, 3 },
    { Stage::Pixel, 4 },
};
constexpr const char* kVersionList = "vs.1.1 or ps.1.1 to ps.1.4";

DWORD versionToken(Version version)
{
    // The stage sets the high word, major 1 sits in bits 8-15 and the minor in the low byte:
    // ps.1.4 gives 0xFFFF0000 | 0x0100 | 4 = 0xFFFF0104, and vs.1.1 gives 0xFFFE0101.
    return (version.stage == Stage::Vertex ? 0xFFFE0000u : 0xFFFF0000u) | 0x0100u | DWORD(version.minor);
}

class Assembler {
public:
    explicit Assembler(const std::string& fileName)
        : fileName_(fileName)
    {
    }

    void statement(int lineNumber, std::string_view line)
    {
        lineNumber_ = lineNumber;
        // find returns npos when a marker is absent, so min keeps the earlier marker: "mov r0, v0
        // ; a // b" is cut at ';'.
        line = line.substr(0, std::min(line.find(';'), line.find("//")));
        Cursor cursor { line };
        cursor.skipSpaces();
        if (cursor.atEnd())
            return;
        // The first non-blank statement has to be the version; any other first statement fails in
        // readVersion.
        if (!version_) {
            readVersion(cursor);
        } else {
            readInstruction(cursor);
        }
    }

    // Moves tokens_ out when it returns, so it is called once, after all statements.
    std::vector<DWORD> finish(ShaderCheck check)
    {
        if (!version_)
            throw ToolError(fileName_ + ": no shader version (" + kVersionList + ")");
        tokens_.push_back(shader::kEndToken);
        std::string error;
        const std::optional<shader::Program> program = shader::decode(tokens_.data(), tokens_.size(), &error);
        if (!program)
            throw ToolError(fileName_ + ": " + error);
        // Rules that span instructions (registers read before they are written, the order of
        // texture and arithmetic instructions, ...) are the translation's, run as the device runs it.
        if (check == ShaderCheck::Device && !d3d8::translatable(*program, &error))
            throw ToolError(locateWholeProgramError(error));
        return std::move(tokens_);
    }

private:
    // The translation names the instruction it refuses as "instruction N: ..." (N counted from 0
    // over the program's instructions); the message then points at that instruction's line.
    std::string locateWholeProgramError(const std::string& error) const
    {
        const std::string prefix = "the device refuses this shader: ";
        const std::string_view marker = "instruction ";
        std::size_t index = 0;
        // A message in any other form, or an N outside instructionLines_, falls through to the
        // fallback that names only the file.
        if (error.starts_with(marker)) {
            const char* first = error.data() + marker.size();
            const char* last = error.data() + error.size();
            const auto [end, code] = std::from_chars(first, last, index);
            if (code == std::errc() && std::string_view(end, last).starts_with(": ")
                && index < instructionLines_.size()) {
                // "instruction 2: reads r1" becomes "file:L: the device refuses this shader: reads
                // r1", where L is instructionLines_[2]; no column is given because the problem
                // spans instructions.
                return fileName_ + ":" + std::to_string(instructionLines_[index]) + ": " + prefix
                    + std::string(end + 2, last);
            }
        }
        return fileName_ + ": " + prefix + error;
    }

    [[noreturn]] void fail(std::size_t column, const std::string& message) const
    {
        // Columns are stored from 0 and printed from 1.
        throw ToolError(fileName_ + ":" + std::to_string(lineNumber_) + ":" + std::to_string(column + 1)
            + ": " + message);
    }

    void expectEnd(Cursor& cursor) const
    {
        cursor.skipSpaces();
        if (!cursor.atEnd())
            fail(cursor.column(), "unexpected '" + std::string(cursor.rest()) + "'");
    }

    void readVersion(Cursor& cursor)
    {
        const std::size_t column = cursor.column();
        // '.' is part of the word so "ps.1.4" is read whole; the comparison is in lower case, so
        // "PS.1.4" matches too.
        const std::string_view word = cursor.takeWhile([](char c) { return isWordChar(c) || c == '.'; });
        for (const Version& version : kVersions) {
            if (lowerCase(word) == versionName(version.stage, version.minor))
                version_ = version;
        }
        if (!version_) {
            const std::string spelled = word.empty() ? std::string(cursor.rest()) : std::string(word);
            // A word that starts like a version gets the list of supported ones; anything else
            // means the version line is missing.
            if (lowerCase(word).starts_with("vs.") || lowerCase(word).starts_with("ps."))
                fail(column, "unsupported shader version '" + spelled + "' (" + kVersionList + ")");
            fail(column,
                std::string("expected the shader version (") + kVersionList + ") before '" + spelled + "'");
        }
        expectEnd(cursor);
        // The version token is pushed only after expectEnd, so a version followed by extra text
        // adds nothing.
        tokens_.push_back(versionToken(*version_));
    }

    // Where an instruction that this version lacks can be used, for the message.
    std::string versionsHaving(const std::string& name) const
    {
        std::string list;
        for (const Version& version : kVersions) {
            // Major version 1 with each minor; the result is empty when no version has the name,
            // and findOpcode then reports it as unknown.
            if (!shader::opcodeByName(name, version.stage, 1, version.minor))
                continue;
            list += (list.empty() ? "" : ", ") + versionName(version.stage, version.minor);
        }
        return list;
    }

    struct ResultModifiers {
        bool saturate = false;
        std::optional<int> shift;
    };

    // _sat and one shift (_x2 ... _d8), in any order, right after the instruction name.
    ResultModifiers readResultModifiers(Cursor& cursor) const
    {
        ResultModifiers result;
        // Takes each "_word" after the name in turn: "mad_sat_x2" and "mad_x2_sat" both give
        // saturate with shift _x2, while a second _sat or a second shift fails.
        while (cursor.peek() == '_') {
            const std::size_t column = cursor.column();
            ++cursor.pos;
            const std::string_view modifier = cursor.takeWhile(isWordChar);
            const bool saturate = lowerCase(modifier) == "sat";
            const std::optional<int> shift = resultShift(modifier);
            if (!saturate && !shift)
                fail(column, "unknown result modifier '_" + std::string(modifier) + "'");
            if ((saturate && result.saturate) || (shift && result.shift))
                fail(column, "result modifier given twice: '_" + std::string(modifier) + "'");
            result.saturate = result.saturate || saturate;
            // A later word that is not a shift leaves the shift already read in place.
            result.shift = shift ? shift : result.shift;
        }
        return result;
    }

    OpcodeInfo findOpcode(std::string_view word, std::size_t column) const
    {
        const std::string name = lowerCase(word);
        if (const std::optional<OpcodeInfo> info
            = shader::opcodeByName(name, version_->stage, 1, version_->minor))
            return *info;
        const std::string having = versionsHaving(name);
        if (having.empty())
            fail(column, "unknown instruction '" + std::string(word) + "'");
        // fail never returns, so no value is needed after it.
        fail(column,
            "'" + std::string(word) + "' is not an instruction of "
                + versionName(version_->stage, version_->minor) + " (only of " + having + ")");
    }

    void readInstruction(Cursor& cursor)
    {
        const std::size_t statementColumn = cursor.column();
        // A leading '+' sets kCoissueBit in the opcode token; spaces may come between '+' and the
        // name.
        const bool coissue = cursor.take('+');
        cursor.skipSpaces();
        const std::size_t nameColumn = cursor.column();
        const std::string_view word = cursor.takeWhile([](char c) { return isWordChar(c) || c == '.'; });
        if (word.empty())
            fail(nameColumn, "expected an instruction");
        const std::string name = lowerCase(word);
        if (name.starts_with("vs.") || name.starts_with("ps."))
            fail(nameColumn, "the version is given once, as the first statement");

        const ResultModifiers result = readResultModifiers(cursor);
        const OpcodeInfo info = findOpcode(word, nameColumn);
        const bool isDef = info.opcode == shader::Opcode::Def;
        // def and instructions without a destination have nowhere to store _sat or a shift,
        // because both are encoded in the destination token.
        if ((result.saturate || result.shift) && (!info.hasDest || isDef))
            fail(nameColumn, "'" + std::string(word) + "' takes no result modifier");

        const std::vector<Cursor> operands = splitOperands(cursor);
        // def takes the register plus four values, whatever the opcode table says about its
        // operands.
        const std::size_t expected = isDef ? 5 : std::size_t(info.hasDest) + std::size_t(info.sourceCount);
        if (operands.size() != expected) {
            fail(nameColumn,
                "'" + std::string(word) + "' takes " + std::to_string(expected) + " operand"
                    + (expected == 1 ? "" : "s") + ", found " + std::to_string(operands.size()));
        }

        // The instruction is built apart from tokens_ so that checkWithDevice can decode it alone
        // before it is appended.
        std::vector<DWORD> instruction = { DWORD(info.opcode) | (coissue ? shader::kCoissueBit : 0u) };
        if (isDef) {
            readDefinition(operands, instruction);
        } else {
            std::size_t next = 0;
            if (info.hasDest) {
                // texkill names the register it tests where a destination goes; it only reads it.
                const bool destIsRead = info.opcode == shader::Opcode::TexKill;
                instruction.push_back(
                    readDest(operands[next++], destIsRead, result.saturate, result.shift.value_or(0)));
            }
            while (next < operands.size())
                instruction.push_back(readSource(operands[next++]));
        }
        checkWithDevice(statementColumn, instruction);
        tokens_.insert(tokens_.end(), instruction.begin(), instruction.end());
        // One entry per appended instruction, in order; locateWholeProgramError looks up its N
        // here.
        instructionLines_.push_back(lineNumber_);
    }

    // The operands after the instruction name, split at the commas outside c[...], trimmed.
    std::vector<Cursor> splitOperands(Cursor& cursor) const
    {
        std::vector<Cursor> operands;
        cursor.skipSpaces();
        if (cursor.atEnd())
            return operands;
        int depth = 0;
        std::size_t start = cursor.pos;
        // i reaches text.size(), which is read as a final ',' so the last operand is flushed;
        // commas inside brackets are skipped, so "r0, c[a0.x + 5], v0" gives three operands. An
        // unclosed '[' is still flushed at the end and fails later on the missing ']'.
        for (std::size_t i = cursor.pos; i <= cursor.text.size(); ++i) {
            const char c = i < cursor.text.size() ? cursor.text[i] : ',';
            if (c == '[')
                ++depth;
            if (c == ']')
                --depth;
            if (c != ',' || (depth > 0 && i < cursor.text.size()))
                continue;
            // base is moved along with the trimming so columns stay measured in the whole line.
            Cursor operand { cursor.text.substr(start, i - start), cursor.base + start };
            while (!operand.text.empty() && isSpace(operand.text.front())) {
                operand.text.remove_prefix(1);
                ++operand.base;
            }
            while (!operand.text.empty() && isSpace(operand.text.back()))
                operand.text.remove_suffix(1);
            // "r0,,v0" and a trailing comma both produce an empty operand and fail here.
            if (operand.atEnd())
                fail(operand.column(), "missing operand");
            operands.push_back(operand);
            start = i + 1;
        }
        return operands;
    }

    // A register type may be readable and writable to different counts: an index below neither
    // count is unknown, and one below only one count names the direction it cannot be used in.
    void checkRange(const RegisterName& reg, std::string_view spelled, std::size_t column, bool write) const
    {
        const int readable = shader::registerCount(reg.type, version_->stage, version_->minor, false);
        const int writable = shader::registerCount(reg.type, version_->stage, version_->minor, true);
        const std::string quoted = "'" + std::string(spelled) + "'";
        if (reg.index >= std::max(readable, writable))
            fail(column, "unknown register " + quoted);
        if (write && reg.index >= writable)
            fail(column, "register " + quoted + " cannot be written");
        if (!write && reg.index >= readable)
            fail(column, "register " + quoted + " cannot be read");
    }

    ParsedRegister readRegister(Cursor& cursor, bool write) const
    {
        const std::size_t column = cursor.column();
        const std::string_view name = cursor.takeWhile(isWordChar);
        if (name.empty()) {
            if (cursor.atEnd())
                fail(column, "expected a register");
            fail(column, "expected a register, found '" + std::string(cursor.rest()) + "'");
        }
        // Only "c" followed by '[' takes the indexed form; "c5" is read as an ordinary register
        // name.
        if (lowerCase(name) == "c" && cursor.peek() == '[')
            return readConstantIndex(cursor, column, write);
        const std::optional<RegisterName> reg = parseRegisterName(name, version_->stage);
        if (!reg)
            fail(column, "unknown register '" + std::string(name) + "'");
        checkRange(*reg, name, column, write);
        return { *reg, false };
    }

    unsigned readNumber(Cursor& cursor) const
    {
        const std::size_t column = cursor.column();
        const std::string_view digits = cursor.takeWhile(isDigit);
        if (digits.empty())
            fail(column, "expected a number");
        unsigned value = 0;
        // Longer numbers than any register file holds are simply out of range.
        if (digits.size() > 5)
            return 99999;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return value;
    }

    void readAddressRegister(Cursor& cursor) const
    {
        const std::size_t column = cursor.column();
        const bool a0 = lowerCase(cursor.takeWhile(isWordChar)) == "a0";
        if (!a0 || !cursor.take('.') || lowerCase(cursor.takeWhile(isWordChar)) != "x")
            fail(column, "expected a0.x inside c[...]");
    }

    // c[a0.x + n], c[a0.x], c[n + a0.x] or c[n].
    ParsedRegister readConstantIndex(Cursor& cursor, std::size_t column, bool write) const
    {
        ++cursor.pos; // '['
        cursor.skipSpaces();
        bool relative = false;
        unsigned offset = 0;
        if (isDigit(cursor.peek())) {
            offset = readNumber(cursor);
            cursor.skipSpaces();
            if (cursor.take('+')) {
                cursor.skipSpaces();
                readAddressRegister(cursor);
                relative = true;
            }
        } else {
            readAddressRegister(cursor);
            relative = true;
            cursor.skipSpaces();
            if (cursor.take('+')) {
                cursor.skipSpaces();
                offset = readNumber(cursor);
            }
        }
        cursor.skipSpaces();
        if (!cursor.take(']'))
            fail(cursor.column(), "expected ']'");
        const std::string_view spelled = cursor.text.substr(column - cursor.base, cursor.column() - column);
        if (relative && version_->stage != Stage::Vertex)
            fail(column, "relative addressing (c[a0.x + n]) is only for vertex shaders");
        // The offset is clamped to 0xFFFF before it is narrowed to 16 bits, so a large offset
        // stays large.
        const RegisterName reg { RegisterType::Const, std::uint16_t(std::min(offset, 0xFFFFu)) };
        // A direct index, or one being written, is checked against the constant file now; a
        // relative read is checked only against the token's number field (kRegisterNumberMask).
        if (!relative || write) {
            checkRange(reg, spelled, column, write);
        } else if (offset > shader::kRegisterNumberMask) {
            // The device checks a0.x + n against the constant file when drawing (a0.x may be
            // negative); the offset only has to fit its token field.
            fail(column, "offset of '" + std::string(spelled) + "' is larger than 2047");
        }
        return { reg, relative };
    }

    std::uint8_t readMask(Cursor& cursor) const
    {
        const std::size_t column = cursor.column();
        const std::string_view letters = cursor.takeWhile(isWordChar);
        if (letters.empty())
            fail(column, "expected write mask letters after '.'");
        // Each letter sets bit 1 << component; letters must stay in one family and in increasing
        // order, so ".wx" and ".xg" fail. With no mask, readDest uses 0xF.
        std::uint8_t mask = 0;
        int last = -1;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const std::optional<ComponentLetter> letter = componentLetter(letters[i]);
            if (!letter)
                fail(column + i, "unknown component '" + std::string(1, letters[i]) + "' in a write mask");
            // componentLetter(letters[0]) is known to be valid here, because the first pass of the
            // loop has already checked letter 0.
            if (letter->colour != componentLetter(letters[0])->colour)
                fail(column, "write mask '." + std::string(letters) + "' mixes xyzw and rgba letters");
            if (letter->component <= last)
                fail(column, "write mask '." + std::string(letters) + "' is not in xyzw (rgba) order");
            last = letter->component;
            mask = std::uint8_t(mask | (1u << letter->component));
        }
        return mask;
    }

    std::uint8_t readSwizzle(Cursor& cursor) const
    {
        const std::size_t column = cursor.column();
        const std::string_view letters = cursor.takeWhile(isWordChar);
        if (letters.empty() || letters.size() > 4)
            fail(column, "a swizzle has one to four letters");
        int components[4] = {};
        for (std::size_t i = 0; i < 4; ++i) {
            // A short swizzle repeats its last letter, so ".xy" reads x, y, y, y.
            const std::size_t at = std::min(i, letters.size() - 1); // the last letter repeats
            const std::optional<ComponentLetter> letter = componentLetter(letters[at]);
            if (!letter)
                fail(column + at, "unknown component '" + std::string(1, letters[at]) + "' in a swizzle");
            if (letter->colour != componentLetter(letters[0])->colour)
                fail(column, "swizzle '." + std::string(letters) + "' mixes xyzw and rgba letters");
            components[i] = letter->component;
        }
        // Two bits per component, the first letter lowest: if x is component 0 and y is 1, ".xy"
        // gives 0 | 1<<2 | 1<<4 | 1<<6 = 0x54.
        return std::uint8_t(components[0] | components[1] << 2 | components[2] << 4 | components[3] << 6);
    }

    static DWORD registerBits(const RegisterName& reg)
    {
        // The index goes straight into the low bits, so callers keep it in range with checkRange
        // or the offset check.
        return shader::kParamTokenBit | DWORD(reg.type) << shader::kRegisterTypeShift | reg.index;
    }

    DWORD readDest(Cursor cursor, bool isRead, bool saturate, int shift) const
    {
        // Catches "-r0" and "1-r0" early so the message names the cause rather than a bad
        // register.
        if (cursor.peek() == '-' || cursor.peek() == '1')
            fail(cursor.column(), "a destination takes no source modifier");
        // A register that is only tested (texkill) is checked against the readable count instead
        // of the writable one.
        const ParsedRegister parsed = readRegister(cursor, !isRead);
        std::uint8_t mask = 0xF;
        if (cursor.take('.'))
            mask = readMask(cursor);
        if (cursor.peek() == '_')
            fail(cursor.column(), "result modifiers follow the instruction name (mul_x2 r0, ...)");
        expectEnd(cursor);
        return registerBits(parsed.reg) | DWORD(mask) << shader::kWriteMaskShift
            | DWORD(saturate ? 1 : 0) << shader::kResultModShift
            | (DWORD(shift) & 0xF) << shader::kShiftScaleShift;
    }

    DWORD readSource(Cursor cursor) const
    {
        const std::size_t column = cursor.column();
        bool negate = false;
        bool complement = false;
        if (cursor.take('-')) {
            negate = true;
        } else if (cursor.take('1')) {
            cursor.skipSpaces();
            if (!cursor.take('-'))
                fail(column, "expected a register or '1-', found '1'");
            complement = true;
        }
        cursor.skipSpaces();
        const ParsedRegister parsed = readRegister(cursor, false);

        std::string_view suffix;
        std::size_t suffixColumn = 0;
        std::optional<std::uint8_t> swizzle;
        // One '_' suffix and one swizzle, in either order ("t1_dw.xyw" or "t1.xyw_dw"); a second
        // of either ends the loop and expectEnd fails on it.
        for (;;) {
            if (cursor.peek() == '_' && suffix.empty()) {
                suffixColumn = cursor.column();
                ++cursor.pos;
                suffix = cursor.takeWhile(isWordChar);
                if (suffix.empty())
                    fail(suffixColumn, "expected a source modifier after '_'");
            } else if (cursor.peek() == '.' && !swizzle) {
                ++cursor.pos;
                swizzle = readSwizzle(cursor);
            } else {
                break;
            }
        }
        expectEnd(cursor);
        const std::optional<shader::SourceModifier> modifier = sourceModifier(negate, complement, suffix);
        if (!modifier) {
            // If the suffix is unknown even on its own, that is reported; otherwise only its
            // combination with '-' or '1-' is refused.
            if (!sourceModifier(false, false, suffix))
                fail(suffixColumn, "unknown source modifier '_" + std::string(suffix) + "'");
            fail(column,
                std::string("'") + (negate ? "-" : "1-") + "' cannot be combined with '_"
                    + std::string(suffix) + "'");
        }
        return registerBits(parsed.reg) | (parsed.relative ? 1u << shader::kRelativeShift : 0u)
            | DWORD(swizzle.value_or(shader::kIdentitySwizzle)) << shader::kSwizzleShift
            | DWORD(*modifier) << shader::kSourceModShift;
    }

    // A value of def: a decimal float, or the float's bits in hexadecimal (0x3F800000).
    DWORD readValue(Cursor cursor) const
    {
        const std::string_view text = cursor.text;
        const char* first = text.data();
        const char* last = text.data() + text.size();
        // Hexadecimal needs at least one digit after "0x" and must use up the whole operand; "0x"
        // alone goes on to the float path and fails there.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            DWORD bits = 0;
            const auto [end, error] = std::from_chars(first + 2, last, bits, 16);
            if (error != std::errc() || end != last)
                fail(cursor.column(), "bad hexadecimal value '" + std::string(text) + "'");
            return bits;
        }
        // from_chars does not accept a leading '+', so it is skipped here.
        if (*first == '+')
            ++first;
        float value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // A value too large for a float, such as 1e50, is reported as out of range, not as a
        // malformed number.
        if (error == std::errc::result_out_of_range)
            fail(cursor.column(), "value '" + std::string(text) + "' is out of range");
        if (error != std::errc() || end != last)
            fail(cursor.column(), "expected a number, found '" + std::string(text) + "'");
        DWORD bits = 0;
        // The float's bits are stored as they are: "1.0" gives 0x3F800000, as the help text shows.
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    void readDefinition(const std::vector<Cursor>& operands, std::vector<DWORD>& instruction) const
    {
        Cursor target = operands[0];
        // The target is read as a source, so the readable constant count limits its index, and a
        // relative c[a0.x] is refused.
        const ParsedRegister parsed = readRegister(target, false);
        if (parsed.reg.type != RegisterType::Const || parsed.relative)
            fail(operands[0].column(), "def defines a constant register (c<n>)");
        expectEnd(target);
        // The write mask is always full, since def sets all four components.
        instruction.push_back(registerBits(parsed.reg) | 0xFu << shader::kWriteMaskShift);
        for (std::size_t i = 1; i < operands.size(); ++i)
            instruction.push_back(readValue(operands[i]));
    }

    // The device's own decoder sees each instruction alone, so a refusal points at its line.
    void checkWithDevice(std::size_t column, const std::vector<DWORD>& instruction) const
    {
        // Each instruction is wrapped alone between the version and end tokens, so only rules
        // within one instruction are checked here; rules across instructions wait for finish.
        std::vector<DWORD> stream = { versionToken(*version_) };
        stream.insert(stream.end(), instruction.begin(), instruction.end());
        stream.push_back(shader::kEndToken);
        std::string error;
        if (!shader::decode(stream.data(), stream.size(), &error))
            fail(column, "the device refuses this: " + error);
    }

    // A reference: the name given to the constructor has to outlive the Assembler. assembleShader
    // passes its own parameter, which lasts through the call.
    const std::string& fileName_;
    int lineNumber_ = 0;
    std::optional<Version> version_;
    std::vector<DWORD> tokens_;
    std::vector<int> instructionLines_;  // the source line of each instruction, in order
};

} // namespace

std::string shaderFileBytes(const std::vector<DWORD>& tokens)
{
    std::string bytes;
    for (const DWORD token : tokens) {
        // Lowest byte first: 0xFFFF0104 is written as 04 01 FF FF.
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((token >> shift) & 0xFF);
    }
    return bytes;
}

std::vector<DWORD> assembleShader(std::string_view source, const std::string& fileName, ShaderCheck check)
{
    // Editors on the authors' systems may begin the text with a byte order mark.
    if (source.starts_with("\xEF\xBB\xBF"))
        source.remove_prefix(3);
    Assembler assembler(fileName);
    int lineNumber = 1;
    // start <= size lets a last line with no '\n' be read; text that ends in '\n' gives a final
    // empty line, which statement ignores. Lines are numbered from 1.
    for (std::size_t start = 0; start <= source.size(); ++lineNumber) {
        const std::size_t end = std::min(source.find('\n', start), source.size());
        assembler.statement(lineNumber, source.substr(start, end - start));
        start = end + 1;
    }
    return assembler.finish(check);
}

} // namespace lfshader
