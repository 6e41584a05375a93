/*
 * Each builder starts from object(), which sets the type, the parent and a unit scale. The typed
 * helpers then set their own fields on that record. The constant tracks are built from the same
 * values as the plain fields, so the two always match. geometry() fills the per-vertex arrays side
 * by side and then lists fan triangles that index into them.
 */
#pragma once
// Scene and geometry files built in code: object records of each type with the fields a test
// names, and small geometries.
#include "../../anim/block_bytes.h"
#include "scene/files/geometry_file.h"
#include "scene/files/scene_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

inline SceneFileObject object(std::uint8_t type, std::uint16_t parent = noObjectIndex)
{
    SceneFileObject o;
    o.type = type;
    o.parentIndex = parent;
    // Scale starts at (1,1,1) so that every built object has a unit scale, whatever the struct's
    // default is.
    o.transform.scale = {1, 1, 1};
    return o;
}

inline SceneFileObject camera(std::uint16_t target, std::uint16_t parent = noObjectIndex)
{
    SceneFileObject o = object(5, parent);
    o.targetIndex = target;
    o.fov = 0.8f;
    o.farPlane = 500;
    // The fov track holds the same constant as the fov field, so a test that evaluates either one
    // sees 0.8.
    o.fovTrack.resetToConstant(o.fov);
    return o;
}

inline SceneFileObject mesh(const std::string& geometry, std::uint16_t material, std::uint16_t parent = noObjectIndex)
{
    SceneFileObject o = object(2, parent);
    o.geometryName = geometry;
    o.materialIndex = material;
    return o;
}

inline SceneFileObject light(std::uint8_t type, std::uint16_t target = noObjectIndex)
{
    SceneFileObject o = object(type);
    o.targetIndex = target;
    o.colour = {1, 0.5f, 0.25f};
    // The colour track is a constant of the same colour; the loader test reads 0.5 back from it as
    // the green component.
    o.colourTrack.resetToConstant(o.colour);
    return o;
}

inline SceneFileMaterial material(const std::string& name)
{
    SceneFileMaterial m;
    m.name = name;
    // The texture is named after the material, so "Stone" gives "Stone.png", which the loader
    // tests expect.
    m.texture = name + ".png";
    return m;
}

// A triangle fan of n vertices (n >= 3), blended when weighted.
inline GeometryFile geometry(std::size_t n, bool weighted = false, float scale = 1)
{
    GeometryFile g;
    // A weighted geometry stores three weights for each vertex; an unweighted one stores none.
    g.weightCount = weighted ? 3 : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float f = static_cast<float>(i);
        g.positions.push_back({scale * f, scale * (f + 0.5f), -scale * f});
        g.normals.push_back({0, 0, 1});
        g.uvs.push_back({f / 8, 1 - f / 8});
        if (weighted) {
            g.weights.push_back({0.25f, 0.5f, f});
        }
    }
    // Fan triangles all share vertex 0. For n = 4 the loop gives (0,1,2) and (0,2,3). Writing the
    // test as i + 1 < n, rather than comparing with n - 1, means an n below 3 gives no triangles
    // instead of an unsigned wrap.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        g.indices.insert(g.indices.end(), {0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
    }
    return g;
}

} // namespace test
