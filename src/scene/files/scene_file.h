#pragma once
// The scene file as records: the one reader of the format (the player's scene loader builds
// its objects from what readSceneFile returns) and its writer (lf-scene). Tracks are read by
// the controllers' own readBlock and written by their writeBlock, so the two directions agree.
// The reader raises the loader's text failures: "Damaged data", "Invalid 1D controller",
// "Invalid 3D controller", and scene errors for a wrong magic, version, material code or
// object type.
#include "anim/controller_1d.h"
#include "anim/controller_3d.h"
#include "anim/tm_controller.h"
#include "scene/files/object_types.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr std::uint32_t sceneFileMagic = 0x454E4353;  // "SCNE"
constexpr std::uint16_t sceneFileVersion = 0x0240;
constexpr std::uint16_t noObjectIndex = 0xFFFF;

struct SceneFileMaterial {
    std::string name;                       // the material's orig_name
    std::array<std::uint8_t, 3> diffuse{};  // r, g, b
    std::array<std::uint8_t, 3> ambient{};
    std::string texture;                    // texture1
    Controller1D translucency{1.0f};        // read with default 1.0
};

struct SceneFileBone {
    std::uint16_t objectIndex = 0;
    TransformDefaults reference;  // gives the bone's offset matrix S x R x T
};

// One object record: the common head, then the fields of its type (the others stay at their
// defaults and are not written).
struct SceneFileObject {
    std::uint8_t type = 0;
    std::string name;
    std::uint16_t parentIndex = noObjectIndex;
    TransformDefaults transform;

    std::uint8_t flags = 0;              // 2, 3, 4, 11; the point-force byte of type 10
    std::uint16_t materialIndex = 0;     // 2, 3, 4, 11
    std::string geometryName;            // 2, 3
    std::vector<SceneFileBone> bones;    // 3
    float width = 0, height = 0;         // 4
    std::uint16_t targetIndex = noObjectIndex;  // 5, 7, 8, 9
    float fov = 0, farPlane = 0;         // 5
    D3DXVECTOR3 colour;                  // 6-9
    float coneAngle = 0;                 // 7
    float theta = 0, phi = 0;            // 8
    std::vector<std::uint16_t> objectIndices;  // 11: emitter first, then forces

    TmController tm;           // every type but 3; roll mode for 5, 7, 8, 9
    Controller1D fovTrack;     // 5, default fov
    Controller3D colourTrack;  // 6-9, default colour
};

struct SceneFile {
    std::int32_t loopLength = 0;
    std::vector<SceneFileMaterial> materials;
    std::vector<SceneFileObject> objects;
};

// The scene error text: "Scene \"<name>\" is damaged\r\n<reason> (id <id>)".
std::string sceneErrorText(const std::string& sceneName, const std::string& reason, int id);

// sceneName names the file in scene errors.
SceneFile readSceneFile(std::span<const std::uint8_t> bytes, const std::string& sceneName);
std::vector<std::uint8_t> writeSceneFile(const SceneFile& file);
