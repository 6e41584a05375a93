#pragma once
// A scene description (JSON) to the records of a scene file and its geometry files, and a
// scene file back to the same JSON. Every error names the JSON path of the problem
// ("objects[3].parent: no object named \"arm\""), through JsonPathError.
//
// {
//   "loop": 8000,                        loop length: a demo time, above 0
//   "materials": [                       optional; objects name them
//     {"name": "stone", "diffuse": "#C0B090", "ambient": "#403020", "texture": "stone.png",
//      "translucency": [[0, 1.0], [2000, 0.5]]}
//   ],                                   diffuse defaults to #FFFFFF, ambient to the diffuse,
//                                        texture to none, translucency to a constant 1.0
//   "objects": [
//     {"name": "arm", "type": "mesh", "parent": "body", ...}
//   ]
// }
//
// Members of every object (all optional but "type"):
//   "name"            referred to by parents, targets, bones, emitters and forces; references
//                     may also give an object's position in "objects" (0, 1, ...)
//   "parent"          an object
//   "position": [x, y, z], "axis": [x, y, z], "angle": radians, "scale": [x, y, z]
//                     the transform defaults (0 0 0, 0 1 0, 0, 1 1 1): the object's place while
//                     no track moves it; axis and angle turn it unless a rotation track with two
//                     keys or more does
//   "tracks": {"position": vector track, "rotation": vector track of euler angles (radians),
//              "scale": vector track, "roll": scalar track (radians), "fov": scalar track
//              (cameras), "colour": vector track (lights)}
//   "euler_order": 0..8   order of the euler rotations (0: about X, then Z, then Y)
// Members by "type":
//   "node"               -
//   "mesh"               "material", "flags", "geometry", "mesh"
//   "skinned_mesh"       "material", "flags", "geometry", "mesh" (with weights), "bones"
//                        (1..4: {"object": bone, "reference": {"position", "axis", "angle",
//                        "scale"}}); no tracks: its own transform places its vertices while
//                        the bones rest (the default reference: mesh rest x inverse(bone
//                        rest), see bone_pose.h) and from then on only the bones move them
//   "sprite"             "material", "flags", "width", "height" (1, 1)
//   "camera"             "target", "fov" (radians, 0.7853982), "far" (1000); roll, not rotation
//   "point_light"        "colour": [r, g, b] (1 1 1)
//   "spot_light"         "colour", "target", "theta", "phi" (radians, 0.5 and 1.0); roll
//   "directional_light"  "colour", "target"; roll
//   "mapped_light"       "colour", "target", "cone" (radians, 0.7853982); roll
//   "force"              "point": true weakens its push (along its offset from its parent)
//                        with the square of a particle's distance from the parent
//   "particle_system"    "material", "flags", "emitter" (a force), "forces" ([forces])
// "material" is a material's name or position; without it the player's default material is
// used. "flags" is the stored byte (meshes: 1 shadow receiver, 2 shadow caster; sprites and
// particle systems: 2 shadow caster, else receiver). "geometry" names the geometry file; an
// object that gives "mesh" defines its content (see mesh_json.h), others share it.
#include "json_values.h"
#include "scene/files/geometry_file.h"
#include "scene/files/scene_file.h"

#include <string>
#include <vector>

struct GeometryOutput {
    std::string name;
    GeometryFile geometry;
};

struct SceneBuild {
    SceneFile file;
    std::vector<GeometryOutput> geometries; // in the order objects define them
};

SceneBuild sceneAt(const json& description);
ordered_json sceneJson(const SceneFile& file);
