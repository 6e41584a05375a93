/*
 * Turns a compiled script back into timeline text in the syntax the compiler reads.
 * ScriptFrameReader splits the bytes into length-prefixed records. Each record's header and stored
 * arguments are decoded and printed as one command line, by kind name when recordProblem finds
 * nothing and as code:N otherwise, so the line is not refused when compiled again. Lines beginning
 * with '#' explain records the player drops, how the framing ended, and each argument's stored
 * text, integer and float. Argument tokens follow readArgument's forms.
 */
#include "script_source.h"

#include "demo_time_text.h"
#include "effect_check.h"
#include "props_json.h"
#include "timeline/command_record.h"
#include "timeline/script_frames.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Two uppercase hexadecimal digits, the form the \xHH escape takes.
std::string hexByte(std::uint8_t byte)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// The shortest decimal that reads back as the same float.
std::string floatText(float value)
{
    char text[64];
    // to_chars without a format gives the shortest form, so 3.0f prints as 3 and 1e20f as 1e+20.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A float as an argument token: decimal with a point or exponent, or its bits when it is not
// a finite number.
std::string floatToken(float value)
{
    // Non-finite values have no decimal token the compiler reads, so their bits go out as float:0x
    // with eight digits, the form readFloatBits reads back.
    if (!std::isfinite(value)) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        char text[24];
        std::snprintf(text, sizeof text, "float:0x%08X", bits);
        return text;
    }
    std::string text = floatText(value);
    // readNumber treats a token as a float only when it has '.', 'e' or 'E', so 3 becomes 3.0;
    // without the suffix the value would compile as an integer.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Escapes exactly what readQuoted understands: the five named escapes, plus \xHH for any other
// byte below 0x20 or from 0x7F up, so a byte 0xE9 is written as \xE9. The result always stays on
// one line.
std::string quotedText(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                out += "\\x" + hexByte(byte);
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Accepts exactly what readWordArgument reads as one word starting with a letter or '_', so the
// text compiles back unquoted to the same bytes.
bool isBareWord(std::string_view text)
{
    if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z') || text[0] == '_')) {
        return false;
    }
    for (const char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '.' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// A text argument as a token: a bare word, inline JSON for a PropertySet that builds back to
// the same bytes, or quoted text.
std::string textToken(std::string_view text)
{
    if (isBareWord(text) && text != "file" && text != "json" && text != "float") {
        return std::string(text);
    }
    // Only text accepted by isRecordText is tried as JSON, and the JSON is used only when
    // converting it back gives the same bytes; a JsonPathError or a mismatch falls through to
    // quoted text.
    if (isRecordText(text)) {
        const nlohmann::json json = jsonFromPropertyValue(text);
        try {
            if (propertyValueFromJson(json, "$") == text) {
                std::string token = formatDescriptionJson(json);
                token.pop_back();
                // Kept on one line: a command is one line of the timeline.
                if (token.find('\n') == std::string::npos) {
                    return token;
                }
                // The compact single-line dump, with invalid UTF-8 replaced rather than thrown on.
                return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
        } catch (const JsonPathError&) {
        }
    }
    return quotedText(text);
}

// Maps each decoded storage onto the compiler's argument tags, with truncated turned into text.
ScriptArgument scriptArgumentOf(const StoredArgument& stored)
{
    ScriptArgument argument;
    switch (stored.storage) {
    case ArgumentStorage::integer:
        argument.tag = ScriptArgumentTag::integer;
        argument.intValue = stored.value.intValue;
        break;
    case ArgumentStorage::floatingPoint:
        argument.tag = ScriptArgumentTag::floatingPoint;
        argument.floatValue = stored.value.floatValue;
        break;
    case ArgumentStorage::text:
    case ArgumentStorage::truncated:
        // A truncated argument reads as empty, exactly as an empty text does.
        argument.tag = ScriptArgumentTag::text;
        argument.text = stored.value.text;
        break;
    }
    return argument;
}

// Integers are written in decimal and read back through readNumber; -2147483648 passes its range
// check.
std::string argumentToken(const ScriptArgument& argument)
{
    switch (argument.tag) {
    case ScriptArgumentTag::integer:
        return std::to_string(argument.intValue);
    case ScriptArgumentTag::floatingPoint:
        return floatToken(argument.floatValue);
    case ScriptArgumentTag::text:
        break;
    }
    return textToken(argument.text);
}

// Why a record of a command kind cannot be written by that kind's name and compile again: its
// arguments do not have the kind's forms, or an Animate does not fit the effect catalogue.
std::string recordProblem(std::int32_t typeCode, const std::vector<ScriptArgument>& arguments)
{
    std::string problem = kindArgumentProblem(typeCode, arguments);
    // The effect's argument index is 0-based, so it is printed plus one to match the numbering of
    // the per-argument comment lines.
    if (problem.empty() && commandKindName(typeCode) == "Animate") {
        if (const std::optional<EffectArgumentProblem> effect = effectArgumentProblem(arguments)) {
            problem = "argument " + std::to_string(effect->argument + 1) + ": " + effect->message;
        }
    }
    return problem;
}

// Labels for the per-argument comment lines that dumpRecord writes under each command.
const char* storageName(ArgumentStorage storage)
{
    switch (storage) {
    case ArgumentStorage::text: return "text";
    case ArgumentStorage::integer: return "integer";
    case ArgumentStorage::floatingPoint: return "float";
    case ArgumentStorage::truncated: return "cut off by the record's end, read as empty";
    }
    return "";
}

// Writes one record: a comment when the player drops it or when it breaks its kind's rules, then
// the command line, then one comment line for each stored argument.
void dumpRecord(std::string& out, const ScriptFrame& frame)
{
    const auto length = static_cast<std::size_t>(frame.length);
    const std::optional<RecordHeader> header = readRecordHeader(frame.record, length);
    // Without a header there is nothing to decode, so the raw bytes are listed instead.
    if (!header) {
        out += "# offset " + std::to_string(frame.offset) + ": a record of " + std::to_string(length)
            + " bytes, shorter than its 5-byte header; the player drops it";
        if (length > 0) {
            out += ". Bytes:";
            for (std::size_t i = 0; i < length; ++i) {
                out += " " + hexByte(frame.record[i]);
            }
        }
        out += "\n";
        return;
    }
    // The arguments are decoded from the bytes that follow the header.
    const std::vector<StoredArgument> stored
        = decodeStoredArguments(frame.record + recordHeaderSize, length - recordHeaderSize);
    std::vector<ScriptArgument> arguments;
    for (const StoredArgument& argument : stored) {
        arguments.push_back(scriptArgumentOf(argument));
    }
    const std::string_view kind = commandKindName(header->typeCode);
    const std::string problem = recordProblem(header->typeCode, arguments);
    // Out-of-range codes, codes without a name, and named records that break their kind's rules
    // are all written below as code:N, so compiling the line keeps the record as it stands.
    if (header->typeCode < 0 || header->typeCode >= commandTypeLimit) {
        out += "# code " + std::to_string(header->typeCode) + " is outside 0..9; the player drops this record\n";
    } else if (kind.empty()) {
        out += "# code " + std::to_string(header->typeCode) + " has no command kind; the player drops this record\n";
    } else if (!problem.empty()) {
        out += "# " + problem + ": this record does not follow that, so it is written by its code\n";
    }
    out += formatDemoTimeText(header->time) + " ";
    out += !kind.empty() && problem.empty() ? std::string(kind) : "code:" + std::to_string(header->typeCode);
    for (const ScriptArgument& argument : arguments) {
        out += " " + argumentToken(argument);
    }
    out += "\n";
    // Shows all three fields of each stored value, whichever storage it used, numbered from 1.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const CommandArgument& value = stored[i].value;
        out += "#   " + std::to_string(i + 1) + " " + storageName(stored[i].storage) + ": text " + quotedText(value.text)
            + ", int " + std::to_string(value.intValue) + ", float " + floatText(value.floatValue) + "\n";
    }
}

} // namespace

// The body is built first because the heading's command count is known only after every frame is
// read, and records the player drops are counted too. After the last frame, frames.end() tells how
// the framing stopped, and a comment at frames.offset() says why when it did not complete.
std::string dumpScript(const std::uint8_t* bytes, std::size_t size, const std::string& fileName)
{
    std::string body;
    std::size_t commandCount = 0;
    ScriptFrameReader frames(bytes, size);
    while (const std::optional<ScriptFrame> frame = frames.next()) {
        dumpRecord(body, *frame);
        ++commandCount;
    }
    const std::string at = "# offset " + std::to_string(frames.offset()) + ": ";
    switch (frames.end()) {
    case FramingEnd::complete:
        break;
    case FramingEnd::trailingBytes:
        body += at + std::to_string(size - frames.offset()) + " trailing bytes, too few for a length; the player stops here\n";
        break;
    case FramingEnd::negativeLength:
        body += at + "a negative record length; the player stops here\n";
        break;
    case FramingEnd::recordPastEnd:
        body += at + "a record that runs past the end of the file; the player stops here\n";
        break;
    }
    return "# " + fileName + ": " + std::to_string(size) + " bytes, " + std::to_string(commandCount)
        + (commandCount == 1 ? " command\n" : " commands\n") + body;
}
