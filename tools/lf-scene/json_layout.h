#pragma once
// JSON text for people: a value goes on one line when it fits the width and nests objects at
// most two deep; otherwise objects put one member per line, arrays of arrays one element
// per line, and long arrays of numbers wrap.
#include <nlohmann/json.hpp>

#include <string>

std::string layoutJson(const nlohmann::ordered_json& value);
