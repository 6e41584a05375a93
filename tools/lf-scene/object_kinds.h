#pragma once
// The object types of a scene description: their names, the scene file's type codes, and the
// members and tracks each one takes.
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

enum ObjectCode : std::uint8_t {
    NodeCode = 0,
    MeshCode = 2,
    SkinnedMeshCode = 3,
    SpriteCode = 4,
    CameraCode = 5,
    PointLightCode = 6,
    MappedLightCode = 7,
    SpotLightCode = 8,
    DirectionalLightCode = 9,
    ForceCode = 10,
    ParticleSystemCode = 11,
};

inline bool hasMaterial(std::uint8_t code)
{
    return code == MeshCode || code == SkinnedMeshCode || code == SpriteCode || code == ParticleSystemCode;
}

inline bool hasTarget(std::uint8_t code)
{
    return code == CameraCode || code == MappedLightCode || code == SpotLightCode
        || code == DirectionalLightCode;
}

inline bool isLight(std::uint8_t code)
{
    return code >= PointLightCode && code <= DirectionalLightCode;
}
