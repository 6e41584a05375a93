/*
 * Validating readers for scene-description JSON, plus writers for floats, vectors and curves. Each
 * reader takes a value and its path and throws through failAt. memberPath and indexPath build the
 * paths that the readers report, and requireMembers rejects unknown keys. memberOf returns a
 * shared null for an absent member, so callers can hand it straight to a reader and get that
 * reader's type error. floatJson and curveJson invert floatAt and curveAt, writing non-finite
 * floats as the strings floatAt accepts.
 */
#include "json_values.h"

#include "demo_time_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

void failAt(const std::string& path, const std::string& message)
{
    throw JsonPathError(path, message);
}

std::string memberPath(const std::string& path, const std::string& name)
{
    // An empty path is the document root, so top-level members carry no leading dot.
    return path.empty() ? name : path + "." + name;
}

std::string indexPath(const std::string& path, std::size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

void requireMembers(const json& value, const std::string& path, const std::vector<std::string>& allowed)
{
    if (!value.is_object()) {
        failAt(path, "expected an object, found " + std::string(value.type_name()));
    }
    for (const auto& member : value.items()) {
        bool known = false;
        for (const std::string& name : allowed) {
            // Each member is compared against the whole list. A key not in it fails with that
            // member's path and lists the allowed names in the order given.
            known = known || member.key() == name;
        }
        if (!known) {
            std::string names;
            for (const std::string& name : allowed) {
                names += (names.empty() ? "" : ", ") + name;
            }
            failAt(memberPath(path, member.key()), "unknown member (expected one of: " + names + ")");
        }
    }
}

const json& memberOf(const json& object, const char* name)
{
    // A static null lets the returned reference stay valid after the call when the member is
    // missing.
    static const json absent;
    const auto it = object.find(name);
    return it == object.end() ? absent : *it;
}

float floatAt(const json& value, const std::string& path)
{
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text == "nan") {
            return std::numeric_limits<float>::quiet_NaN();
        }
        if (text == "inf" || text == "-inf") {
            return text == "inf" ? std::numeric_limits<float>::infinity()
                                 : -std::numeric_limits<float>::infinity();
        }
    }
    // Strings other than "nan", "inf" and "-inf" fall through to here and fail as strings.
    if (!value.is_number()) {
        failAt(path, "expected a number, found " + std::string(value.type_name()));
    }
    const double number = value.get<double>();
    // Numbers beyond the float range fail instead of becoming infinity: 1e39 exceeds the float
    // maximum of about 3.4e38.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        failAt(path, "number " + value.dump() + " does not fit a 4-byte float");
    }
    return static_cast<float>(number);
}

std::int64_t integerAt(const json& value, const std::string& path, std::int64_t lo, std::int64_t hi)
{
    const std::string range = "an integer " + std::to_string(lo) + ".." + std::to_string(hi);
    // A number written with a fraction, such as 3.0, is not an integer here and fails.
    if (!value.is_number_integer()) {
        failAt(path, "expected " + range + ", found " + std::string(value.type_name()));
    }
    // An unsigned value above the int64 maximum is read as that maximum, so any hi below it
    // reports the value out of range instead of converting it to a wrapped negative.
    const bool tooBig = value.is_number_unsigned()
        && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::int64_t number = tooBig ? std::numeric_limits<std::int64_t>::max() : value.get<std::int64_t>();
    if (number < lo || number > hi) {
        failAt(path, value.dump() + " is out of range (expected " + range + ")");
    }
    return number;
}

bool boolAt(const json& value, const std::string& path)
{
    if (!value.is_boolean()) {
        failAt(path, "expected true or false, found " + std::string(value.type_name()));
    }
    return value.get<bool>();
}

std::string shortTextAt(const json& value, const std::string& path)
{
    if (!value.is_string()) {
        failAt(path, "expected a text, found " + std::string(value.type_name()));
    }
    std::string text = value.get<std::string>();
    // The limit counts bytes, so multi-byte UTF-8 text reaches it in fewer characters.
    if (text.size() > 255) {
        failAt(path, "text of " + std::to_string(text.size()) + " bytes; a scene file holds at most 255");
    }
    return text;
}

D3DXVECTOR3 vectorAt(const json& value, const std::string& path)
{
    if (!value.is_array() || value.size() != 3) {
        failAt(path, "expected [x, y, z]");
    }
    return D3DXVECTOR3(floatAt(value[0], indexPath(path, 0)), floatAt(value[1], indexPath(path, 1)),
        floatAt(value[2], indexPath(path, 2)));
}

std::int32_t timeAt(const json& value, const std::string& path)
{
    if (value.is_string()) {
        if (const std::optional<std::int32_t> time = parseDemoTimeText(value.get<std::string>())) {
            return *time;
        }
        failAt(path, std::string("a time is ") + demoTimeForms + ", not \"" + value.get<std::string>() + "\"");
    }
    // A time that is not text must be an integer within the int32 range.
    return static_cast<std::int32_t>(integerAt(
        value, path, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

namespace {

constexpr const char* curveNames[] = { "bezier", "hold", "linear", "hermite" };

} // namespace

std::uint8_t curveAt(const json& value, const std::string& path)
{
    if (value.is_string()) {
        // A name's code is its position in curveNames: "hold" is 1 and "hermite" is 3.
        for (std::uint8_t code = 0; code < 4; ++code) {
            if (value.get<std::string>() == curveNames[code]) {
                return code;
            }
        }
        failAt(path,
            "unknown curve \"" + value.get<std::string>() + "\" (bezier, hold, linear, hermite or 0..255)");
    }
    return static_cast<std::uint8_t>(integerAt(value, path, 0, 255));
}

ordered_json floatJson(float value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[64];
    // to_chars with no format writes the shortest text that reads back as the same float, leaving
    // one byte for the terminator. Reading that text as a double makes 0.1f dump as 0.1 instead of
    // 0.10000000149011612.
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return ordered_json(std::strtod(text, nullptr));
}

ordered_json vectorJson(const D3DXVECTOR3& v)
{
    return ordered_json::array({ floatJson(v.x), floatJson(v.y), floatJson(v.z) });
}

ordered_json curveJson(std::uint8_t curve)
{
    // Codes 0..3 get their names back and other codes stay numbers: 2 gives "linear", and 7 gives
    // 7.
    return curve < 4 ? ordered_json(curveNames[curve]) : ordered_json(curve);
}
