#pragma once
// Reading the values of a scene description: every reader takes the JSON value and its path
// ("objects[3].position[1]") and throws JsonPathError naming that path when the value is not
// what the scene file can hold. Writing goes the other way: floats as the shortest decimal
// that reads back as the same float, so a dump builds back to the same bytes.
#include "platform/d3dx8/math.h"
#include "props_json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

using nlohmann::json;
using nlohmann::ordered_json;

[[noreturn]] void failAt(const std::string& path, const std::string& message);

// "objects" under "" is "objects"; "parent" under "objects[3]" is "objects[3].parent".
std::string memberPath(const std::string& path, const std::string& name);
std::string indexPath(const std::string& path, std::size_t index);

// An object whose members all appear in `allowed` (a typing error names the member).
void requireMembers(const json& value, const std::string& path, const std::vector<std::string>& allowed);
// The member `name` of an object, or null when it is absent.
const json& memberOf(const json& object, const char* name);

// A finite number that fits a float; also "nan", "inf" and "-inf", which dumps write for
// values JSON numbers cannot hold.
float floatAt(const json& value, const std::string& path);
// An integer in lo..hi.
std::int64_t integerAt(const json& value, const std::string& path, std::int64_t lo, std::int64_t hi);
bool boolAt(const json& value, const std::string& path);
// Text of at most 255 bytes (a scene-file string has a one-byte length).
std::string shortTextAt(const json& value, const std::string& path);
// [x, y, z].
D3DXVECTOR3 vectorAt(const json& value, const std::string& path);
// Milliseconds, or a demo time text (demo_time_text.h).
std::int32_t timeAt(const json& value, const std::string& path);
// "bezier", "hold", "linear", "hermite" or 0..255.
std::uint8_t curveAt(const json& value, const std::string& path);

ordered_json floatJson(float value);
ordered_json vectorJson(const D3DXVECTOR3& v);
ordered_json curveJson(std::uint8_t curve);
