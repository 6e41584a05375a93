// Bone rest poses: the reference a bone gets by default draws the mesh where it rests while
// the bones rest, and weights along an axis share each vertex between the bones that enclose
// it.
#include "bone_pose.h"

#include <gtest/gtest.h>

namespace {

// A scene object with the given parent index and a rest transform made of an axis-angle rotation
// and a scale equal on all three axes.
SceneFileObject node(
    std::uint16_t parent, const D3DXVECTOR3& position, const D3DXVECTOR3& axis, float angle, float scale)
{
    SceneFileObject object;
    object.parentIndex = parent;
    object.transform.position = position;
    object.transform.axis = axis;
    object.transform.angle = angle;
    object.transform.scale = D3DXVECTOR3(scale, scale, scale);
    return object;
}

// All 16 entries are compared with the identity, within 1e-4.
void expectIdentity(const D3DXMATRIX& m)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(m.m[row][column], row == column ? 1.0f : 0.0f, 1e-4f) << row << "," << column;
        }
    }
}

TEST(BonePose, DefaultReferenceKeepsTheMeshWhereItRestsWhileTheBonesRest)
{
    D3DXVECTOR3 tilted(1, 2, -0.5f);
    D3DXVec3Normalize(&tilted, &tilted);
    // Objects 0, 1 and 2 form a chain of bones with tilted axes and scales of 2, 0.5 and 1. Object
    // 3 is an unparented mesh.
    const std::vector<SceneFileObject> objects = {
        node(noObjectIndex, { 1, 2, 3 }, { 0, 1, 0 }, 0.7f, 2.0f),
        node(0, { 0, 1.5f, 0 }, tilted, 2.9f, 0.5f), node(1, { 0.25f, 1, -1 }, { 1, 0, 0 }, -3.1f, 1.0f),
        node(noObjectIndex, { 4, 0, -2 }, { 0, 0, 1 }, 0.4f, 3.0f), // the mesh
    };
    const D3DXMATRIX mesh = restWorld(objects, 3);
    for (std::size_t bone = 0; bone < 3; ++bone) {
        const D3DXMATRIX world = restWorld(objects, bone);
        const std::optional<TransformDefaults> reference = boneReference(mesh, world);
        ASSERT_TRUE(reference) << bone;
        D3DXMATRIX meshInverse;
        D3DXMatrixInverse(&meshInverse, nullptr, &mesh);
        // reference times the bone's rest world must equal the mesh's rest world, so reference *
        // world * mesh⁻¹ is the identity for each of the three bones.
        expectIdentity(reference->matrix() * world * meshInverse);
    }
}

TEST(BonePose, UnevenOrMirroredScaleHasNoReferenceOfThatForm)
{
    SceneFileObject stretched = node(noObjectIndex, { 0, 0, 0 }, { 0, 1, 0 }, 0.3f, 1);
    stretched.transform.scale = D3DXVECTOR3(1, 2, 1);
    const D3DXMATRIX identity = restWorld({ node(noObjectIndex, { 0, 0, 0 }, { 0, 1, 0 }, 0, 1) }, 0);
    // A scale of (1, 2, 1), or -1 on every axis, gives an empty optional instead of a reference.
    EXPECT_FALSE(boneReference(identity, restWorld({ stretched }, 0)));
    EXPECT_FALSE(
        boneReference(identity, restWorld({ node(noObjectIndex, { 0, 0, 0 }, { 0, 1, 0 }, 0, -1) }, 0)));
}

TEST(BonePose, RestPositionsInTheMeshsSpace)
{
    const std::vector<SceneFileObject> objects = {
        node(noObjectIndex, { 4, 0, 2 }, { 0, 1, 0 }, 0, 1), // bone at the stalk's foot
        node(noObjectIndex, { 4, 2, 2 }, { 0, 0, 1 }, 0, 0.5f), // the stalk, centred 2 up, half size
    };
    // The bone is at y 0 and the mesh is 2 up at half size, so in the mesh's space the bone sits
    // (0 - 2) / 0.5 = -4 along y.
    const D3DXVECTOR3 rest = restPositionIn(restWorld(objects, 1), restWorld(objects, 0));
    EXPECT_NEAR(rest.x, 0.0f, 1e-6f);
    EXPECT_NEAR(rest.y, -4.0f, 1e-6f);
    EXPECT_NEAR(rest.z, 0.0f, 1e-6f);
}

TEST(BonePose, WeightsAlongAnAxisFollowTheEnclosingBones)
{
    struct Case {
        float y;
        std::array<float, 3> weights; // three bones at y = -1, 0, 2: slots 0 and 1 stored
    };
    const Case cases[] = {
        { -3.0f, { 1, 0, 0 } },
        { -1.0f, { 1, 0, 0 } },
        { -0.25f, { 0.25f, 0.75f, 0 } },
        { 0.0f, { 0, 1, 0 } },
        { 0.5f, { 0, 0.75f, 0 } },
        { 2.0f, { 0, 0, 0 } },
        { 9.0f, { 0, 0, 0 } },
    };
    GeometryFile mesh;
    for (const Case& c : cases) {
        mesh.positions.push_back({ 5, c.y, -5 });
    }
    // Weights run along axis 1 (y) with bones at -1, 0 and 2. A vertex between two bones is split
    // linearly: y = -0.25 is 0.75 of the way from -1 to 0, so it gives 0.25 to bone 0 and 0.75 to
    // bone 1. Below the first bone everything goes to bone 0. Only slots 0 and 1 are stored, so at
    // y 0.5 slot 1 shows 0.75, and at or above the last bone both slots are 0.
    weightAlongAxis(mesh, 1, { -1, 0, 2 });
    ASSERT_EQ(mesh.weightCount, 3);
    ASSERT_EQ(mesh.weights.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (int slot = 0; slot < 3; ++slot) {
            EXPECT_FLOAT_EQ(mesh.weights[i][slot], cases[i].weights[slot])
                << "y " << cases[i].y << " slot " << slot;
        }
    }
}

} // namespace
