/*
 * Compiles timeline text into commands, then into the player's binary records. A SourceReader
 * walks the text one byte at a time and tracks the line and column of each position. Every line
 * that is not blank and not a comment gives one command: a time, a kind, then arguments separated
 * by white space. Commands named by kind are checked with kindArgumentProblem, and Animate also
 * with the effect check; commands written as code:N are kept unchecked. An error stops the whole
 * compile with a ToolError carrying file:line:column, while warnings go to the caller's list and
 * reading goes on. encodeScript then writes the commands as length-prefixed records.
 */
#include "script_source.h"

#include "demo_time_text.h"
#include "effect_check.h"
#include "props_json.h"
#include "timeline/command_record.h"
#include "tool_files.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Pairs a record type code with the name a timeline line uses for it; readKind and commandKindName
// both search kindNames, one by name and one by code.
struct KindName {
    std::int32_t code;
    const char* name;
};

// The code of the Animate kind; its fifth argument is the channel, and checkKind passes its
// arguments to the effect check.
constexpr std::int32_t animateCode = 2;

// Only these six codes have names, so codes such as 0, 1, 5 and 6 can only be written and read as
// code:N.
constexpr KindName kindNames[] = {
    {2, "Animate"}, {3, "EnableChannel"}, {4, "EnableClear"}, {7, "SetTarget"}, {8, "EffectEvent"}, {9, "Script"},
};

// Separators inside a line; a line feed is not one, so it always ends the command.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// A first character that makes readArgument read a word; digits, '.' and '-' may follow but cannot
// start one, so -5 and .5 go to readNumber instead.
bool isWordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Reads the timeline text with line and column, and reports problems at a position.
class SourceReader {
public:
    // Keeps references to the file name and the warnings list, so both must outlive the reader;
    // compileScriptSource uses the reader at once as a temporary.
    SourceReader(std::string_view source, const std::string& fileName, std::vector<std::string>& warnings)
        : source_(source)
        , fileName_(fileName)
        , warnings_(warnings)
    {
    }

    // Blank lines and lines whose first non-blank character is '#' are skipped whole; every other
    // line must hold exactly one command, which readCommand consumes together with its line end.
    // Empty text gives an empty list.
    std::vector<ScriptCommand> readAll()
    {
        std::vector<ScriptCommand> commands;
        while (!atEnd()) {
            skipBlanks();
            if (atLineEnd()) {
                skipLine();
                continue;
            }
            commands.push_back(readCommand());
        }
        return commands;
    }

private:
    struct Position {
        std::size_t offset;
        std::size_t line;
        std::size_t column;
    };

    // Stops the compile; the caller gets a ToolError whose message starts with the file name and
    // the 1-based line and column, as in demo.tl:3:14: followed by the message.
    [[noreturn]] void fail(const Position& at, const std::string& message) const
    {
        throw ToolError(fileName_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + message);
    }

    // Unlike fail, records the message and lets reading continue.
    void warn(const Position& at, const std::string& message)
    {
        warnings_.push_back(fileName_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column)
                            + ": warning: " + message);
    }

    // The column is 1-based and counts bytes from the line's start: with lineStart_ 40 and pos_ 45
    // it is 6.
    Position position() const { return {pos_, line_, pos_ - lineStart_ + 1}; }
    bool atEnd() const { return pos_ >= source_.size(); }
    char peek() const { return atEnd() ? '\0' : source_[pos_]; }
    // End of the command's line: the end of the text, a line feed or a comment.
    bool atLineEnd() const { return atEnd() || peek() == '\n' || peek() == '#'; }

    // The only place that moves pos_, so line_ and lineStart_ stay correct even when inline JSON
    // spans line feeds. It reads source_[pos_], so callers check atEnd first.
    void advance()
    {
        if (source_[pos_] == '\n') {
            ++line_;
            lineStart_ = pos_ + 1;
        }
        ++pos_;
    }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek())) {
            advance();
        }
    }

    // Consumes the rest of the line, comment included, and its line feed if there is one.
    void skipLine()
    {
        while (!atEnd() && peek() != '\n') {
            advance();
        }
        if (!atEnd()) {
            advance();
        }
    }

    // A token runs to the next blank or line feed, so a '#' or ':' inside it is kept as part of
    // it; the view is empty when pos_ already sits on a separator.
    std::string_view readToken()
    {
        const std::size_t begin = pos_;
        while (!atEnd() && !isBlank(peek()) && peek() != '\n') {
            advance();
        }
        return source_.substr(begin, pos_ - begin);
    }

    // Reads one line: a time, a kind, then arguments up to the line end. A time earlier than the
    // previous command's only warns, since commands keep file order.
    ScriptCommand readCommand()
    {
        ScriptCommand command;
        const Position timeAt = position();
        command.line = timeAt.line;
        const std::string_view timeText = readToken();
        const std::optional<std::int32_t> time = parseDemoTimeText(timeText);
        if (!time) {
            fail(timeAt, "\"" + std::string(timeText) + "\" is not a time: use " + demoTimeForms);
        }
        command.time = *time;
        // previousTime_ is empty before the first command, so the first command never warns.
        if (previousTime_ && command.time < *previousTime_) {
            warn(timeAt, "time " + formatDemoTimeText(command.time) + " is earlier than the command before ("
                             + formatDemoTimeText(*previousTime_) + "); commands fire in file order");
        }
        previousTime_ = command.time;
        skipBlanks();
        const Position kindAt = position();
        if (atLineEnd()) {
            fail(kindAt, "a command kind must follow the time");
        }
        bool named = false;
        command.typeCode = readKind(kindAt, named);
        // Where each argument begins, and last where the line's arguments end.
        std::vector<Position> argumentsAt;
        while (true) {
            skipBlanks();
            argumentsAt.push_back(position());
            if (atLineEnd()) {
                break;
            }
            command.arguments.push_back(readArgument(argumentsAt.back()));
            // Catches text glued to an argument, such as "a"b, {...}x or a word followed by ':';
            // numbers and float bits never trip this because readToken already reads them up to a
            // separator.
            if (!atEnd() && !isBlank(peek()) && peek() != '\n') {
                fail(position(), "arguments are separated by white space");
            }
        }
        // Consumes any trailing comment and the line feed, so the next command starts on a new
        // line.
        skipLine();
        // A record written by its code is taken as it stands.
        if (named) {
            checkKind(command, kindAt, argumentsAt);
        }
        return command;
    }

    // Names match exactly and are case-sensitive. For code:N, N is a decimal with an optional '-'
    // and is kept as a signed byte: code:200 and code:-56 both give -56. code:2 gives 2 but leaves
    // named false, so the record skips checkKind.
    std::int32_t readKind(const Position& at, bool& named)
    {
        const std::string_view word = readToken();
        for (const KindName& kind : kindNames) {
            if (word == kind.name) {
                named = true;
                return kind.code;
            }
        }
        if (word.starts_with("code:")) {
            const std::string_view digits = word.substr(5);
            std::int32_t code = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
            if (error == std::errc() && end == digits.data() + digits.size() && code >= -128 && code <= 255) {
                return static_cast<std::int8_t>(static_cast<std::uint8_t>(code));
            }
            fail(at, "\"" + std::string(word) + "\": a record code is code:N with N from -128 to 255");
        }
        fail(at, "unknown command kind \"" + std::string(word)
                     + "\" (Animate, EnableChannel, EnableClear, SetTarget, EffectEvent, Script or code:N)");
    }

    // Any argument-form problem fails at the kind. For Animate, kindArgumentProblem has already
    // ensured at least five arguments with an integer fifth, so arguments[4] needs no size check.
    // A channel outside 0..7 only warns, while an effect problem fails at the position of the
    // argument it names.
    void checkKind(const ScriptCommand& command, const Position& at, const std::vector<Position>& argumentsAt)
    {
        const std::string problem = kindArgumentProblem(command.typeCode, command.arguments);
        if (!problem.empty()) {
            fail(at, problem);
        }
        if (command.typeCode != animateCode) {
            return;
        }
        if (command.arguments[4].intValue < 0 || command.arguments[4].intValue > 7) {
            warn(at, "Animate on channel " + std::to_string(command.arguments[4].intValue)
                         + " is inert: channels are 0..7");
        }
        if (const std::optional<EffectArgumentProblem> effect = effectArgumentProblem(command.arguments)) {
            fail(argumentsAt[effect->argument], effect->message);
        }
    }

    // The first character picks the form: a quote for quoted text, '{' for inline JSON, a letter
    // or '_' for a word or a prefixed form, and anything else for a number. Quoted text, inline
    // JSON, words and files all become text arguments.
    ScriptArgument readArgument(const Position& at)
    {
        const char first = peek();
        if (first == '"') {
            return textOf(readQuoted(), at);
        }
        if (first == '{') {
            return textOf(readInlineJson(at), at);
        }
        if (isWordStart(first)) {
            return readWordArgument(at);
        }
        return readNumber(at);
    }

    ScriptArgument textOf(std::string text, const Position& at) const
    {
        // Checked for every text argument, whatever its source, before it is stored.
        if (text.size() > maxTextArgumentLength) {
            fail(at, "a text argument holds at most " + std::to_string(maxTextArgumentLength) + " bytes, this one "
                         + std::to_string(text.size()));
        }
        ScriptArgument argument;
        argument.tag = ScriptArgumentTag::text;
        argument.text = std::move(text);
        return argument;
    }

    // Called with pos_ on the opening quote. Returns the unescaped bytes and leaves pos_ just past
    // the closing quote. A line feed or the end of the text before the closing quote fails at the
    // opening quote.
    std::string readQuoted()
    {
        const Position open = position();
        advance();
        std::string text;
        while (true) {
            if (atEnd() || peek() == '\n') {
                fail(open, "the quoted text is not closed on its line");
            }
            const char c = peek();
            if (c == '"') {
                advance();
                return text;
            }
            if (c != '\\') {
                text += c;
                advance();
                continue;
            }
            // After the backslash, peek gives the escaped character; at the end of the text it
            // gives '\0', which falls to the unknown-escape error.
            const Position escapeAt = position();
            advance();
            const char escaped = peek();
            switch (escaped) {
            case '\\': text += '\\'; break;
            case '"': text += '"'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            // pos_ is on the 'x', so the digits are the next two characters and both must be
            // hexadecimal; \x7 followed by a quote fails, while \x7F gives the single byte 0x7F.
            // The two advances pass the 'x' and the first digit, and the advance after the switch
            // passes the second.
            case 'x': {
                const std::string_view digits = source_.substr(pos_ + 1, 2);
                unsigned value = 0;
                const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
                if (digits.size() != 2 || error != std::errc() || end != digits.data() + 2) {
                    fail(escapeAt, "\\x takes two hexadecimal digits");
                }
                text += static_cast<char>(value);
                advance();
                advance();
                break;
            }
            default:
                fail(escapeAt, "unknown escape (\\\\ \\\" \\n \\r \\t \\xHH)");
            }
            advance();
        }
    }

    // An inline JSON value: from its opening brace to the matching closing one, strings
    // respected, possibly over several lines.
    std::string readInlineJson(const Position& at)
    {
        // Called with pos_ on the opening brace, so the first pass sets depth to 1. Brackets of
        // either kind count alike, so a mismatched closer still ends the scan and is left for the
        // JSON parser to reject. Inside a string, a backslash skips the next character, so an
        // escaped quote does not end the string.
        int depth = 0;
        bool inString = false;
        while (true) {
            if (atEnd()) {
                fail(at, "the inline JSON is not closed");
            }
            const char c = peek();
            advance();
            if (inString) {
                if (c == '\\' && !atEnd()) {
                    advance();
                } else if (c == '"') {
                    inString = false;
                }
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) {
                    break;
                }
            }
        }
        // The scanned text runs from the opening brace through its matching closer.
        const std::string_view text = source_.substr(at.offset, pos_ - at.offset);
        nlohmann::json value;
        try {
            value = parseJsonText(text);
        } catch (const JsonSyntaxError& error) {
            // The parser counts positions from the brace. On the JSON's first line the column is
            // shifted by where the brace stands: a brace in column 10 and an error in column 3
            // give column 12. Later lines begin at a line start, so their columns are kept. fail
            // reads only line and column, so the offset is 0.
            const std::size_t column = error.line == 1 ? at.column + error.column - 1 : error.column;
            fail(Position{0, at.line + error.line - 1, column}, std::string("inline JSON: ") + error.what());
        }
        try {
            // Converted with "$" as the starting path that a JsonPathError reports; the resulting
            // string becomes the text argument's bytes.
            return propertyValueFromJson(value, "$");
        } catch (const JsonPathError& error) {
            fail(at, "inline JSON " + error.path + ": " + error.what());
        }
    }

    // Reads letters, digits, '_', '.' and '-'. Only file, json and float directly followed by ':'
    // are prefixes; any other word, including these three without the colon, is its own text. A
    // word such as abc: stops at the colon and then fails in readCommand's separator check.
    ScriptArgument readWordArgument(const Position& at)
    {
        const std::size_t begin = pos_;
        while (!atEnd() && (isWordStart(peek()) || (peek() >= '0' && peek() <= '9') || peek() == '.' || peek() == '-')) {
            advance();
        }
        const std::string_view word = source_.substr(begin, pos_ - begin);
        if (peek() == ':' && (word == "file" || word == "json" || word == "float")) {
            advance();
            if (word == "float") {
                return readFloatBits(at);
            }
            if (peek() != '"') {
                fail(position(), std::string(word) + ": takes a quoted file name");
            }
            // The quoted path is taken relative to the timeline file's directory unless it is
            // absolute.
            const std::string path = resolve(readQuoted());
            if (word == "file") {
                try {
                    // file: gives the whole file's bytes unchanged; a read error is reported at
                    // the argument's position in the timeline.
                    return textOf(readWholeFile(path), at);
                } catch (const ToolError& error) {
                    fail(at, error.what());
                }
            }
            // json: parses the file and stores the converted bytes, as inline JSON would.
            return textOf(jsonFileText(path, at), at);
        }
        return textOf(std::string(word), at);
    }

    // Read errors point into the timeline, but JSON errors point into the JSON file itself, using
    // its path and the parser's line and column.
    std::string jsonFileText(const std::string& path, const Position& at)
    {
        std::string text;
        try {
            text = readWholeFile(path);
        } catch (const ToolError& error) {
            fail(at, error.what());
        }
        try {
            return propertyValueFromJson(parseJsonText(text), "$");
        } catch (const JsonSyntaxError& error) {
            throw ToolError(path + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": "
                            + error.what());
        } catch (const JsonPathError& error) {
            throw ToolError(path + ": " + error.path + ": " + error.what());
        }
    }

    // With fileName_ demo/main.tl and path a.json, the result is demo/a.json; an absolute path, or
    // a file name without a '/', leaves the path as it is.
    std::string resolve(const std::string& path) const
    {
        const std::size_t slash = fileName_.find_last_of('/');
        if (path.starts_with('/') || slash == std::string::npos) {
            return path;
        }
        return fileName_.substr(0, slash + 1) + path;
    }

    // The token after float: must be 0x or 0X followed by hexadecimal digits whose value fits 32
    // bits; a larger value makes from_chars report out of range. The bits are copied into the
    // float unchanged, so infinities and NaN payloads survive, which no decimal token can express.
    ScriptArgument readFloatBits(const Position& at)
    {
        const std::string_view token = readToken();
        std::uint32_t bits = 0;
        const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
        const auto [end, error]
            = std::from_chars(token.data() + (hex ? 2 : 0), token.data() + token.size(), bits, 16);
        if (!hex || error != std::errc() || end != token.data() + token.size()) {
            fail(at, "float: takes the float's bits as 0x followed by up to 8 hexadecimal digits");
        }
        ScriptArgument argument;
        argument.tag = ScriptArgumentTag::floatingPoint;
        std::memcpy(&argument.floatValue, &bits, sizeof bits);
        return argument;
    }

    // The sign is split off first and applied after parsing, so each form is checked on the
    // unsigned text. Hexadecimal takes any 32-bit pattern as two's complement, so 0xFFFFFFFF
    // stores -1, and a signed hexadecimal is refused. A token with '.', 'e' or 'E' is a float that
    // must start with a digit or '.', so .5 and 1e3 pass. Anything else is a signed 32-bit
    // decimal.
    ScriptArgument readNumber(const Position& at)
    {
        const std::string_view token = readToken();
        const std::string shown = "\"" + std::string(token) + "\"";
        const bool negative = token.starts_with('-');
        const std::string_view unsigned_ = token.starts_with('-') || token.starts_with('+') ? token.substr(1) : token;
        ScriptArgument argument;
        if (unsigned_.size() > 2 && unsigned_[0] == '0' && (unsigned_[1] == 'x' || unsigned_[1] == 'X')) {
            std::uint64_t value = 0;
            const auto [end, error] = std::from_chars(unsigned_.data() + 2, unsigned_.data() + unsigned_.size(), value, 16);
            if (error != std::errc() || end != unsigned_.data() + unsigned_.size() || value > 0xFFFFFFFFu || negative) {
                fail(at, shown + " is not a 32-bit hexadecimal integer");
            }
            argument.intValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
            return argument;
        }
        if (unsigned_.find_first_of(".eE") != std::string_view::npos) {
            float value = 0.0f;
            const auto [end, error] = std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), value);
            // The first-character check refuses a second sign and other starts that from_chars
            // alone would accept.
            if (error != std::errc() || end != unsigned_.data() + unsigned_.size() || unsigned_.empty()
                || !(unsigned_[0] == '.' || (unsigned_[0] >= '0' && unsigned_[0] <= '9'))) {
                fail(at, shown + (error == std::errc::result_out_of_range ? " does not fit a 4-byte float"
                                                                          : " is not a number"));
            }
            argument.tag = ScriptArgumentTag::floatingPoint;
            argument.floatValue = negative ? -value : value;
            return argument;
        }
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), value);
        // from_chars on a signed type accepts a leading '-', so a second sign, as in --5, is
        // refused here explicitly; a digit string too long for 64 bits fails with the same
        // message.
        if (error != std::errc() || end != unsigned_.data() + unsigned_.size() || unsigned_.empty()
            || unsigned_[0] == '-' || unsigned_[0] == '+') {
            fail(at, shown + " is not an argument (a number, \"text\", a word, file:\"...\", json:\"...\" or {...})");
        }
        value = negative ? -value : value;
        // Checked after the sign is applied: -2147483648 fits, 2147483648 does not.
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
            fail(at, shown + " does not fit a signed 32-bit integer");
        }
        argument.intValue = static_cast<std::int32_t>(value);
        return argument;
    }

    // A view of the caller's text, which must stay alive while reading.
    std::string_view source_;
    const std::string& fileName_;
    std::vector<std::string>& warnings_;
    std::size_t pos_ = 0;
    // line_ is 1-based; lineStart_ is the offset where the current line begins.
    std::size_t line_ = 1;
    std::size_t lineStart_ = 0;
    // The previous command's time, empty until the first command is read.
    std::optional<std::int32_t> previousTime_;
};

// True when every argument from index from onward has the tag, and also when none remain.
bool allOf(const std::vector<ScriptArgument>& arguments, std::size_t from, ScriptArgumentTag tag)
{
    for (std::size_t i = from; i < arguments.size(); ++i) {
        if (arguments[i].tag != tag) {
            return false;
        }
    }
    return true;
}

// Writes the word little-endian, low byte first: 0x11223344 becomes the bytes 44 33 22 11.
void appendWord(std::string& out, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>(word >> shift);
    }
}

} // namespace

// Returns an empty view for any code without a name; callers use this to tell named kinds from
// code:N.
std::string_view commandKindName(std::int32_t typeCode)
{
    for (const KindName& kind : kindNames) {
        if (kind.code == typeCode) {
            return kind.name;
        }
    }
    return {};
}

// An empty result means the arguments fit the kind. Apart from Animate, each named kind needs an
// exact count of the listed tags. Animate needs its five leading arguments and accepts any further
// ones, which the effect check handles. Codes without a name are not checked and give an empty
// result.
std::string kindArgumentProblem(std::int32_t typeCode, const std::vector<ScriptArgument>& arguments)
{
    using Tag = ScriptArgumentTag;
    switch (typeCode) {
    case 2:
        if (arguments.size() < 5 || arguments[0].tag != Tag::text || arguments[1].tag != Tag::integer
            || arguments[2].tag != Tag::integer || arguments[3].tag != Tag::integer || arguments[4].tag != Tag::integer) {
            return "Animate takes an effect name (text), start offset, duration, render target and channel "
                   "(integers), then the effect's parameters";
        }
        return {};
    case 3:
        return arguments.size() == 2 && allOf(arguments, 0, Tag::integer)
            ? std::string()
            : "EnableChannel takes a channel and an enable flag (two integers)";
    case 4:
        return arguments.size() == 2 && allOf(arguments, 0, Tag::integer)
            ? std::string()
            : "EnableClear takes a render target and an enable flag (two integers)";
    case 7:
        return arguments.size() == 2 && allOf(arguments, 0, Tag::integer)
            ? std::string()
            : "SetTarget takes a channel and a render target (two integers)";
    case 8:
        return arguments.size() == 3 && allOf(arguments, 0, Tag::integer)
            ? std::string()
            : "EffectEvent takes a channel and two values (three integers)";
    case 9:
        return arguments.size() == 1 && arguments[0].tag == Tag::text ? std::string()
                                                                      : "Script takes one text";
    default:
        return {};
    }
}

// Throws ToolError at the first error; warnings gathered before it stay in the list.
std::vector<ScriptCommand> compileScriptSource(std::string_view source, const std::string& fileName,
                                               std::vector<std::string>& warnings)
{
    return SourceReader(source, fileName, warnings).readAll();
}

// Each command becomes a record: the low byte of its type code, its time as a little-endian word,
// then its arguments. Integers and floats carry a tag byte and a word, while text carries only a
// two-byte length, high byte first, followed by its bytes. Each record is preceded by its own
// length as a word, so an EnableChannel with two integers makes a 15-byte record, 19 bytes with
// its length.
std::string encodeScript(const std::vector<ScriptCommand>& commands)
{
    std::string out;
    for (const ScriptCommand& command : commands) {
        std::string record;
        // A code read as code:200 is held as -56 and is written back here as the byte 200.
        record += static_cast<char>(static_cast<std::uint8_t>(command.typeCode));
        appendWord(record, static_cast<std::uint32_t>(command.time));
        for (const ScriptArgument& argument : command.arguments) {
            switch (argument.tag) {
            case ScriptArgumentTag::integer:
                record += static_cast<char>(intArgumentTag);
                appendWord(record, static_cast<std::uint32_t>(argument.intValue));
                break;
            case ScriptArgumentTag::floatingPoint: {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &argument.floatValue, sizeof bits);
                record += static_cast<char>(floatArgumentTag);
                appendWord(record, bits);
                break;
            }
            case ScriptArgumentTag::text:
                record += static_cast<char>(argument.text.size() >> 8);
                record += static_cast<char>(argument.text.size() & 0xFF);
                record += argument.text;
                break;
            }
        }
        appendWord(out, static_cast<std::uint32_t>(record.size()));
        out += record;
    }
    return out;
}
