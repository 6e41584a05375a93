#pragma once
// The type codes of a scene file's object records, and what a record of each type carries.
#include <cstdint>

enum SceneObjectType : std::uint8_t {
    ObjectNode = 0,
    ObjectMaterialRecord = 1,  // a material, never an object
    ObjectMesh = 2,
    ObjectSkinnedMesh = 3,
    ObjectSprite = 4,
    ObjectCamera = 5,
    ObjectPointLight = 6,
    ObjectMappedLight = 7,
    ObjectSpotLight = 8,
    ObjectDirectionalLight = 9,
    ObjectForce = 10,
    ObjectParticleSystem = 11,
};
constexpr std::uint8_t lastObjectType = ObjectParticleSystem;

// Point, mapped, spot and directional lights: a colour track and the light's fields.
constexpr bool isLight(std::uint8_t type)
{
    return type >= ObjectPointLight && type <= ObjectDirectionalLight;
}

// Meshes, skinned meshes, sprites and particle systems: a material index and render flags.
constexpr bool hasMaterial(std::uint8_t type)
{
    return type == ObjectMesh || type == ObjectSkinnedMesh || type == ObjectSprite ||
           type == ObjectParticleSystem;
}

// Cameras, mapped, spot and directional lights look at a target object.
constexpr bool hasTarget(std::uint8_t type)
{
    return type == ObjectCamera || type == ObjectMappedLight || type == ObjectSpotLight ||
           type == ObjectDirectionalLight;
}

// The objects with a target keep a roll track about their view instead of euler angles.
constexpr bool usesRollTrack(std::uint8_t type)
{
    return hasTarget(type);
}

// A skinned mesh has no transform block: its bones place it.
constexpr bool hasTransformBlock(std::uint8_t type)
{
    return type != ObjectSkinnedMesh;
}
