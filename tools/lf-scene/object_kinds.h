#pragma once
// The object types of a scene description: their names, the scene file's type codes, and the
// members and tracks each one takes.
#include "scene/files/object_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct ObjectKind {
    const char* name;
    std::uint8_t code;
    std::vector<std::string> members; // besides the members every object takes
    std::vector<std::string> tracks; // empty: the object has no transform block
};

// The kind of a type name, or none.
const ObjectKind* objectKindNamed(const std::string& name);
// The kind of a scene file's type code, or none (1 and codes past 11).
const ObjectKind* objectKindOf(std::uint8_t code);
