// Generated meshes: the counts they announce, unit normals, indices in range, and triangles
// wound clockwise seen from outside (their signed volume is the solid's volume).
#include "primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// `counts` and `build` are functions, so each shape is counted and built only when its test runs.
// `tolerance` is relative to `volume`.
struct PrimitiveCase {
    const char* name;
    std::function<PrimitiveCounts()> counts;
    std::function<GeometryFile()> build;
    float volume; // 0 for an open surface
    float tolerance;
};

// Sum of the tetrahedra from the origin: positive when every face is clockwise seen from
// outside (its cross(b - a, c - a) points out).
float signedVolume(const GeometryFile& mesh)
{
    // Each triangle and the origin form a tetrahedron with the volume a · (b × c) / 6. Over a
    // closed surface the sum is the enclosed volume wherever the origin lies; on an open one it
    // means nothing, which is why such cases give volume 0.
    float volume = 0;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const D3DXVECTOR3& a = mesh.positions[mesh.indices[i]];
        const D3DXVECTOR3& b = mesh.positions[mesh.indices[i + 1]];
        const D3DXVECTOR3& c = mesh.positions[mesh.indices[i + 2]];
        D3DXVECTOR3 bc;
        D3DXVec3Cross(&bc, &b, &c);
        volume += D3DXVec3Dot(&a, &bc) / 6;
    }
    return volume;
}

template <typename Shape>
PrimitiveCase shapeCase(const char* name, Shape shape, float volume, float tolerance)
{
    // Both lambdas keep their own copy of the shape, so a case needs nothing that lives outside
    // it.
    return { name, [shape] { return countOf(shape); }, [shape] { return build(shape); }, volume, tolerance };
}

class Primitives : public ::testing::TestWithParam<PrimitiveCase> { };

TEST_P(Primitives, AreWellFormedAndFaceOutwards)
{
    const PrimitiveCase& c = GetParam();
    const GeometryFile mesh = c.build();
    const PrimitiveCounts counts = c.counts();
    // The counts that a shape announces before it is built must match what `build` makes.
    ASSERT_EQ(mesh.vertexCount(), counts.vertices);
    ASSERT_EQ(mesh.indices.size(), 3 * counts.triangles);
    ASSERT_EQ(mesh.normals.size(), mesh.vertexCount());
    ASSERT_EQ(mesh.uvs.size(), mesh.vertexCount());
    EXPECT_EQ(mesh.weightCount, 0);
    for (const D3DXVECTOR3& normal : mesh.normals) {
        ASSERT_NEAR(D3DXVec3Length(&normal), 1.0f, 1e-5f);
    }
    for (const std::uint16_t index : mesh.indices) {
        ASSERT_LT(index, mesh.vertexCount());
    }
    // The face vector ab × ac must be non-zero, so the triangle is not degenerate. It must also
    // lie on the same side as the sum of the triangle's three corner normals, so the winding
    // agrees with the normals.
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const std::uint16_t a = mesh.indices[i], b = mesh.indices[i + 1], c3 = mesh.indices[i + 2];
        const D3DXVECTOR3 ab = mesh.positions[b] - mesh.positions[a];
        const D3DXVECTOR3 ac = mesh.positions[c3] - mesh.positions[a];
        D3DXVECTOR3 face;
        D3DXVec3Cross(&face, &ab, &ac);
        ASSERT_GT(D3DXVec3Length(&face), 0.0f) << "degenerate triangle " << i / 3;
        const D3DXVECTOR3 corners = mesh.normals[a] + mesh.normals[b] + mesh.normals[c3];
        ASSERT_GT(D3DXVec3Dot(&face, &corners), 0.0f)
            << "triangle " << i / 3 << " faces away from its normals";
    }
    for (const auto& uv : mesh.uvs) {
        ASSERT_GE(uv[0], 0.0f);
        ASSERT_LE(uv[0], 1.0f);
        ASSERT_GE(uv[1], 0.0f);
        ASSERT_LE(uv[1], 1.0f);
    }
    // Open surfaces have volume 0 and skip this check. For the sphere of radius 2, for example,
    // 4/3 · pi · 8 is about 33.51, and a tolerance of 0.01 allows about 0.335 either way.
    if (c.volume > 0) {
        EXPECT_NEAR(signedVolume(mesh), c.volume, c.tolerance * c.volume);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Primitives,
    ::testing::Values(shapeCase("box", BoxShape { { 2, 3, 4 }, { 1, 2, 3 } }, 24.0f, 1e-5f),
        shapeCase("plane", PlaneShape { { 4, 2 }, { 3, 2 } }, 0, 0),
        // Fine tessellations come close to the round solids' volumes.
        shapeCase("sphere", SphereShape { 2, 64, 32 }, 4.0f / 3 * pi * 8, 0.01f),
        shapeCase("cylinder", CylinderShape { 0.5f, 3, 64, 4, true }, pi * 0.25f * 3, 0.01f),
        shapeCase("open_cylinder", CylinderShape { 0.5f, 3, 16, 2, false }, 0, 0),
        shapeCase("torus", TorusShape { 2, 0.5f, 64, 32 }, 2 * pi * pi * 2 * 0.25f, 0.01f)),
    [](const ::testing::TestParamInfo<PrimitiveCase>& info) { return std::string(info.param.name); });

TEST(Primitives, PlaneFacesUpWithTheTextureTopAtFarZ)
{
    const GeometryFile plane = build(PlaneShape { { 4, 2 }, { 1, 1 } });
    for (std::size_t i = 0; i < plane.vertexCount(); ++i) {
        EXPECT_EQ(plane.normals[i], D3DXVECTOR3(0, 1, 0));
        // x from -2 to 2 maps u to 0..1. z from -1 to 1 maps v from 1 down to 0, so the far edge,
        // z = 1, has v = 0 and carries the top of the texture.
        EXPECT_FLOAT_EQ(plane.uvs[i][0], plane.positions[i].x / 4 + 0.5f);
        EXPECT_FLOAT_EQ(plane.uvs[i][1], 0.5f - plane.positions[i].z / 2);
    }
}

} // namespace
