// Meshes, skinned meshes and sprites on the recording device: their draw calls, the
// vertex-processing blocks and shader registers they use, and the view test.
#include "scene/model/mesh_object.h"

#include "scene/model/material.h"
#include "scene/model/scene_library.h"
#include "tests/unit/scene/model/scene_model_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using lftest::placeAt;
using lftest::resourceName;
using lftest::updateAll;

const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

D3DXMATRIX translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

class MeshTest : public lftest::SceneModelTest {
protected:
    ~MeshTest() override
    {
        if (vertices)
            vertices->Release();
        if (indices)
            indices->Release();
    }

    // Both buffers are sized for 64 vertices at the widest stride (44) and 96 sixteen-bit indices,
    // and the creation calls are cleared from the log. Base vertex 7, 24 vertices, start index 12
    // and 36 indices give the 12 primitives that drawCalls expects.
    GeometryEntry geometryOf(DWORD fvf, float radius = 1.0f)
    {
        device().CreateVertexBuffer(64 * 44, 0, 0, D3DPOOL_MANAGED, &vertices);
        device().CreateIndexBuffer(96 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices);
        device().clearCalls();
        GeometryEntry entry;
        entry.vertexBuffer = vertices;
        entry.indexBuffer = indices;
        entry.fvf = fvf;
        entry.baseVertex = 7;
        entry.vertexCount = 24;
        entry.startIndex = 12;
        entry.indexCount = 36;
        entry.boundingRadius = radius;
        return entry;
    }

    // This is the expected tail of every indexed draw: the stream at the given stride, indices
    // based at vertex 7, and one draw of 36 / 3 = 12 primitives from index 12.
    std::vector<std::string> drawCalls(UINT stride)
    {
        return { "SetStreamSource(0, " + resourceName(vertices) + ", " + std::to_string(stride) + ")",
            "SetIndices(" + resourceName(indices) + ", 7)", "DrawIndexedPrimitive(4, 0, 24, 12, 12)" };
    }

    // The count is clamped to the log size, so asking for more calls than were made returns the
    // whole log.
    std::vector<std::string> lastCalls(std::size_t n)
    {
        const std::vector<std::string>& all = device().calls();
        return { all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end() };
    }

    std::vector<float> row(const D3DXMATRIX& m, int r) { return { m(r, 0), m(r, 1), m(r, 2), m(r, 3) }; }

    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
};

// Each of the six blocks is applied in turn and checked for its software-processing flag and
// vertex-blend count. Only usageVP4 and usageShaderVP are software, and per the table, blocks 3 to
// 5 turn software processing on.
TEST_F(MeshTest, VertexProcessingBlocksFollowTheDisplayContextsUsages)
{
    display().usageVP = 0;
    display().usageVP2 = 0;
    display().usageVP4 = D3DUSAGE_SOFTWAREPROCESSING;
    display().usageShaderVP = D3DUSAGE_SOFTWAREPROCESSING;
    // The blend counts per block are 0, 0, 1, 2, 3 and 0.
    const DWORD expected[6][2] = { { 0, 0 }, { 0, 0 }, { 0, 1 }, { 1, 2 }, { 1, 3 }, { 1, 0 } };
    for (std::size_t block = 0; block < 6; ++block) {
        VertexProcessingStates::instance().apply(block);
        EXPECT_EQ(device().renderState(D3DRS_SOFTWAREVERTEXPROCESSING), expected[block][0]) << block;
        EXPECT_EQ(device().renderState(D3DRS_VERTEXBLEND), expected[block][1]) << block;
    }
    EXPECT_EQ(VertexProcessingStates::instance().blockCount(), 6u);
}

TEST_F(MeshTest, RigidMeshDrawsItsRecordWithItsWorldOrNothingWithoutUsableGeometry)
{
    openLibraries();
    Material material;
    material.recordStateBlock(0);
    GeometryEntry entry = geometryOf(plainMeshFvf);
    MeshObject mesh;
    mesh.material = &material;
    placeAt(mesh, D3DXVECTOR3(1, 2, 3));
    updateAll({ &mesh });

    mesh.draw();
    // Without geometry, draw makes no device calls at all.
    EXPECT_TRUE(device().calls().empty()); // no geometry yet
    mesh.geometry = &entry;
    entry.fvf = blendedMeshFvf;
    mesh.draw();
    // A rigid mesh draws nothing when its geometry has the blended vertex format.
    EXPECT_TRUE(device().calls().empty()); // blended vertices are not a rigid mesh's

    entry.fvf = plainMeshFvf;
    mesh.draw();
    // The world transform is the object's placement, here translation(1, 2, 3), and vertex
    // blending is off.
    EXPECT_EQ(D3DXMATRIX(device().transform(D3DTS_WORLD)), translation(1, 2, 3));
    EXPECT_EQ(device().renderState(D3DRS_VERTEXBLEND), 0u);
    EXPECT_EQ(
        device().callsTo("SetVertexShader"), std::vector<std::string> { "SetVertexShader(0x00000112)" });
    // The draw tail uses stride 32 for the plain format.
    EXPECT_EQ(lastCalls(3), drawCalls(32));
}

// With a vertex shader, no SetTransform is issued, and the world goes into the shader registers.
TEST_F(MeshTest, MeshesWithAVertexShaderGetTheirMatricesAsRegisters)
{
    addShader("lit.vso", false);
    openLibraries();
    Material material;
    material.vertex_shader = "lit.vso";
    material.recordStateBlock(0);
    // This transform stands in for view times projection in the constant block. A translation of
    // 10 along z shows up in register 18.
    lightConstantBlock.transform = translation(0, 0, 10);
    GeometryEntry entry = geometryOf(plainMeshFvf);
    MeshObject mesh;
    mesh.material = &material;
    mesh.geometry = &entry;
    placeAt(mesh, D3DXVECTOR3(1, 2, 3));
    updateAll({ &mesh });
    mesh.draw();

    EXPECT_EQ(lastCalls(3), drawCalls(32));
    EXPECT_EQ(device().vertexShader(), shaderHandle("lit.vso"));
    EXPECT_TRUE(device().callsTo("SetTransform").empty());
    // Register 0 is the first column of the world, carrying x translation 1.
    EXPECT_EQ(vertexConstant(0), (std::vector<float> { 1, 0, 0, 1 })); // transposed world
    // Each bone takes four registers, so a rigid mesh fills 0 to 3 and leaves register 4 zero.
    EXPECT_EQ(vertexConstant(4), (std::vector<float> { 0, 0, 0, 0 })); // no further bones
    // World × translation(0,0,10) has a third column of (0,0,1,3+10).
    EXPECT_EQ(vertexConstant(18), (std::vector<float> { 0, 0, 1, 13 })); // world x view-projection
    EXPECT_EQ(device().renderState(D3DRS_VERTEXBLEND), 0u);
}

TEST_F(MeshTest, SkinnedMeshesDrawWithTheirBoneProductsAndTheBlockOfTheirBoneCount)
{
    addShader("skin.2.vso", false);
    openLibraries();
    Material material;
    material.recordStateBlock(0);
    SceneObject first, second;
    placeAt(first, D3DXVECTOR3(1, 0, 0));
    placeAt(second, D3DXVECTOR3(0, 2, 0));
    updateAll({ &first, &second });
    GeometryEntry entry = geometryOf(blendedMeshFvf);
    SkinnedMeshObject skinned;
    skinned.material = &material;
    skinned.geometry = &entry;
    // Each bone pairs a scene object with an offset. The product of offset and world gives
    // translation(1,0,5) for the first bone and translation(0,2,6) for the second.
    skinned.bones = { { &first, translation(0, 0, 5) }, { &second, translation(0, 0, 6) } };
    {
        lftest::MatrixStack stack;
        // animate pushes nothing net onto the stack, because the bones place the skinned mesh
        // rather than its own transform.
        skinned.animate(100, stack.get());
        EXPECT_TRUE(D3DXMatrixIsIdentity(stack.get()->GetTop())); // its bones place it
    }
    skinned.draw();
    EXPECT_EQ(D3DXMATRIX(device().transform(D3DTS_WORLDMATRIX(0))), translation(1, 0, 5));
    EXPECT_EQ(D3DXMATRIX(device().transform(D3DTS_WORLDMATRIX(1))), translation(0, 2, 6));
    // World matrices beyond the bone count are set to identity.
    EXPECT_EQ(D3DXMATRIX(device().transform(D3DTS_WORLDMATRIX(2))), identity);
    EXPECT_EQ(D3DXMATRIX(device().transform(D3DTS_WORLDMATRIX(3))), identity);
    // Two bones blend with one weight, and the fixed-function format is passed as the vertex
    // shader.
    EXPECT_EQ(device().renderState(D3DRS_VERTEXBLEND), DWORD(D3DVBF_1WEIGHTS));
    EXPECT_EQ(device().vertexShader(), blendedMeshFvf);
    EXPECT_EQ(lastCalls(3), drawCalls(44));

    // With a shader for two bones, the bone products become registers instead.
    material.vertex_shader = "skin.vso";
    // The block must be recorded again after the vertex shader changes, so that the two-bone
    // shader is looked up.
    material.recordStateBlock(0);
    device().clearCalls();
    skinned.draw();
    EXPECT_TRUE(device().callsTo("SetTransform").empty());
    EXPECT_EQ(device().vertexShader(), shaderHandle("skin.2.vso"));
    // Bone 1 occupies registers 4 to 7. Register 3 ends bone 0's transposed matrix, register 6
    // holds bone 1's z row with translation 6, and register 8 stays zero because there is no third
    // bone.
    EXPECT_EQ(vertexConstant(3), (std::vector<float> { 0, 0, 0, 1 }));
    EXPECT_EQ(vertexConstant(6), (std::vector<float> { 0, 0, 1, 6 }));
    EXPECT_EQ(vertexConstant(8), (std::vector<float> { 0, 0, 0, 0 }));
}

TEST_F(MeshTest, BindingGeometryMarksTheMaterialsUsage)
{
    Material material;
    MeshObject mesh;
    mesh.material = &material;
    mesh.geometryName = "absent";
    // An unknown geometry name leaves the geometry null.
    mesh.bindGeometry();
    EXPECT_EQ(mesh.geometry, nullptr);
    SkinnedMeshObject skinned;
    skinned.material = &material;
    skinned.bones.resize(3);
    skinned.bindGeometry();
    // Both the rigid and the three-bone skinned binding mark the shared material, and their marks
    // combine into the mask 0x9.
    EXPECT_EQ(material.usageMask, 0x9u);
    float depth = 0.0f;
    // A mesh with no geometry is never visible.
    EXPECT_FALSE(mesh.viewDepth(identity, identity, depth));
}

// With identity view and projection and a bounding radius of 1, a visible mesh's depth is its
// centre z minus √3. A culled mesh reports its centre z.
TEST_F(MeshTest, ViewDepthCullsMeshesWhollyBehindOrBesideTheView)
{
    GeometryEntry entry = geometryOf(plainMeshFvf, 1.0f);
    const float reach = std::sqrt(3.0f);
    struct Case {
        D3DXVECTOR3 position;
        bool visible;
        float depth;
    };
    const Case cases[] = {
        { { 0, 0, 10 }, true, 10 - reach }, { { 0, 0, -5 }, false, -5 }, // behind the camera
        { { 0, 0, 0.5f }, true, 0.5f - reach }, // straddling the near limit
        { { 20, 0, 5 }, false, 5 }, // beside the cone
        { { 0, -20, 5 }, false, 5 }, // below it
        { { 6, 0, 5 }, true, 5 - reach }, // reaching into it
    };
    for (const Case& c : cases) {
        MeshObject mesh;
        mesh.geometry = &entry;
        placeAt(mesh, c.position);
        updateAll({ &mesh });
        float depth = -100.0f;
        EXPECT_EQ(mesh.viewDepth(identity, identity, depth), c.visible)
            << c.position.x << " " << c.position.z;
        EXPECT_NEAR(depth, c.depth, 1e-5f) << c.position.x << " " << c.position.z;
    }

    // A skinned mesh is seen when any bone is; its depth is the nearest bone's.
    SceneObject behind, ahead;
    placeAt(behind, D3DXVECTOR3(0, 0, -50));
    placeAt(ahead, D3DXVECTOR3(0, 0, 20));
    updateAll({ &behind, &ahead });
    SkinnedMeshObject skinned;
    skinned.geometry = &entry;
    // With no bones, a skinned mesh is not visible, and its depth argument stays at 7.
    float depth = 7.0f;
    EXPECT_FALSE(skinned.viewDepth(identity, identity, depth));
    EXPECT_EQ(depth, 7.0f);
    skinned.bones = { { &behind, identity }, { &ahead, identity } };
    EXPECT_TRUE(skinned.viewDepth(identity, identity, depth));
    // The nearest bone sets the depth even though that bone alone is behind the camera: -50 - √3.
    EXPECT_NEAR(depth, -50 - reach, 1e-4f);
    skinned.bones.pop_back();
    // With only the bone behind the camera left, the mesh is culled.
    EXPECT_FALSE(skinned.viewDepth(identity, identity, depth));
}

TEST_F(MeshTest, SpritesFaceTheViewerAndSpinByTheirAngle)
{
    // The billboard basis is shared state. An identity view makes the corners come out in plain x
    // and y.
    computeBillboardBasis(identity);
    SpriteObject sprite;
    sprite.halfWidth = 1.0f;
    sprite.halfHeight = 2.0f;
    placeAt(sprite, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 5, 5)); // scale does not size it
    updateAll({ &sprite });

    struct Case {
        float angle;
        float corners[4][2];
    };
    // With half-width 1 and half-height 2, the corners run from top-left to bottom-right. A
    // quarter turn swaps the roles of x and y, so the first corner moves from (-1,2) to (2,1).
    const Case cases[] = {
        { 0.0f, { { -1, 2 }, { 1, 2 }, { -1, -2 }, { 1, -2 } } },
        { 1.5707964f, { { 2, 1 }, { 2, -1 }, { -2, 1 }, { -2, -1 } } },
    };
    for (const Case& c : cases) {
        device().clearCalls();
        // The sprite draws with the angle stored in its transform, so setting it directly picks
        // the spin.
        sprite.tm.lastAngle = c.angle;
        sprite.draw();
        // The sprite is drawn as a single two-triangle strip whose vertices are passed with the
        // draw. It uses the plain format, faces -z, and its texture corners run 0..1.
        ASSERT_EQ(device().draws().size(), 1u);
        const lftest::TraceDraw& quad = device().draws()[0];
        EXPECT_EQ(quad.type, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(quad.primitiveCount, 2u);
        EXPECT_EQ(quad.vertexShader, plainMeshFvf);
        SceneVertex v[4];
        ASSERT_EQ(quad.vertices.size(), sizeof v);
        std::memcpy(v, quad.vertices.data(), sizeof v);
        const float uv[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[i].position.x, c.corners[i][0], 1e-5f) << c.angle << " " << i;
            EXPECT_NEAR(v[i].position.y, c.corners[i][1], 1e-5f) << c.angle << " " << i;
            EXPECT_EQ(v[i].position.z, 0.0f);
            EXPECT_EQ(v[i].normal, D3DXVECTOR3(0, 0, -1));
            EXPECT_EQ(v[i].u, uv[i][0]);
            EXPECT_EQ(v[i].v, uv[i][1]);
        }
        // The world stays identity because the corners are already placed, which is also why the
        // 5× scale has no effect.
        EXPECT_EQ(D3DXMATRIX(device().transform(D3DTS_WORLD)), identity);
    }
}

TEST(BillboardBasis, FollowsTheInverseOfTheView)
{
    D3DXMATRIX view;
    // A quarter turn about y makes the basis point toward the viewer along +x, to the right along
    // +z, and down along -y.
    D3DXMatrixRotationY(&view, 1.5707964f); // looking along -x
    computeBillboardBasis(view);
    EXPECT_NEAR(billboardBasis.towardViewer.x, 1.0f, 1e-5f);
    EXPECT_NEAR(billboardBasis.right.z, 1.0f, 1e-5f);
    EXPECT_NEAR(billboardBasis.down.y, -1.0f, 1e-5f);
    computeBillboardBasis(D3DXMATRIX()); // a view without inverse keeps the last basis
    EXPECT_NEAR(billboardBasis.towardViewer.x, 1.0f, 1e-5f);
    // The identity basis is restored so that later tests, which share this global, start from a
    // plain view.
    computeBillboardBasis(identity);
}

} // namespace
