#pragma once
// Generated meshes with unit normals and texture coordinates, centred on the origin, their
// triangles wound clockwise as seen from outside (the side the normals face), which is the
// side the player's default culling keeps. Each primitive states its vertex and triangle
// counts before it is built, so a request too big for a geometry file is refused without
// building it.
#include "scene/files/geometry_file.h"

#include <cstdint>

struct PrimitiveCounts {
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
};

// An axis-aligned box of size (x, y, z), each face a grid of its own vertices.
struct BoxShape {
    float size[3] = { 1, 1, 1 };
    std::uint32_t segments[3] = { 1, 1, 1 };
};
// A plane in x and z facing +y, the texture's top edge at +z.
struct PlaneShape {
    float size[2] = { 1, 1 };
    std::uint32_t segments[2] = { 1, 1 };
};
// segments around the y axis (at least 3), rings from pole to pole (at least 2).
struct SphereShape {
    float radius = 1;
    std::uint32_t segments = 24;
    std::uint32_t rings = 12;
};
// Along y from -height/2 to height/2, rings along its length, optionally closed by caps.
struct CylinderShape {
    float radius = 0.5f;
    float height = 1;
    std::uint32_t segments = 24;
    std::uint32_t rings = 1;
    bool caps = true;
};
// Around the y axis: radius to the tube's centre, tube the tube's radius; segments around y,
// sides around the tube (both at least 3).
struct TorusShape {
    float radius = 1;
    float tube = 0.25f;
    std::uint32_t segments = 32;
    std::uint32_t sides = 12;
};

PrimitiveCounts countOf(const BoxShape& shape);
PrimitiveCounts countOf(const PlaneShape& shape);
PrimitiveCounts countOf(const SphereShape& shape);
PrimitiveCounts countOf(const CylinderShape& shape);
PrimitiveCounts countOf(const TorusShape& shape);

// Plain geometry (no weights); the caller has checked countOf against the file's limits.
GeometryFile build(const BoxShape& shape);
GeometryFile build(const PlaneShape& shape);
GeometryFile build(const SphereShape& shape);
GeometryFile build(const CylinderShape& shape);
GeometryFile build(const TorusShape& shape);
