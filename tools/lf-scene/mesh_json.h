#pragma once
// The "mesh" of a mesh or skinned-mesh object in a scene description, and a geometry file as
// the same JSON (what dump prints for a geometry file is an inline mesh).
//
//   generated:  {"primitive": "box",      "size": [x, y, z], "segments": [x, y, z]}
//               {"primitive": "plane",    "size": [x, z], "segments": [x, z]}
//               {"primitive": "sphere",   "radius": r, "segments": 24, "rings": 12}
//               {"primitive": "cylinder", "radius": r, "height": h, "segments": 24, "rings": 1,
//                                         "caps": true}
//               {"primitive": "torus",    "radius": r, "tube": t, "segments": 32, "sides": 12}
//               every member but "primitive" is optional; "uv_scale": [u, v] scales the
//               texture coordinates (to repeat a texture)
//   inline:     {"positions": [[x, y, z], ...], "normals": [[x, y, z], ...] (optional: made
//                from the triangles), "uvs": [[u, v], ...] (optional: 0), "indices": [a, b, c,
//                ...] (three per triangle, clockwise seen from the front)}
//   weights (skinned meshes only, either form): "weights": [[w0, w1, w2], ...] per vertex, or
//               "weights": {"along": "x" | "y" | "z"} to share each vertex between the two
//               bones whose rest positions along that axis enclose it
//
// A geometry file holds at most 65535 vertices and 65535 triangles.
#include "json_values.h"
#include "scene/files/geometry_file.h"

#include <optional>

constexpr std::uint64_t geometryVertexLimit = 65535;
constexpr std::uint64_t geometryTriangleLimit = 65535;

struct MeshDescription {
    GeometryFile geometry; // weights filled when given per vertex
    std::optional<int> weightAxis; // 0 x, 1 y, 2 z when weights follow the bones along an axis
};

MeshDescription meshAt(const json& value, const std::string& path);
ordered_json geometryJson(const GeometryFile& geometry);
