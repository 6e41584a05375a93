// Scene descriptions: what they become in the scene file, and the JSON path and reason of
// every kind of mistake.
#include "scene_json.h"

#include <gtest/gtest.h>

namespace {

// A description with `objects` followed by a camera aimed at the first of them.
json describe(
    const std::string& objects, const std::string& top = R"("loop": 1000, "materials": [{"name": "m"}])")
{
    // The camera always comes last in the list, so with one test object it is objects[1], and its
    // target 0 is the first test object.
    return json::parse(
        "{" + top + R"(, "objects": [)" + objects + R"(, {"name": "cam", "type": "camera", "target": 0}]})");
}

std::string errorOf(const json& description)
{
    // Only JsonPathError is caught, and it is turned into "<path>: <reason>"; any other exception
    // leaves the test. A description that builds gives "no error".
    try {
        sceneAt(description);
    } catch (const JsonPathError& error) {
        return error.path + ": " + error.what();
    }
    return "no error";
}

struct ErrorCase {
    const char* objects;
    const char* error;
};

// Each case pairs the object list (with the camera still added after it) with the exact message it
// must give.
const ErrorCase errorCases[] = {
    { R"({"name": "a", "type": "node"}, {"type": "node", "parent": "arm"})",
        R"(objects[1].parent: no object named "arm")" },
    { R"({"name": "a", "type": "node"}, {"name": "a", "type": "node"}, {"type": "node", "parent": "a"})",
        R"(objects[2].parent: more than one object is named "a"; refer to it by its position)" },
    { R"({"type": "node", "parent": 7})", "objects[0].parent: 7 is out of range (expected an integer 0..1)" },
    { R"({"name": "a", "type": "node", "parent": "b"}, {"name": "b", "type": "node", "parent": "a"})",
        "objects[0]: the player refuses the scene: Object has an incorrect parent index" },
    { R"({"type": "node", "positon": [0, 0, 0]})",
        "objects[0].positon: unknown member (expected one of: name, type, parent, position, axis, angle, "
        "scale, tracks, "
        "euler_order)" },
    { R"({"type": "lamp"})",
        "objects[0].type: expected one of: node, mesh, skinned_mesh, sprite, camera, point_light, "
        "spot_light, directional_light, mapped_light, force, particle_system" },
    { R"({"type": "spot_light"})", "objects[0].target: missing: a spot_light is aimed at a target object" },
    { R"({"type": "node", "euler_order": 9})",
        "objects[0].euler_order: 9 is out of range (expected an integer 0..8)" },
    { R"({"type": "mesh", "geometry": "a.geo", "tracks": {"roll": [[0, 1]]}})",
        "objects[0].tracks.roll: unknown member (expected one of: position, rotation, scale)" },
    { R"({"type": "node", "tracks": {"position": [[0, [0, 0, 0]], [500, [1, 0, 0]], [400, [2, 0, 0]]]}})",
        "objects[0].tracks.position[2][0]: time 400 lies before the previous key's 500 (times never "
        "decrease)" },
    { R"({"type": "node", "tracks": {"scale": [[0, [1, 1, 1], "smooth"]]}})",
        "objects[0].tracks.scale[0][2]: unknown curve \"smooth\" (bezier, hold, linear, hermite or 0..255)" },
    { R"({"type": "node", "tracks": {"rotation": {"x": [[0, 1]], "y": [[0, 1]]}}})",
        "objects[0].tracks.rotation.z: missing: a track by components gives x, y and z" },
    { R"({"type": "mesh", "geometry": "a.geo", "material": "wood"})",
        R"(objects[0].material: no material named "wood")" },
    { R"({"type": "mesh", "geometry": "../a.geo"})",
        "objects[0].geometry: a geometry name is a file name (not empty, no '/', '\\' or zero byte)" },
    { R"({"type": "mesh", "geometry": "a.geo", "mesh": {"primitive": "box"}},
        {"type": "mesh", "geometry": "a.geo", "mesh": {"primitive": "box"}})",
        R"(objects[1].mesh: geometry "a.geo" is already defined by objects[0].mesh)" },
    { R"({"type": "mesh", "geometry": "a.geo", "mesh": {"primitive": "sphere", "segments": 300, "rings": 300}})",
        "objects[0].mesh: 90601 vertices; a geometry file holds at most 65535" },
    { R"({"type": "mesh", "geometry": "a.geo", "mesh": {"primitive": "plane", "segments": [200, 200]}})",
        "objects[0].mesh: 80000 triangles; a geometry file holds at most 65535" },
    { R"({"type": "mesh", "geometry": "a.geo", "mesh": {"positions": [[0, 0, 0], [1, 0, 0]], "indices": [0, 1, 2]}})",
        "objects[0].mesh.indices[2]: 2 is out of range (expected an integer 0..1)" },
    { R"({"type": "mesh", "geometry": "a.geo", "mesh": {"primitive": "cone"}})",
        "objects[0].mesh.primitive: unknown primitive (box, plane, sphere, cylinder or torus)" },
    { R"({"type": "mesh", "geometry": "a.geo", "mesh": {"primitive": "box", "weights": {"along": "y"}}})",
        "objects[0].mesh.weights: only a skinned mesh's vertices have weights" },
    { R"({"name": "b", "type": "node"}, {"type": "skinned_mesh", "geometry": "s.geo", "bones": [{"object": "b"}],
         "mesh": {"primitive": "box"}})",
        R"(objects[1].mesh: a skinned mesh's vertices need "weights": per vertex, or {"along": "y"})" },
    { R"({"name": "b", "type": "node"}, {"type": "skinned_mesh", "geometry": "s.geo",
         "bones": [{"object": "b"}, {"object": "b"}, {"object": "b"}, {"object": "b"}, {"object": "b"}]})",
        "objects[1].bones: a skinned mesh has 1 to 4 bones" },
    { R"({"name": "b", "type": "node", "position": [0, 1, 0]}, {"name": "c", "type": "node"},
        {"type": "skinned_mesh", "geometry": "s.geo", "bones": [{"object": "b"}, {"object": "c"}],
         "mesh": {"primitive": "box", "weights": {"along": "y"}}})",
        "objects[2].mesh.weights.along: the bones' rest positions must increase along the axis in bone "
        "order" },
    { R"({"name": "b", "type": "node", "scale": [1, 2, 1]}, {"type": "skinned_mesh", "geometry": "s.geo",
         "bones": [{"object": "b"}]})",
        R"(objects[1].bones[0]: the bone's rest pose is scaled unevenly or mirrored; give its "reference")" },
    { R"({"name": "b", "type": "node"}, {"type": "skinned_mesh", "geometry": "a.geo", "bones": [{"object": "b"}]},
        {"type": "mesh", "geometry": "a.geo", "mesh": {"primitive": "box"}})",
        R"(objects[1].geometry: "a.geo" has no weights; a skinned mesh needs them)" },
    { R"({"name": "s", "type": "sprite"}, {"type": "particle_system", "emitter": "s"})",
        R"(objects[1].emitter: "s" is a sprite, not a force)" },
    { R"({"name": "f", "type": "force"}, {"type": "particle_system", "forces": ["f"]})",
        "objects[1].forces: forces act only with an emitter (the player takes the first listed force as the "
        "emitter)" },
};

TEST(SceneDescription, MistakesNameTheirPath)
{
    for (const ErrorCase& c : errorCases) {
        EXPECT_EQ(errorOf(describe(c.objects)), c.error) << c.objects;
    }
    // 255 bytes is the longest text allowed; one byte more is refused.
    EXPECT_EQ(errorOf(describe(R"({"type": "node", "name": ")" + std::string(256, 'n') + "\"}")),
        "objects[0].name: text of 256 bytes; a scene file holds at most 255");
}

TEST(SceneDescription, RefusesWhatThePlayerRefusesToLoad)
{
    // The player's mapped lights each own a flag bit: 26 fit, the 27th is refused.
    for (const int lights : { 26, 27 }) {
        // The node "look" is objects[0] and the lights follow it, so the 27th light is
        // objects[27], which is where the refusal is reported.
        std::string objects = R"({"name": "look", "type": "node"})";
        for (int i = 0; i < lights; ++i)
            objects += R"(, {"type": "mapped_light", "target": "look"})";
        EXPECT_EQ(errorOf(describe(objects)),
            lights == 26 ? "no error" : "objects[27]: the player refuses the scene: The scene has too many mapped lights")
            << lights;
    }
}

TEST(SceneDescription, TopLevelMistakes)
{
    // These texts are parsed directly, without `describe`, so no camera is added. An unknown
    // top-level member is reported even when "objects" is missing.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"objects": []})", "loop: missing: the loop length in milliseconds" },
        { R"({"loop": "0:00:000", "objects": []})", "loop: the loop length is above 0" },
        { R"({"loop": 100, "objects": []})", "objects: expected an array of 1 to 65534 objects" },
        { R"({"loop": 100, "objects": [{"type": "node"}]})",
            "objects: the scene has no camera; the player shows a scene through one" },
        { R"({"loop": 100, "materials": [{"diffuse": "#12345"}], "objects": []})",
            "materials[0].diffuse: a colour is \"#RRGGBB\"" },
        { R"({"loop": 100, "lights": 1})",
            "lights: unknown member (expected one of: loop, materials, objects)" },
    };
    // Each case must produce exactly its message.
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(errorOf(json::parse(text)), error) << text;
    }
}

TEST(SceneDescription, BuildsTheRecordsItDescribes)
{
    // The loop is given as "minutes:seconds:milliseconds": "0:02:500" is 0 · 60000 + 2 · 1000 +
    // 500 = 2500 ms.
    SceneBuild build = sceneAt(describe(R"(
        {"name": "arm", "type": "mesh", "parent": 1, "material": "m", "flags": 2, "geometry": "arm.geo",
         "position": [1, 2, 3], "euler_order": 4, "mesh": {"primitive": "box"},
         "tracks": {"rotation": [[0, [0, 0, 0]], [500, [1, 0, 0], "hold"]]}},
        {"name": "body", "type": "sprite", "width": 2},
        {"name": "lamp", "type": "spot_light", "target": "arm", "colour": [1, 0.5, 0], "theta": 0.25},
        {"name": "pull", "type": "force", "point": true},
        {"type": "particle_system", "emitter": "pull", "forces": ["pull", 3]})",
        R"("loop": "0:02:500", "materials": [{"name": "m", "diffuse": "#804020"}])"));
    SceneFile& file = build.file;
    EXPECT_EQ(file.loopLength, 2500);
    ASSERT_EQ(file.materials.size(), 1u);
    EXPECT_EQ(file.materials[0].diffuse, (std::array<std::uint8_t, 3> { 0x80, 0x40, 0x20 }));
    // A material without an ambient colour gets its diffuse colour as the ambient one.
    EXPECT_EQ(file.materials[0].ambient, file.materials[0].diffuse);
    ASSERT_EQ(file.objects.size(), 6u);

    SceneFileObject& arm = file.objects[0];
    EXPECT_EQ(arm.type, 2);
    EXPECT_EQ(arm.parentIndex, 1);
    EXPECT_EQ(arm.materialIndex, 0);
    EXPECT_EQ(arm.flags, 2);
    EXPECT_EQ(arm.tm.eulerOrder, 4);
    EXPECT_EQ(arm.tm.rotation.keys().size(), 2u);
    EXPECT_EQ(arm.tm.rotation.keys()[1].type, CurveHold);
    EXPECT_EQ(arm.tm.position.evaluate(0), D3DXVECTOR3(1, 2, 3)); // the defaults, held
    EXPECT_EQ(arm.tm.scale.evaluate(0), D3DXVECTOR3(1, 1, 1));

    const SceneFileObject& body = file.objects[1];
    // With a single material, index 1 lies one past the end of the list and stands for "no
    // material".
    EXPECT_EQ(body.materialIndex, 1); // no material: past the file's materials
    EXPECT_EQ(body.width, 2.0f);
    EXPECT_EQ(body.height, 1.0f);

    SceneFileObject& lamp = file.objects[2];
    // The target "arm" is given by name and resolves to its position, 0.
    EXPECT_EQ(lamp.targetIndex, 0);
    EXPECT_EQ(lamp.colourTrack.evaluate(0), D3DXVECTOR3(1, 0.5f, 0));
    EXPECT_EQ(lamp.theta, 0.25f);
    // Only theta was given; phi takes its default of 1.0.
    EXPECT_EQ(lamp.phi, 1.0f);

    // `"point": true` on a force shows up as flags 1.
    EXPECT_EQ(file.objects[3].flags, 1);
    // The emitter comes first, followed by the forces; "pull" by name and 3 by position are the
    // same object, so the list is {3, 3, 3}.
    EXPECT_EQ(file.objects[4].objectIndices, (std::vector<std::uint16_t> { 3, 3, 3 }));
    // Only "arm" has a "mesh", so exactly one geometry is built from its box, and it has 24
    // vertices.
    ASSERT_EQ(build.geometries.size(), 1u);
    EXPECT_EQ(build.geometries[0].name, "arm.geo");
    EXPECT_EQ(build.geometries[0].geometry.vertexCount(), 24u);
}

} // namespace
