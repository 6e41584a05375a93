#pragma once
// Readable JSON descriptions to and from PropertySet text, shared by lf-props (whole
// description files) and lf-script (PropertySet arguments of timeline commands).
//
// JSON form of a record: an object whose members are its keys. A member's value is
//   "text"                      a text value, stored as it stands
//   12, -3                      a 4-byte signed integer (also true = 1, false = 0)
//   1.5, 2e3                    a 4-byte float (a number written with a point or exponent)
//   {"$int": 7}                 a 4-byte integer; {"$float": 1} a 4-byte float
//   {"$byte": 3}                a 1-byte value, 0..255
//   {"$colour": "#AARRGGBB"}    a 4-byte ARGB word; "#RRGGBB" means alpha FF
//   {"$hex": "0000803F"}        byte values given as their hexadecimal text
//   {"$textbytes": "41FF"}      a text value given by its bytes (for bytes JSON text cannot hold)
//   {"$controller": [keys]}     a nested "Controller1D" record; each key is
//                               [time, value] or [time, value, curve] or
//                               [time, value, curve, value1, value2], with time a demo
//                               time (demo_time_text.h), curve "bezier", "hold", "linear" (the default),
//                               "hermite" or a number 0..255
//   {...} any other object      a nested record (child records are keys "0", "1", ...)
#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// A description that cannot be turned into PropertySet text, at a JSON path such as
// $.materials.wood.ps_ctrl1["$controller"][2].
class JsonPathError : public std::runtime_error {
public:
    JsonPathError(std::string path, const std::string& message)
        : std::runtime_error(message)
        , path(std::move(path))
    {
    }
    std::string path;
};

// A JSON text that does not parse; line and column count from 1.
class JsonSyntaxError : public std::runtime_error {
public:
    JsonSyntaxError(std::size_t line, std::size_t column, const std::string& message)
        : std::runtime_error(message)
        , line(line)
        , column(column)
    {
    }
    std::size_t line;
    std::size_t column;
};

// Parses JSON text; comments are not allowed. Throws JsonSyntaxError.
nlohmann::json parseJsonText(std::string_view text);

// The PropertySet text of a JSON record (an object). Throws JsonPathError.
std::string propertyTextFromJson(const nlohmann::json& record);
std::string propertyTextFromJson(const nlohmann::json& record, const std::string& path);
// The stored value text of one JSON value of the forms above; `path` names it in errors.
std::string propertyValueFromJson(const nlohmann::json& value, const std::string& path);

// Which of the forms above a JSON value takes, as propertyValueFromJson reads it; for "$hex"
// also how many bytes it gives. A value the builder rejects is Other.
enum class JsonValueKind { Text, Integer, Float, Byte, Colour, HexBytes, Controller, Record, Other };
struct JsonValueForm {
    JsonValueKind kind = JsonValueKind::Other;
    std::size_t byteCount = 0;
};
JsonValueForm jsonValueForm(const nlohmann::json& value);

// The JSON form of a PropertySet text: nested records in the writer's own form become objects
// (Controller1D records "$controller" keys), hexadecimal byte values "$hex", other values text.
nlohmann::json jsonFromPropertyText(std::string_view text);
// The JSON form of one stored value, as jsonFromPropertyText shows it.
nlohmann::json jsonFromPropertyValue(std::string_view value);

// JSON text for people: two-space indentation, with typed values ({"$hex": ...}) and arrays
// of plain values or of such arrays (controller keys) kept on one line. Bytes that are not
// UTF-8 (possible only in keys) are shown as U+FFFD.
std::string formatDescriptionJson(const nlohmann::json& value);

// True for a non-empty value that is a PropertySet text exactly as the writer emits it.
bool isRecordText(std::string_view value);

// A member name as it appears in a JSON path: .name, or ["name"] when it is not a plain word.
std::string jsonPathMember(const std::string& path, const std::string& name);
