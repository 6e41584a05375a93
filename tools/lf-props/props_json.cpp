/*
 * Converts between JSON descriptions and PropertySet text in both directions. propertyTextFromJson
 * walks a record's members, and propertyValueFromJson chooses each value's encoding from its JSON
 * type or from a one-member "$" object. Numbers, colours and bytes become hexadecimal through
 * PropertySet's own writer, and bad input throws JsonPathError naming a path such as $.a["0"].
 * jsonFromPropertyText goes the other way: jsonFromPropertyValue tries a nested record, a
 * controller, hexadecimal bytes, plain text and finally "$textbytes". formatDescriptionJson prints
 * the result with short values kept on one line, and parseJsonText turns library parse errors into
 * line and column.
 */
#include "props_json.h"

#include "data/property_set.h"
#include "demo_time_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& message)
{
    throw JsonPathError(path, message);
}

// Byte values in the PropertySet writer's own hexadecimal form.
std::string hexOf(const void* data, std::size_t n)
{
    // Using PropertySet's own setBytes and get makes the text match exactly what the player's
    // writer stores. That byte-for-byte match is what the round trip of dump and build depends on.
    PropertySet set;
    set.setBytes("bytes", data, n);
    return set.get("bytes");
}

// Byte values as the writer emits them: upper-case hexadecimal digits, two per byte.
bool isHexBytes(std::string_view text)
{
    // Empty text is not treated as bytes, so an empty value is dumped as "" rather than as an
    // empty "$hex".
    if (text.empty() || text.size() % 2 != 0) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string memberPath(const std::string& path, const std::string& name)
{
    return jsonPathMember(path, name);
}

std::string indexPath(const std::string& path, std::size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

std::int32_t int32Of(const json& value, const std::string& path)
{
    // true and false become 1 and 0. JSON booleans reach this point from both plain values and
    // "$int".
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Unsigned values up to 0xFFFFFFFF are accepted and keep their bit pattern, so 4294967295
        // is stored as the bytes of -1.
        if (number > 0xFFFFFFFFu) {
            fail(path, "integer " + value.dump() + " does not fit 4 bytes");
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        // Only the lower bound is checked here. A non-negative number parsed from JSON text is
        // unsigned in nlohmann::json and takes the branch above.
        if (number < std::numeric_limits<std::int32_t>::min()) {
            fail(path, "integer " + value.dump() + " does not fit 4 bytes");
        }
        return static_cast<std::int32_t>(number);
    }
    fail(path, "expected an integer, found " + std::string(value.type_name()));
}

float floatOf(const json& value, const std::string& path)
{
    if (!value.is_number()) {
        fail(path, "expected a number, found " + std::string(value.type_name()));
    }
    const double number = value.get<double>();
    // Integers are accepted as floats as well. A value beyond float's largest finite value is
    // rejected instead of becoming infinity in the cast.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        fail(path, "number " + value.dump() + " does not fit a 4-byte float");
    }
    return static_cast<float>(number);
}

std::string intText(std::int32_t value)
{
    return hexOf(&value, sizeof value);
}

std::string floatText(float value)
{
    return hexOf(&value, sizeof value);
}

std::int32_t timeOf(const json& value, const std::string& path)
{
    if (value.is_string()) {
        if (const std::optional<std::int32_t> time = parseDemoTimeText(value.get<std::string>())) {
            return *time;
        }
        fail(path, std::string("a time is ") + demoTimeForms + ", not \"" + value.get<std::string>() + "\"");
    }
    if (!value.is_number_integer()) {
        fail(path, std::string("a time is ") + demoTimeForms);
    }
    // A huge unsigned value is capped at 2^40 before the signed cast, so it cannot wrap into a
    // negative number and slip past the range check below.
    const std::int64_t number = value.is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), 1ull << 40))
                                                           : value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
        fail(path, "time " + value.dump() + " does not fit 32 bits");
    }
    return static_cast<std::int32_t>(number);
}

// A curve's code is its index here: bezier 0, hold 1, linear 2, hermite 3. Both curveOf and
// controllerJson depend on this order.
constexpr const char* curveNames[] = {"bezier", "hold", "linear", "hermite"};

std::uint8_t curveOf(const json& value, const std::string& path)
{
    if (value.is_string()) {
        for (std::uint8_t code = 0; code < 4; ++code) {
            if (value.get<std::string>() == curveNames[code]) {
                return code;
            }
        }
        fail(path, "unknown curve \"" + value.get<std::string>() + "\" (bezier, hold, linear, hermite or 0..255)");
    }
    // A number given outside 0..255 falls through to the failure rather than being truncated into
    // a byte.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 255) {
        return static_cast<std::uint8_t>(value.get<std::int64_t>());
    }
    fail(path, "a curve is bezier, hold, linear, hermite or a number 0..255");
}

// Each key becomes the child record "0", "1", ... holding time (4-byte integer), type (1 byte) and
// value, value1 and value2 (4-byte floats). The whole controller is written as one nested
// Controller1D record's text.
std::string controllerText(const json& keys, const std::string& path)
{
    if (!keys.is_array() || keys.empty()) {
        fail(path, "a controller is an array of at least one key");
    }
    PropertySet record;
    record.set("Type", "Controller1D");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const json& key = keys[i];
        const std::string keyPath = indexPath(path, i);
        if (!key.is_array() || (key.size() != 2 && key.size() != 3 && key.size() != 5)) {
            fail(keyPath, "a key is [time, value], [time, value, curve] or [time, value, curve, value1, value2]");
        }
        const std::int32_t time = timeOf(key[0], indexPath(keyPath, 0));
        const float value = floatOf(key[1], indexPath(keyPath, 1));
        // A two-element key gets curve 2, which is linear, and zeros for value1 and value2.
        // controllerJson omits exactly these defaults when dumping.
        const std::uint8_t curve = key.size() >= 3 ? curveOf(key[2], indexPath(keyPath, 2)) : 2;
        const float value1 = key.size() == 5 ? floatOf(key[3], indexPath(keyPath, 3)) : 0.0f;
        const float value2 = key.size() == 5 ? floatOf(key[4], indexPath(keyPath, 4)) : 0.0f;
        PropertySet fields;
        fields.set("time", intText(time));
        fields.set("type", hexOf(&curve, 1));
        fields.set("value", floatText(value));
        fields.set("value1", floatText(value1));
        fields.set("value2", floatText(value2));
        record.set(std::to_string(i), fields.write());
    }
    return record.write();
}

std::string colourText(const json& value, const std::string& path)
{
    if (value.is_number_integer()) {
        // An integer colour is stored as the raw 4-byte word, with no alpha added.
        return intText(int32Of(value, path));
    }
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    const std::string_view digits = !text.empty() && text[0] == '#' ? std::string_view(text).substr(1) : text;
    std::uint32_t word = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), word, 16);
    // For a non-string value `text` is empty, so from_chars has parsed nothing. The is_string test
    // here is what rejects such a value.
    if (!value.is_string() || (digits.size() != 6 && digits.size() != 8) || error != std::errc()
        || end != digits.data() + digits.size()) {
        fail(path, "a colour is \"#RRGGBB\" or \"#AARRGGBB\"");
    }
    if (digits.size() == 6) {
        // Six digits get alpha FF, so "#FF8000" gives 0xFFFF8000. Eight digits are taken as they
        // are, alpha first.
        word |= 0xFF000000u;
    }
    return hexOf(&word, sizeof word);
}

std::string bytesFromHex(const json& value, const std::string& path)
{
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    // Checking the digits in pairs lets the error quote the first bad byte. isxdigit also accepts
    // lower-case digits.
    if (!value.is_string() || text.size() % 2 != 0) {
        fail(path, "expected an even number of hexadecimal digits");
    }
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
            fail(path, "\"" + text.substr(i, 2) + "\" is not a hexadecimal byte");
        }
    }
    // Decoded by the same reader the player's loaders use.
    PropertySet set;
    set.set("bytes", text);
    std::string bytes(text.size() / 2, '\0');
    // Exactly half as many bytes as digits are requested, so every pair, and nothing more, is
    // decoded.
    set.getBytes("bytes", bytes.data(), bytes.size());
    return bytes;
}

std::string checkedText(const std::string& text, const std::string& path)
{
    if (text.find('\0') != std::string::npos) {
        fail(path, "a value cannot hold a zero byte");
    }
    if (!text.empty() && isSpace(text[0])) {
        fail(path, "a value that begins with white space does not survive the PropertySet format");
    }
    return text;
}

std::string typedValueText(const std::string& type, const json& value, const std::string& path)
{
    if (type == "$int") {
        return intText(int32Of(value, path));
    }
    if (type == "$float") {
        return floatText(floatOf(value, path));
    }
    if (type == "$byte") {
        const std::int32_t number = int32Of(value, path);
        // A boolean is rejected even though int32Of turns true into 1, so {"$byte": true} is an
        // error.
        if (number < 0 || number > 255 || value.is_boolean()) {
            fail(path, "a byte is an integer 0..255");
        }
        const auto byte = static_cast<std::uint8_t>(number);
        return hexOf(&byte, 1);
    }
    if (type == "$colour") {
        return colourText(value, path);
    }
    if (type == "$hex") {
        const std::string bytes = bytesFromHex(value, path);
        // The bytes are decoded and then encoded again, so digits given in lower case come out in
        // the writer's own form.
        return hexOf(bytes.data(), bytes.size());
    }
    if (type == "$textbytes") {
        // The decoded bytes become the text value itself. They still pass checkedText, so a zero
        // byte or leading white space is refused here as it is for a plain string.
        return checkedText(bytesFromHex(value, path), path);
    }
    if (type == "$controller") {
        return controllerText(value, path);
    }
    fail(path, "unknown typed value \"" + type
                   + "\" ($int, $float, $byte, $colour, $hex, $textbytes, $controller)");
}

// The shortest decimal that reads back as the same float, as a JSON number.
json floatJson(float value)
{
    char text[64];
    // to_chars gives the shortest decimal that reads back as the same float, and one byte is left
    // for the terminator. Going through that text makes 0.1f dump as 0.1 and not as
    // 0.10000000149011612, its exact double value.
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return json(std::strtod(text, nullptr));
}

// A controller record exactly as the "$controller" form writes it, or none.
std::optional<json> controllerJson(std::string_view text)
{
    const PropertySet record(text);
    if (record.get("Type") != "Controller1D") {
        return std::nullopt;
    }
    json keys = json::array();
    // Children are read from "0" upward and stop at the first one missing, the same way loaders
    // stop at the first missing index.
    for (int i = 0; !record.child(i).empty(); ++i) {
        const PropertySet fields(record.child(i));
        std::int32_t time = 0;
        std::uint8_t curve = 0;
        float value = 0.0f;
        float value1 = 0.0f;
        float value2 = 0.0f;
        fields.getBytes("time", &time, sizeof time);
        fields.getBytes("type", &curve, sizeof curve);
        fields.getBytes("value", &value, sizeof value);
        fields.getBytes("value1", &value1, sizeof value1);
        fields.getBytes("value2", &value2, sizeof value2);
        // JSON cannot hold NaN or infinity, so such a controller is left to be dumped as an
        // ordinary nested record.
        if (!std::isfinite(value) || !std::isfinite(value1) || !std::isfinite(value2)) {
            return std::nullopt;
        }
        json key = json::array({time, floatJson(value)});
        // The curve is omitted only when it is linear and both extra values are zero. Any nonzero
        // extra value gives the five-element form. A key at 500 ms with value 1.5, curve 2 and
        // zeros dumps as [500, 1.5].
        const bool plainCurve = value1 == 0.0f && value2 == 0.0f;
        if (!plainCurve || curve != 2) {
            // Curves 4..255 have no name and are shown as numbers, which curveOf accepts back.
            key.push_back(curve < 4 ? json(curveNames[curve]) : json(curve));
        }
        if (!plainCurve) {
            key.push_back(floatJson(value1));
            key.push_back(floatJson(value2));
        }
        keys.push_back(std::move(key));
    }
    if (keys.empty()) {
        return std::nullopt;
    }
    // Only a record that this form writes back byte for byte is shown this way.
    try {
        // The keys are rebuilt with controllerText and compared with the original text. Any
        // difference, such as extra fields or another field form, keeps the record in plain record
        // form. A JsonPathError from rebuilding does the same.
        if (controllerText(keys, "$") != text) {
            return std::nullopt;
        }
    } catch (const JsonPathError&) {
        return std::nullopt;
    }
    return json{{"$controller", std::move(keys)}};
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII bytes pass at once. A lead byte's high bits give the sequence length, and its low
        // bits start the code point.
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off at the end of the text is invalid.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = point << 6 | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // This rejects overlong forms, surrogates and values above U+10FFFF. C0 80 decodes to 0,
        // which is below 0x80 for a 2-byte form, so it is rejected.
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool isFlat(const json& value)
{
    if (value.is_array()) {
        for (const json& element : value) {
            // Nested arrays may appear if they are flat themselves, but any object makes the array
            // span lines. A controller's key list [[0, 1], [500, 2]] is flat.
            if (element.is_structured() && !(element.is_array() && isFlat(element))) {
                return false;
            }
        }
        return true;
    }
    return !value.is_object();
}

// A typed value whose member is plain or flat, or an empty object.
bool staysOnOneLine(const json& value)
{
    // Scalars, empty objects and arrays, flat arrays, and typed values such as {"$controller":
    // [[0, 1]]} are printed on one line. Any other record is spread over lines.
    if (!value.is_structured() || value.empty()) {
        return true;
    }
    if (value.is_array()) {
        return isFlat(value);
    }
    return value.size() == 1 && value.begin().key().starts_with('$') && isFlat(value.begin().value());
}

// Compact, with a space after every ':' and ','.
void formatOneLine(std::string& out, const json& value)
{
    if (!value.is_structured()) {
        // The replace handler writes invalid UTF-8 as U+FFFD instead of throwing. Keys can hold
        // such bytes, since only values are checked for UTF-8.
        out += value.dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    const bool object = value.is_object();
    out += object ? "{" : "[";
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) {
            out += ", ";
        }
        if (object) {
            out += json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace) + ": ";
        }
        formatOneLine(out, *it);
    }
    out += object ? "}" : "]";
}

void formatJson(std::string& out, const json& value, int indent)
{
    if (staysOnOneLine(value)) {
        formatOneLine(out, value);
        return;
    }
    const bool object = value.is_object();
    out += object ? "{\n" : "[\n";
    // Members are indented two spaces deeper than their braces.
    const std::string inner(indent + 2, ' ');
    std::size_t left = value.size();
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += inner;
        if (object) {
            out += json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace) + ": ";
        }
        formatJson(out, *it, indent + 2);
        // The comma goes after every member except the last, counted down by `left`.
        out += --left > 0 ? ",\n" : "\n";
    }
    out += std::string(indent, ' ') + (object ? "}" : "]");
}

} // namespace

std::string formatDescriptionJson(const json& value)
{
    std::string out;
    formatJson(out, value, 0);
    return out + "\n";
}

std::string jsonPathMember(const std::string& path, const std::string& name)
{
    // Identifier-like names use dot form, such as $.filename. Names that start with a digit, are
    // empty or hold any other character use quoted brackets, such as $["0"] or $["$colour"].
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        plain = plain && word;
    }
    return plain ? path + "." + name : path + "[" + json(name).dump(-1, ' ', false, json::error_handler_t::replace) + "]";
}

namespace {

// Line and column (from 1) of the character at offset `at`.
JsonSyntaxError syntaxErrorAt(std::string_view text, std::size_t at, const std::string& message)
{
    std::size_t line = 1;
    std::size_t lineStart = 0;
    // Offsets count bytes, so the column is a byte column, counted from 1 like the line.
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return JsonSyntaxError(line, at - lineStart + 1, message);
}

} // namespace

json parseJsonText(std::string_view text)
{
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& error) {
        // The error lies at the last character read (error.byte counts from 1).
        const std::size_t at = std::min<std::size_t>(error.byte == 0 ? 0 : error.byte - 1, text.size());
        std::string message = error.what();
        // Everything up to "column N: " is dropped, since the line and column are worked out again
        // from the offset.
        const std::size_t column = message.find("column ");
        const std::size_t colon = column == std::string::npos ? std::string::npos : message.find(": ", column);
        if (colon != std::string::npos) {
            message = message.substr(colon + 2);
        }
        throw syntaxErrorAt(text, at, message);
    } catch (const json::out_of_range& error) {
        // A number beyond the range of a double: the message quotes the number, which places it.
        std::string message = error.what();
        const std::size_t bracket = message.find("] ");
        if (bracket != std::string::npos) {
            message = message.substr(bracket + 2);
        }
        const std::size_t open = message.find('\'');
        const std::size_t close = message.rfind('\'');
        // The quoted number is looked up at its first occurrence in the text. If there is no
        // quote, or the number is not found, the error points at offset 0.
        const std::size_t found = open < close ? text.find(message.substr(open + 1, close - open - 1)) : 0;
        throw syntaxErrorAt(text, found == std::string_view::npos ? 0 : found, message);
    }
}

std::string propertyValueFromJson(const json& value, const std::string& path)
{
    // Strings are checked first, then floats (a point or exponent in the JSON), then integers and
    // booleans, then objects. So 1.0 is written as a float and 1 as an integer.
    if (value.is_string()) {
        return checkedText(value.get<std::string>(), path);
    }
    if (value.is_number_float()) {
        return floatText(floatOf(value, path));
    }
    if (value.is_number() || value.is_boolean()) {
        return intText(int32Of(value, path));
    }
    if (value.is_object()) {
        // Only an object with exactly one member whose name starts with '$' is a typed value. Any
        // other object is a nested record, written as text and stored as its parent key's value.
        if (value.size() == 1 && value.begin().key().starts_with('$')) {
            return typedValueText(value.begin().key(), value.begin().value(),
                                  memberPath(path, value.begin().key()));
        }
        return propertyTextFromJson(value, path);
    }
    if (value.is_array()) {
        fail(path, "arrays only appear inside \"$controller\"; child records are keys \"0\", \"1\", ...");
    }
    fail(path, "null is not a value");
}

// Classifies a value with the same precedence as propertyValueFromJson, without encoding it. An
// array, null, or an unknown "$" name gives the default form.
JsonValueForm jsonValueForm(const json& value)
{
    if (value.is_string()) {
        return {JsonValueKind::Text};
    }
    if (value.is_number_float()) {
        return {JsonValueKind::Float};
    }
    if (value.is_number() || value.is_boolean()) {
        return {JsonValueKind::Integer};
    }
    if (!value.is_object()) {
        return {};
    }
    if (value.size() != 1 || !value.begin().key().starts_with('$')) {
        return {JsonValueKind::Record};
    }
    const std::string& type = value.begin().key();
    const json& member = value.begin().value();
    if (type == "$hex") {
        // The byte count is half the digits, rounded down. A non-string member counts 0 bytes, and
        // building the value reports that error.
        return {JsonValueKind::HexBytes, member.is_string() ? member.get<std::string>().size() / 2 : 0};
    }
    static const std::pair<const char*, JsonValueKind> kinds[] = {
        {"$int", JsonValueKind::Integer},   {"$float", JsonValueKind::Float},
        {"$byte", JsonValueKind::Byte},     {"$colour", JsonValueKind::Colour},
        {"$textbytes", JsonValueKind::Text}, {"$controller", JsonValueKind::Controller},
    };
    for (const auto& [name, kind] : kinds) {
        if (type == name) {
            return {kind};
        }
    }
    return {};
}

std::string propertyTextFromJson(const json& record, const std::string& path)
{
    if (!record.is_object()) {
        fail(path, "a record is a JSON object, found " + std::string(record.type_name()));
    }
    PropertySet set;
    for (const auto& [key, value] : record.items()) {
        const std::string valuePath = memberPath(path, key);
        // A '$' key cannot sit among other keys. An object holding such a key with no other member
        // would have been taken as a typed value before reaching this point.
        if (key.starts_with('$')) {
            fail(valuePath, "a typed value (\"" + key + "\") is an object of exactly one member");
        }
        if (key.find('\0') != std::string::npos || (!key.empty() && isSpace(key[0]))) {
            fail(valuePath, "a key can neither hold a zero byte nor begin with white space");
        }
        // Nested objects recurse through propertyValueFromJson, so a child record is stored as the
        // text of its parent's key.
        set.set(key, propertyValueFromJson(value, valuePath));
    }
    return set.write();
}

std::string propertyTextFromJson(const json& record)
{
    return propertyTextFromJson(record, "$");
}

bool isRecordText(std::string_view value)
{
    // Text counts as a record only when PropertySet reads it and writes it back byte for byte.
    // Empty text never counts, so an empty value is not dumped as an empty record.
    return !value.empty() && PropertySet(value).write() == value;
}

json jsonFromPropertyValue(std::string_view value)
{
    if (isRecordText(value)) {
        // A record that is a controller in "$controller" form is shown that way. Any other record
        // is shown as a nested object.
        if (std::optional<json> controller = controllerJson(value)) {
            return *controller;
        }
        return jsonFromPropertyText(value);
    }
    // Hexadecimal-looking text is dumped as "$hex". Building it decodes and encodes it again,
    // which gives back the same text, so the round trip holds.
    if (isHexBytes(value)) {
        return json{{"$hex", std::string(value)}};
    }
    // Text that is not valid UTF-8, or that begins with white space, cannot be written back from a
    // plain string. Such text is given by its bytes instead.
    if (isValidUtf8(value) && (value.empty() || !isSpace(value[0]))) {
        return json(std::string(value));
    }
    return json{{"$textbytes", hexOf(value.data(), value.size())}};
}

json jsonFromPropertyText(std::string_view text)
{
    const PropertySet set(text);
    std::vector<std::string> keys;
    // The members appear in the order set.keys lists them.
    set.keys(keys);
    json record = json::object();
    for (const std::string& key : keys) {
        record[key] = jsonFromPropertyValue(set.get(key));
    }
    return record;
}
