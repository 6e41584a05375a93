// Build, dump, build: a description that uses every object type and every form of track and
// mesh gives the same scene and geometry bytes when its dump is built again.
#include "json_layout.h"
#include "mesh_json.h"
#include "scene_json.h"
#include "scene_output.h"

#include <gtest/gtest.h>

namespace {

// Covers the variants the builder accepts: two materials named "plain", parents, targets and bones
// given by name or by list index, rotation tracks per axis or as vectors, keys with interpolation
// words or numbers, times as strings, unnamed objects, and meshes made from a primitive or from
// explicit positions, indices and weights.
const char* const everything = R"({
  "loop": 6000,
  "materials": [
    {"name": "plain"},
    {"name": "skin", "diffuse": "#C08060", "ambient": "#201008", "texture": "skin.png",
     "translucency": [[0, 1.0], [3000, 0.25, "bezier", 0.5, -0.0], [6000, 1.0, 7]]},
    {"name": "plain", "diffuse": "#000000"}
  ],
  "objects": [
    {"name": "root", "type": "node", "angle": 0.5, "axis": [0, 0, 1], "scale": [2, 2, 2]},
    {"name": "floor", "type": "mesh", "parent": "root", "material": 0, "flags": 1, "geometry": "floor.geo",
     "mesh": {"primitive": "plane", "size": [8, 8], "segments": [2, 2], "uv_scale": [4, 4]}},
    {"name": "ball", "type": "mesh", "material": 2, "geometry": "floor.geo", "euler_order": 7,
     "tracks": {"rotation": {"x": [[0, 0], [6000, 6.28]], "y": [[0, 0, "hold"]], "z": [[0, -0.0, "hermite", 1, 2]]},
                "scale": [[0, [1, 1, 1]], [3000, [2, 2, 2], "hermite", [0, 1, 0], [1, 0, 1]]]}},
    {"name": "b0", "type": "node", "position": [0, -1, 0]},
    {"name": "b1", "type": "node", "parent": "b0", "position": [0, 1, 0],
     "tracks": {"rotation": [[0, [0, 0, 0]], [3000, [0, 0, 0.8], "bezier", [0, 0, 0.2], [0, 0, 0.6]], [6000, [0, 0, 0]]]}},
    {"name": "tail", "type": "skinned_mesh", "material": "skin", "geometry": "tail.geo",
     "bones": [{"object": "b0"}, {"object": "b1", "reference": {"position": [0, -0.5, 0], "scale": [1, 1, 1]}}],
     "mesh": {"primitive": "cylinder", "radius": 0.2, "height": 2, "rings": 4, "weights": {"along": "y"}}},
    {"name": "tri", "type": "skinned_mesh", "geometry": "tri.geo", "bones": [{"object": 3}],
     "mesh": {"positions": [[0, 0, 0], [0, 1, 0], [1, 0, 0]], "indices": [0, 1, 2],
              "weights": [[1, 0, 0], [0.5, 0.25, 0], [0, 0, 0]]}},
    {"name": "spark", "type": "sprite", "material": 99, "flags": 2, "width": 0.5, "height": 0.25,
     "tracks": {"rotation": [[0, [0, 0, 0]], [6000, [3, 0, 0]]]}},
    {"name": "eye", "type": "camera", "target": "ball", "fov": 1.1, "far": 300, "position": [0, 2, -8],
     "tracks": {"position": [["0:00:000", [0, 2, -8]], ["0:06:000", [4, 2, -6]]], "roll": [[0, 0], [6000, 0.2]],
                "fov": [[0, 1.1], [6000, 0.9]]}},
    {"name": "", "type": "camera", "target": 1},
    {"type": "point_light", "colour": [1, 0.5, 0.25], "tracks": {"colour": [[0, [1, 0, 0]], [600, [0, 1, 0]]]}},
    {"type": "spot_light", "target": "ball", "theta": 0.3, "phi": 0.6, "position": [3, 5, 0]},
    {"type": "directional_light", "target": 1, "colour": [0.2, 0.2, 0.3]},
    {"type": "mapped_light", "target": "floor", "cone": 1.2, "tracks": {"roll": [[0, 0.5], [10, 0.25]]}},
    {"name": "emit", "type": "force", "position": [0, 3, 0]},
    {"name": "pull", "type": "force", "parent": "root", "point": true},
    {"type": "particle_system", "material": "skin", "emitter": "emit", "forces": ["pull", "emit"]}
  ]
})";

TEST(SceneRoundTrip, BuildDumpBuildGivesTheSameBytes)
{
    // encodeScene puts the scene file first and one file per geometry after it, which the loop
    // below relies on.
    const SceneBuild first = sceneAt(json::parse(everything));
    const std::vector<OutputFile> files = encodeScene(first, "all.scn");
    // "ball" names "floor.geo" too but gives no mesh, so it adds no file of its own.
    ASSERT_EQ(files.size(), 4u); // floor, tail and tri geometry

    // The dump is read from the written bytes, not from the first build, so the comparison below
    // checks that writer, reader, dumper and builder agree; dumped is printed on failure.
    const std::string dumped = layoutJson(sceneJson(readSceneFile(files[0].bytes, "all.scn")));
    const SceneBuild second = sceneAt(json::parse(dumped));
    EXPECT_EQ(writeSceneFile(second.file), files[0].bytes) << dumped;
    // Geometry is therefore checked only through the loop below, file by file.
    EXPECT_TRUE(second.geometries.empty()); // a dumped scene names its geometry

    // Index 0 is the scene; each geometry file is read, dumped, rebuilt through meshAt under the
    // "mesh" key and written again.
    for (std::size_t i = 1; i < files.size(); ++i) {
        const std::string mesh = layoutJson(geometryJson(readGeometryFile(files[i].bytes, files[i].name)));
        EXPECT_EQ(writeGeometryFile(meshAt(json::parse(mesh), "mesh").geometry), files[i].bytes)
            << files[i].name;
    }
}

TEST(SceneRoundTrip, AFileWithARotationAxisThatIsNotAUnitVectorBuildsBackToItsBytes)
{
    // As lf-scene writes it from a unit axis, then given an axis twice as long: the player
    // loads such a file and uses the axis as stored.
    SceneFile file = sceneAt(json::parse(R"({"loop": 1000, "objects": [
        {"name": "n", "type": "node", "angle": 0.5, "axis": [0, 1, 0]}, {"type": "camera", "target": "n"}]})"))
                         .file;
    // Object 0 is the node "n"; doubling the axis gives a file that a build from a unit axis would
    // not produce.
    file.objects[0].transform.axis = D3DXVECTOR3(0, 2, 0);
    const std::vector<std::uint8_t> bytes = writeSceneFile(file);

    const std::string dumped = layoutJson(sceneJson(readSceneFile(bytes, "hand.scn")));
    // Equal bytes mean the dump kept the axis at its stored length rather than a unit one.
    EXPECT_EQ(writeSceneFile(sceneAt(json::parse(dumped)).file), bytes) << dumped;
}

TEST(SceneRoundTrip, DumpLeavesOutWhatBuildsBackByDefault)
{
    // A loop of 10 with one node and a camera aimed at it, the smallest description here.
    const SceneBuild build = sceneAt(json::parse(R"({"loop": 10, "objects": [
        {"name": "n", "type": "node"}, {"type": "camera", "target": "n", "position": [0, 0, -5]}]})"));
    const std::vector<OutputFile> files = encodeScene(build, "small.scn");
    // The node keeps only its name and type, while the camera's fov and far appear though the
    // input gave neither; each object sits on one line and the text ends in a newline.
    EXPECT_EQ(layoutJson(sceneJson(readSceneFile(files[0].bytes, "small.scn"))),
        R"({
  "loop": 10,
  "objects": [
    {"name": "n", "type": "node"},
    {"type": "camera", "position": [0.0, 0.0, -5.0], "target": "n", "fov": 0.7853982, "far": 1000.0}
  ]
}
)");
}

} // namespace
