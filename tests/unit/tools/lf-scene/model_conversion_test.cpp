// The pieces of lf-scene import on models built in code: the change of axes, euler angles for
// rotation keys, and meshes split to the player's vertex and bone limits.
#include "bone_pose.h"
#include "import_axes.h"
#include "import_mesh.h"
#include "import_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr float pi = 3.14159265f;

// Compares the three components separately, each within tolerance.
void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Applied to column vectors, this scales by 2, rotates 0.7 rad about the normalised (1, 2, 3),
// then translates by (4, -5, 6).
aiMatrix4x4 sourceTransform()
{
    aiMatrix4x4 rotation, translation, scaling;
    aiMatrix4x4::Rotation(0.7f, aiVector3D(1, 2, 3).Normalize(), rotation);
    aiMatrix4x4::Translation(aiVector3D(4, -5, 6), translation);
    aiMatrix4x4::Scaling(aiVector3D(2, 2, 2), scaling);
    return translation * rotation * scaling;
}

TEST(ModelAxes, TransformsCommuteWithTheChangeOfAxes)
{
    const struct {
        bool zUp;
        float scale;
        aiVector3D in;
        D3DXVECTOR3 out;
    } cases[] = {
        { false, 1, { 1, 2, 3 }, { 1, 2, -3 } },
        { true, 1, { 1, 2, 3 }, { 1, 3, 2 } },
        { false, 2, { 1, 2, 3 }, { 2, 4, -6 } },
        { true, 0.5f, { 2, 4, 6 }, { 1, 3, 2 } },
    };
    const aiMatrix4x4 m = sourceTransform();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zUp " << c.zUp << " scale " << c.scale);
        // With y up, z is negated, so (1, 2, 3) becomes (1, 2, -3). With z up, y and z swap, so
        // (1, 2, 3) becomes (1, 3, 2). The scale multiplies the result: 0.5 turns (2, 4, 6) into
        // (1, 3, 2).
        const ModelAxes axes(c.zUp, c.scale);
        expectNear(axes.point(c.in), c.out);
        // A point moved in the model lands where the converted transform moves the converted point,
        // whether the transform is taken whole or apart into its rest defaults.
        const D3DXVECTOR3 expected = axes.point(m * c.in);
        const D3DXVECTOR3 start = axes.point(c.in);
        D3DXVECTOR3 whole, parts;
        const D3DXMATRIX matrix = axes.matrix(m);
        const D3DXMATRIX rest = axes.transform(m).matrix();
        D3DXVec3TransformCoord(&whole, &start, &matrix);
        D3DXVec3TransformCoord(&parts, &start, &rest);
        expectNear(whole, expected, 1e-3f);
        expectNear(parts, expected, 1e-3f);
    }
}

// The player's matrix for euler angles in the import's order.
D3DXMATRIX eulerMatrix(const D3DXVECTOR3& e)
{
    // D3DX multiplies row vectors on the left, so v * rz * ry * rx turns about z first, then y,
    // then x.
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, e.x);
    D3DXMatrixRotationY(&ry, e.y);
    D3DXMatrixRotationZ(&rz, e.z);
    return rz * ry * rx;
}

// A unit quaternion for angle radians about axis: the xyz part is the unit axis times sin(angle /
// 2), and w is cos(angle / 2).
D3DXQUATERNION turn(const D3DXVECTOR3& axis, float angle)
{
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &axis);
    const float s = std::sin(angle / 2);
    return D3DXQUATERNION(unit.x * s, unit.y * s, unit.z * s, std::cos(angle / 2));
}

TEST(EulerOf, GivesTheSameRotationTheShortWayFromTheKeyBefore)
{
    const struct {
        D3DXVECTOR3 axis;
        float angle;
        D3DXVECTOR3 near;
    } cases[] = {
        { { 1, 0, 0 }, 0.5f, {} },
        { { 0, 1, 0 }, 2.5f, {} },
        { { 0, 0, 1 }, -1.0f, {} },
        { { 1, 2, 3 }, 1.3f, {} },
        { { 0, 1, 0 }, pi / 2, {} }, // gimbal lock
        { { -1, 0.5f, 0.2f }, 3.0f, { 0, 0, 7 } },
        { { 0, 0, 1 }, -170 * pi / 180, { 0, 0, 170 * pi / 180 } },
    };
    // Near is the previous key's angles. Angles can differ and still give one rotation (at pi / 2
    // about y, x and z are not unique), so each case compares the full matrix, not the angles.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        const D3DXQUATERNION q = turn(c.axis, c.angle);
        const D3DXVECTOR3 e = eulerOf(q, c.near);
        D3DXMATRIX expected;
        D3DXMatrixRotationQuaternion(&expected, &q);
        const D3DXMATRIX actual = eulerMatrix(e);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual.m[i / 4][i % 4], expected.m[i / 4][i % 4], 1e-4f) << i;
    }
    // From 170 degrees about z, -170 is reached by 20 more degrees, not 340 back.
    EXPECT_NEAR(
        eulerOf(turn({ 0, 0, 1 }, -170 * pi / 180), { 0, 0, 170 * pi / 180 }).z, 190 * pi / 180, 1e-4f);
}

TEST(RotationTrack, KeepsKeysWhereEulerAnglesFollowAndAddsThemWhereTheyStray)
{
    const ModelAxes axes(false, 1);
    aiNodeAnim channel;
    channel.mNumRotationKeys = 2;
    channel.mRotationKeys = new aiQuatKey[2];
    // aiQuaternion takes w first, so this is the identity rotation.
    channel.mRotationKeys[0] = aiQuatKey(0, aiQuaternion(1, 0, 0, 0));

    channel.mRotationKeys[1] = aiQuatKey(10, aiQuaternion(aiVector3D(0, 1, 0), 3.0f)); // about y alone
    // With these timing arguments, tick 10 lands at 1000 ms. A turn about y alone is followed by
    // euler angles interpolated between the two keys, so no keys are added.
    const ordered_json straight = rotationTrackJson(channel, axes, { 100, 10 });
    ASSERT_EQ(straight.size(), 2u) << straight.dump();
    EXPECT_EQ(straight[1][0], 1000);

    channel.mRotationKeys[1] = aiQuatKey(10, aiQuaternion(aiVector3D(1, 1, 1).Normalize(), 2.0f));
    // A turn about (1, 1, 1) makes linear euler angles stray, so the track is sampled every 100
    // ms. At 500 ms the angles must give half the turn, 1.0 rad.
    const ordered_json bent = rotationTrackJson(channel, axes, { 100, 10 });
    ASSERT_EQ(bent.size(), 11u) << bent.dump(); // 0, 100, ..., 1000 ms
    EXPECT_EQ(bent[5][0], 500);
    const D3DXVECTOR3 half(
        bent[5][1][0].get<float>(), bent[5][1][1].get<float>(), bent[5][1][2].get<float>());
    D3DXMATRIX expected;
    const D3DXQUATERNION q = axes.rotation(aiQuaternion(aiVector3D(1, 1, 1).Normalize(), 1.0f));
    D3DXMatrixRotationQuaternion(&expected, &q);
    const D3DXMATRIX actual = eulerMatrix(half);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i / 4][i % 4], expected.m[i / 4][i % 4], 1e-4f) << i;
}

// A mesh of `vertices` and the triangles (a, b, c) given.
std::unique_ptr<aiMesh> meshOf(const std::vector<aiVector3D>& vertices, const std::vector<unsigned>& corners)
{
    // The arrays are allocated with new and handed to the aiMesh, whose assimp destructor frees
    // them along with each face's indices.
    auto mesh = std::make_unique<aiMesh>();
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = static_cast<unsigned>(vertices.size());
    mesh->mVertices = new aiVector3D[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), mesh->mVertices);
    mesh->mNumFaces = static_cast<unsigned>(corners.size() / 3);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3] { corners[3 * f], corners[3 * f + 1], corners[3 * f + 2] };
    }
    return mesh;
}

TEST(SplitMesh, PartsStayWithinTheVertexAndTriangleLimitsAndKeepEveryTriangleTurnedClockwise)
{
    // 90601 vertices exceed the 65535 limit that the part checks below apply, so the mesh must
    // split.
    const unsigned side = 301; // 90601 vertices, 180000 triangles
    std::vector<aiVector3D> vertices;
    std::vector<unsigned> corners;
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x)
            vertices.emplace_back(float(x), float(y), 0);
    for (unsigned y = 0; y + 1 < side; ++y)
        for (unsigned x = 0; x + 1 < side; ++x) {
            const unsigned a = y * side + x;
            // Each grid cell gives two triangles, (a, a+1, a+side+1) and (a, a+side+1, a+side),
            // counter-clockwise seen from +z.
            corners.insert(corners.end(), { a, a + 1, a + side + 1, a, a + side + 1, a + side });
        }
    const auto mesh = meshOf(vertices, corners);
    const MeshSplit split = splitMesh(*mesh, ModelAxes(false, 1), 0);
    // 180000 triangles at no more than 65535 per part need at least 180000 / 65535 ≈ 2.75, so at
    // least 3 parts.
    ASSERT_GE(split.parts.size(), 3u);
    std::size_t triangles = 0;
    for (const MeshPart& part : split.parts) {
        EXPECT_LE(part.geometry.vertexCount(), 65535u);
        EXPECT_LE(part.geometry.indices.size() / 3, 65535u);
        EXPECT_EQ(part.geometry.weightCount, 0);
        triangles += part.geometry.indices.size() / 3;
    }
    EXPECT_EQ(triangles, corners.size() / 3);
    // Counter-clockwise seen from the model's +z is clockwise seen from the player's -z.
    const GeometryFile& first = split.parts[0].geometry;
    // The first triangle (0,0,0), (1,0,0), (1,1,0) comes out with its last two corners swapped. z
    // = 0 is unchanged by the flip of z.
    expectNear(first.positions[first.indices[0]], { 0, 0, 0 });
    expectNear(first.positions[first.indices[1]], { 1, 1, 0 });
    expectNear(first.positions[first.indices[2]], { 1, 0, 0 });
}

TEST(SplitMesh, SkinnedPartsTakeFourBonesAndRenormaliseTheLargestWeights)
{
    // Triangle 0 is moved by bones 0-4 (vertex 0 by all five), triangle 1 by bones 4 and 5.
    const auto mesh = meshOf({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 5, 0, 0 }, { 6, 0, 0 }, { 5, 1, 0 } },
        { 0, 1, 2, 3, 4, 5 });
    const std::vector<std::vector<std::pair<unsigned, float>>> influences = { // per vertex: bone, weight
        { { 0, 0.4f }, { 1, 0.2f }, { 2, 0.2f }, { 3, 0.1f }, { 4, 0.1f } }, { { 0, 1 } }, { { 0, 1 } },
        { { 4, 1 } }, { { 5, 1 } }, { { 4, 0.5f }, { 5, 0.5f } }
    };
    mesh->mNumBones = 6;
    mesh->mBones = new aiBone*[6];
    // Assimp lists weights per bone, so the per-vertex table is turned round into each bone's
    // (vertex, weight) list.
    for (unsigned b = 0; b < 6; ++b) {
        std::vector<aiVertexWeight> list;
        for (unsigned v = 0; v < influences.size(); ++v)
            for (const auto& [bone, weight] : influences[v])
                if (bone == b)
                    list.emplace_back(v, weight);
        mesh->mBones[b] = new aiBone();
        mesh->mBones[b]->mNumWeights = static_cast<unsigned>(list.size());
        mesh->mBones[b]->mWeights = new aiVertexWeight[list.size()];
        std::copy(list.begin(), list.end(), mesh->mBones[b]->mWeights);
    }
    const MeshSplit split = splitMesh(*mesh, ModelAxes(false, 1), 0);
    ASSERT_EQ(split.parts.size(), 2u);
    // Triangle 0 needs five bones but a part holds four. Vertex 0 drops bone 4 (0.1, tied with
    // bone 3), and that one dropped influence is counted. Triangle 1 goes to a part of its own
    // with bones 4 and 5.
    EXPECT_EQ(split.parts[0].bones, (std::vector<unsigned> { 0, 1, 2, 3 }));
    EXPECT_EQ(split.parts[1].bones, (std::vector<unsigned> { 4, 5 }));
    EXPECT_EQ(split.droppedInfluences, 1u);
    // Vertex 0 keeps 0.4, 0.2, 0.2, 0.1 of its five, over 0.9; bone 3, the last, takes the rest.
    const GeometryFile& first = split.parts[0].geometry;
    // A part with four bones stores three weight slots.
    EXPECT_EQ(first.weightCount, 3);
    const auto& w = first.weights[first.indices[0]];
    EXPECT_NEAR(w[0], 0.4f / 0.9f, 1e-5f);
    EXPECT_NEAR(w[1], 0.2f / 0.9f, 1e-5f);
    EXPECT_NEAR(w[2], 0.2f / 0.9f, 1e-5f);
    // Two bones: slot 0 holds bone 4's weight and the others nothing.
    const GeometryFile& second = split.parts[1].geometry;
    for (std::size_t v = 0; v < 3; ++v) {
        const D3DXVECTOR3& p = second.positions[v];
        // Vertices are identified by position because the part may order them differently from the
        // source mesh.
        const float bone4 = p.x == 6 ? 0.0f : p.y == 1 ? 0.5f : 1.0f;
        EXPECT_NEAR(second.weights[v][0], bone4, 1e-5f) << v;
        EXPECT_EQ(second.weights[v][1], 0.0f);
        EXPECT_EQ(second.weights[v][2], 0.0f);
    }
}

} // namespace
