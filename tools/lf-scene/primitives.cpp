/*
 * Builds the primitive shapes as vertex grids in one MeshBuilder, which appends matching position,
 * normal and texture-coordinate entries and picks each triangle's winding from its corner normals,
 * so the shape code never orders corners itself. Each build overload lays out rows of vertices and
 * hands them to grid(), then takes the finished mesh. Each countOf overload computes, in 64-bit
 * arithmetic, the vertex and triangle totals that the matching build emits.
 */
#include "primitives.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

class MeshBuilder {
public:
    std::uint16_t vertex(const D3DXVECTOR3& position, const D3DXVECTOR3& normal, float u, float v)
    {
        // Positions, normals and uvs grow together, so one index names the same vertex in all
        // three.
        mesh_.positions.push_back(position);
        mesh_.normals.push_back(normal);
        mesh_.uvs.push_back({ u, v });
        return static_cast<std::uint16_t>(mesh_.positions.size() - 1);
    }

    // Wound so that the face's normal agrees with the normals of its corners: clockwise as
    // seen from the side they face.
    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        const D3DXVECTOR3& pa = mesh_.positions[a];
        D3DXVECTOR3 face;
        const D3DXVECTOR3 ab = mesh_.positions[b] - pa;
        const D3DXVECTOR3 ac = mesh_.positions[c] - pa;
        D3DXVec3Cross(&face, &ab, &ac);
        // The summed corner normals give the outward side; if ab x ac points against it, swapping
        // b and c reverses the face. For a 1x1 plane's first cell, a=(-0.5,0,0.5), b=(0.5,0,0.5),
        // c=(-0.5,0,-0.5): ab x ac = (0,1,0), which agrees with the +y normals, so there is no
        // swap.
        const D3DXVECTOR3 corners = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
        if (D3DXVec3Dot(&face, &corners) < 0) {
            std::swap(b, c);
        }
        mesh_.indices.insert(mesh_.indices.end(), { a, b, c });
    }

    // Row-major grid of (rows + 1) x (columns + 1) vertices starting at `first`: two triangles
    // per cell, or only the one away from a pole row whose vertices all coincide.
    void grid(std::uint16_t first, std::uint32_t rows, std::uint32_t columns, bool poleFirst = false,
        bool poleLast = false)
    {
        // a and b lie on row i, c and d directly below them on row i + 1.
        const std::uint32_t stride = columns + 1;
        for (std::uint32_t i = 0; i < rows; ++i) {
            for (std::uint32_t j = 0; j < columns; ++j) {
                const auto a = static_cast<std::uint16_t>(first + i * stride + j);
                const auto b = static_cast<std::uint16_t>(a + 1);
                const auto c = static_cast<std::uint16_t>(a + stride);
                const auto d = static_cast<std::uint16_t>(c + 1);
                // On a first pole row a and b are the same point, so triangle a, b, c would have
                // no area.
                if (!(poleFirst && i == 0)) {
                    triangle(a, b, c);
                }
                // On a last pole row c and d coincide, so only a, b, c is kept; a sphere therefore
                // has 2 x segments x (rings - 1) triangles.
                if (!(poleLast && i == rows - 1)) {
                    triangle(b, d, c);
                }
            }
        }
    }

    // The index that the next vertex() call will return, used as a grid's first vertex.
    std::uint16_t next() const { return static_cast<std::uint16_t>(mesh_.positions.size()); }
    // Moves the mesh out; the builder is not used again afterwards.
    GeometryFile take() { return std::move(mesh_); }

private:
    GeometryFile mesh_;
};

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

// One face of a box: seen from outside, `up` is up and right = up x (-normal) is right.
void boxFace(MeshBuilder& mesh, const BoxShape& shape, const D3DXVECTOR3& normal, const D3DXVECTOR3& up,
    int normalAxis, int rightAxis, int upAxis)
{
    // Front face: normal (0,0,-1), up (0,1,0) gives right = (0,1,0) x (0,0,1) = (1,0,0).
    const D3DXVECTOR3 right = cross(up, -normal);
    const std::uint32_t columns = shape.segments[rightAxis];
    const std::uint32_t rows = shape.segments[upAxis];
    const std::uint16_t first = mesh.next();
    for (std::uint32_t i = 0; i <= rows; ++i) {
        for (std::uint32_t j = 0; j <= columns; ++j) {
            const float s = static_cast<float>(j) / static_cast<float>(columns);
            const float t = static_cast<float>(i) / static_cast<float>(rows);
            // t runs from 0 at the top edge to 1 at the bottom, so v = 0 is the texture's top.
            const D3DXVECTOR3 position = normal * (0.5f * shape.size[normalAxis])
                + right * ((s - 0.5f) * shape.size[rightAxis]) + up * ((0.5f - t) * shape.size[upAxis]);
            mesh.vertex(position, normal, s, t);
        }
    }
    mesh.grid(first, rows, columns);
}

} // namespace

PrimitiveCounts countOf(const BoxShape& shape)
{
    // Each face has its own corner vertices so that it can carry its own normal; segments 1,1,1
    // give 2 x (4+4+4) = 24 vertices and 4 x 3 = 12 triangles.
    const std::uint64_t x = shape.segments[0], y = shape.segments[1], z = shape.segments[2];
    return { 2 * ((x + 1) * (y + 1) + (y + 1) * (z + 1) + (x + 1) * (z + 1)), 4 * (x * y + y * z + x * z) };
}

PrimitiveCounts countOf(const PlaneShape& shape)
{
    const std::uint64_t x = shape.segments[0], z = shape.segments[1];
    return { (x + 1) * (z + 1), 2 * x * z };
}

PrimitiveCounts countOf(const SphereShape& shape)
{
    const std::uint64_t s = shape.segments, r = shape.rings;
    // The defaults 24 and 12 give 25 x 13 = 325 vertices and 2 x 24 x 11 = 528 triangles.
    return { (s + 1) * (r + 1), 2 * s * (r - 1) };
}

PrimitiveCounts countOf(const CylinderShape& shape)
{
    const std::uint64_t s = shape.segments, r = shape.rings;
    const PrimitiveCounts side { (s + 1) * (r + 1), 2 * s * r };
    // Each cap adds a centre and segments rim vertices (s + 1) and a fan of s triangles; the rim
    // repeats the side's corners because the cap's normal differs.
    return shape.caps ? PrimitiveCounts { side.vertices + 2 * (s + 1), side.triangles + 2 * s } : side;
}

PrimitiveCounts countOf(const TorusShape& shape)
{
    const std::uint64_t s = shape.segments, t = shape.sides;
    // The defaults 32 and 12 give 33 x 13 = 429 vertices and 768 triangles.
    return { (s + 1) * (t + 1), 2 * s * t };
}

GeometryFile build(const BoxShape& shape)
{
    MeshBuilder mesh;
    // normal, up, and the axes of normal, right and up
    boxFace(mesh, shape, { 0, 0, -1 }, { 0, 1, 0 }, 2, 0, 1);
    boxFace(mesh, shape, { 0, 0, 1 }, { 0, 1, 0 }, 2, 0, 1);
    boxFace(mesh, shape, { -1, 0, 0 }, { 0, 1, 0 }, 0, 2, 1);
    boxFace(mesh, shape, { 1, 0, 0 }, { 0, 1, 0 }, 0, 2, 1);
    // Top: up +z makes right = (0,0,1) x (0,-1,0) = (1,0,0); the bottom's up of -z gives +x as
    // well.
    boxFace(mesh, shape, { 0, 1, 0 }, { 0, 0, 1 }, 1, 0, 2);
    boxFace(mesh, shape, { 0, -1, 0 }, { 0, 0, -1 }, 1, 0, 2);
    return mesh.take();
}

GeometryFile build(const PlaneShape& shape)
{
    MeshBuilder mesh;
    const std::uint32_t columns = shape.segments[0];
    const std::uint32_t rows = shape.segments[1];
    for (std::uint32_t i = 0; i <= rows; ++i) {
        for (std::uint32_t j = 0; j <= columns; ++j) {
            const float s = static_cast<float>(j) / static_cast<float>(columns);
            const float t = static_cast<float>(i) / static_cast<float>(rows);
            // Row 0 sits at z = +size/2, so the texture's top edge is at +z.
            mesh.vertex({ (s - 0.5f) * shape.size[0], 0, (0.5f - t) * shape.size[1] }, { 0, 1, 0 }, s, t);
        }
    }
    mesh.grid(0, rows, columns);
    return mesh.take();
}

GeometryFile build(const SphereShape& shape)
{
    MeshBuilder mesh;
    for (std::uint32_t i = 0; i <= shape.rings; ++i) {
        // phi runs from 0 at the +y pole to pi at the -y pole, so v grows downwards.
        const float phi = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(shape.rings);
        // The poles are exact, so that a pole row's vertices coincide.
        const float ringRadius = i == 0 || i == shape.rings ? 0.0f : std::sin(phi);
        const float height = i == 0 ? 1.0f : i == shape.rings ? -1.0f : std::cos(phi);
        // Column segments repeats column 0's position with u = 1, so the texture wraps without a
        // jump back to 0.
        for (std::uint32_t j = 0; j <= shape.segments; ++j) {
            const float theta = twoPi * static_cast<float>(j) / static_cast<float>(shape.segments);
            const D3DXVECTOR3 normal(ringRadius * std::cos(theta), height, ringRadius * std::sin(theta));
            mesh.vertex(normal * shape.radius, normal,
                static_cast<float>(j) / static_cast<float>(shape.segments),
                static_cast<float>(i) / static_cast<float>(shape.rings));
        }
    }
    // Both end rows are poles, so each loses one triangle per cell.
    mesh.grid(0, shape.rings, shape.segments, true, true);
    return mesh.take();
}

GeometryFile build(const CylinderShape& shape)
{
    MeshBuilder mesh;
    for (std::uint32_t i = 0; i <= shape.rings; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(shape.rings);
        for (std::uint32_t j = 0; j <= shape.segments; ++j) {
            const float theta = twoPi * static_cast<float>(j) / static_cast<float>(shape.segments);
            const D3DXVECTOR3 normal(std::cos(theta), 0, std::sin(theta));
            const D3DXVECTOR3 position(
                shape.radius * normal.x, (0.5f - t) * shape.height, shape.radius * normal.z);
            mesh.vertex(position, normal, static_cast<float>(j) / static_cast<float>(shape.segments), t);
        }
    }
    mesh.grid(0, shape.rings, shape.segments);
    if (!shape.caps) {
        return mesh.take();
    }
    // Top cap first, then bottom; triangle() winds each fan to face its own normal.
    for (const float side : { 1.0f, -1.0f }) {
        const D3DXVECTOR3 normal(0, side, 0);
        // Rim vertices follow the centre, so rim j has index centre + 1 + j.
        const std::uint16_t centre = mesh.vertex({ 0, side * 0.5f * shape.height, 0 }, normal, 0.5f, 0.5f);
        for (std::uint32_t j = 0; j < shape.segments; ++j) {
            const float theta = twoPi * static_cast<float>(j) / static_cast<float>(shape.segments);
            const float c = std::cos(theta), s = std::sin(theta);
            mesh.vertex({ shape.radius * c, side * 0.5f * shape.height, shape.radius * s }, normal,
                0.5f + 0.5f * c, 0.5f - 0.5f * s);
        }
        for (std::uint32_t j = 0; j < shape.segments; ++j) {
            const auto a = static_cast<std::uint16_t>(centre + 1 + j);
            // The modulo closes the fan: the last triangle joins rim segments - 1 back to rim 0,
            // with no repeated seam vertex.
            const auto b = static_cast<std::uint16_t>(centre + 1 + (j + 1) % shape.segments);
            mesh.triangle(centre, a, b);
        }
    }
    return mesh.take();
}

GeometryFile build(const TorusShape& shape)
{
    MeshBuilder mesh;
    for (std::uint32_t i = 0; i <= shape.sides; ++i) {
        const float psi = twoPi * static_cast<float>(i) / static_cast<float>(shape.sides);
        for (std::uint32_t j = 0; j <= shape.segments; ++j) {
            const float theta = twoPi * static_cast<float>(j) / static_cast<float>(shape.segments);
            // The centre runs around the ring in the xz plane. psi tilts the normal from outward
            // (psi 0) through +y (psi pi/2), and the vertex sits tube away from the centre along
            // that normal.
            const D3DXVECTOR3 centre(shape.radius * std::cos(theta), 0, shape.radius * std::sin(theta));
            const D3DXVECTOR3 normal(
                std::cos(psi) * std::cos(theta), std::sin(psi), std::cos(psi) * std::sin(theta));
            mesh.vertex(centre + normal * shape.tube, normal,
                static_cast<float>(j) / static_cast<float>(shape.segments),
                static_cast<float>(i) / static_cast<float>(shape.sides));
        }
    }
    mesh.grid(0, shape.sides, shape.segments);
    return mesh.take();
}
