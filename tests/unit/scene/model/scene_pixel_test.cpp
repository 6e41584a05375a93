// What a viewer sees on the real device: a lit mesh in its material's colour, a skinned
// surface that follows its bones, and a sprite that faces the camera from any side.
#include "display/display_context.h"
#include "scene/model/camera_object.h"
#include "scene/model/light_object.h"
#include "scene/model/material.h"
#include "scene/model/mesh_object.h"
#include "scene/model/scene_library.h"
#include "services/singletons.h"
#include "tests/support/installed_device.h"
#include "tests/unit/platform/d3d8/gl_device_fixture.h"
#include "tests/unit/scene/model/scene_model_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using lftest::placeAt;
using lftest::updateAll;

// Width and height of the render target in pixels; the centre pixel is 32.
constexpr UINT size = 64;
// As the view transform, it puts the eye at the origin looking along +Z, so scene coordinates are
// also camera coordinates.
const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// Vertex layout for blendedMeshFvf: position, three blend weights, normal, texture coordinates.
// Only weights[0] is ever set; the other two stay zero.
struct BlendedVertex {
    D3DXVECTOR3 position;
    float weights[3];
    D3DXVECTOR3 normal;
    float u, v;
};
// 3 x 12 + 2 x 4 = 44 bytes with no padding. quadGeometry copies the array byte for byte, so this
// size must equal the stride that blendedMeshFvf describes.
static_assert(sizeof(BlendedVertex) == 44);

class ScenePixelTest : public d3d8test::GlDeviceTest {
protected:
    void SetUp() override
    {
        d3d8test::DeviceSetup setup;
        setup.width = size;
        setup.height = size;
        open(setup);
        ASSERT_NE(device, nullptr);
        lftest::installDevice(device, params, context);
        MaterialCaps::reset();

        D3DXMATRIX projection;
        // A quarter-turn field of view with aspect 1 means the view spans plus or minus z units at
        // depth z. A half-width w at depth z therefore covers w / z x 32 pixels either side of the
        // centre.
        D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 1.0f, 100.0f);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // With depth testing off, the order of draws alone decides what is seen.
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // Zero global ambient leaves the light's diffuse term as the lit test's only colour.
        device->SetRenderState(D3DRS_AMBIENT, 0);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // Each test draws inside this scene. shown() closes it and reopens it around every pixel
        // read.
        device->BeginScene();
    }

    void TearDown() override
    {
        // quadGeometry stores its buffers in these members, so the last pair it created is
        // released here.
        if (vertices)
            vertices->Release();
        if (indices)
            indices->Release();
        MaterialCaps::reset();
        lftest::uninstallDevice();
        close();
    }

    // Two triangles over the corners (top left, top right, bottom left, bottom right) as the
    // shared buffers hold them.
    template <class Vertex> GeometryEntry quadGeometry(const Vertex (&corners)[4], DWORD fvf)
    {
        // The new buffers overwrite the vertices and indices members. A second call must therefore
        // follow a release of the previous pair, as the skinned test does.
        device->CreateVertexBuffer(sizeof corners, 0, fvf, D3DPOOL_MANAGED, &vertices);
        BYTE* data = nullptr;
        vertices->Lock(0, 0, &data, 0);
        std::memcpy(data, corners, sizeof corners);
        vertices->Unlock();
        // Triangles 0-1-2 and 2-1-3 share the diagonal from top right to bottom left.
        const WORD order[6] = { 0, 1, 2, 2, 1, 3 };
        device->CreateIndexBuffer(sizeof order, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices);
        indices->Lock(0, 0, &data, 0);
        std::memcpy(data, order, sizeof order);
        indices->Unlock();
        GeometryEntry entry;
        entry.vertexBuffer = vertices;
        entry.indexBuffer = indices;
        entry.fvf = fvf;
        entry.vertexCount = 4;
        entry.indexCount = 6;
        entry.boundingRadius = 1.0f;
        return entry;
    }

    DWORD shown(UINT x, UINT y)
    {
        // The scene is ended before the pixel is read and begun again afterwards, so draws that
        // follow still fall inside a scene.
        device->EndScene();
        const DWORD colour = pixel(x, y);
        device->BeginScene();
        return colour;
    }

    DisplayContext context { nullptr };
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
};

TEST_F(ScenePixelTest, LitMeshShowsItsMaterialUnderADirectionalLight)
{
    // A square at depth 5 facing the eye, large enough to fill the view.
    const SceneVertex corners[4]
        = { { { -10, 10, 5 }, { 0, 0, -1 }, 0, 0 }, { { 10, 10, 5 }, { 0, 0, -1 }, 1, 0 },
              { { -10, -10, 5 }, { 0, 0, -1 }, 0, 1 }, { { 10, -10, 5 }, { 0, 0, -1 }, 1, 1 } };
    GeometryEntry entry = quadGeometry(corners, plainMeshFvf);
    Material material;
    // Diffuse 0xFF8000 means red 1, green 0.5, blue 0.
    material.diffuse = 0xFFFF8000;
    material.ambient = 0xFF000000;
    material.recordStateBlock(0);

    SceneObject target;
    placeAt(target, D3DXVECTOR3(0, 0, 1));
    AimedLightObject light(D3DLIGHT_DIRECTIONAL);
    placeAt(light, D3DXVECTOR3(0, 0, 0));
    light.color.resetToConstant(D3DXVECTOR3(0.5f, 1.0f, 1.0f));
    // The light sits at the origin and aims at a target at (0, 0, 1), so it shines along +Z,
    // straight onto normals of (0, 0, -1).
    light.setTarget(&target);
    MeshObject mesh;
    placeAt(mesh, D3DXVECTOR3(0, 0, 0));
    mesh.material = &material;
    mesh.geometry = &entry;
    updateAll({ &target, &light, &mesh });

    device->SetRenderState(D3DRS_LIGHTING, 1);
    light.applyLight(0);
    device->LightEnable(0, TRUE);
    material.apply(0);
    mesh.draw();
    // Diffuse = light x material at normal incidence: red 0.5 x 1, green 1 x 0.5.
    EXPECT_TRUE(d3d8test::colourNear(shown(size / 2, size / 2) & 0xFFFFFF, 0x808000));
}

TEST_F(ScenePixelTest, SkinnedVerticesFollowTheBonesTheirWeightsChoose)
{
    // A small square round the origin; its world is wherever the bones put it.
    struct Case {
        // Bone 0 is the node at x = -5 and bone 1 the node at x = +5. Both are offset 10 units
        // ahead.
        float weight; // of bone 0; bone 1 takes the rest
        UINT litX, darkX;
    };
    // With weight 1 the square lands at x = -5, depth 10, which is -5 / 10 x 32 = -16 pixels from
    // the centre, so pixel 16. With weight 0 it lands at pixel 48. The square is 3.2 pixels wide
    // either side, so the opposite pixel stays black.
    const Case cases[] = { { 1.0f, 16, 48 }, { 0.0f, 48, 16 } };
    for (const Case& c : cases) {
        const BlendedVertex corners[4] = { { { -1, 1, 0 }, { c.weight, 0, 0 }, { 0, 0, -1 }, 0, 0 },
            { { 1, 1, 0 }, { c.weight, 0, 0 }, { 0, 0, -1 }, 1, 0 },
            { { -1, -1, 0 }, { c.weight, 0, 0 }, { 0, 0, -1 }, 0, 1 },
            { { 1, -1, 0 }, { c.weight, 0, 0 }, { 0, 0, -1 }, 1, 1 } };
        // The previous case's buffers are released before quadGeometry replaces them.
        if (vertices)
            vertices->Release();
        if (indices)
            indices->Release();
        GeometryEntry entry = quadGeometry(corners, blendedMeshFvf);
        SceneObject left, right;
        placeAt(left, D3DXVECTOR3(-5, 0, 0));
        placeAt(right, D3DXVECTOR3(5, 0, 0));
        updateAll({ &left, &right });
        SkinnedMeshObject skinned;
        skinned.geometry = &entry;
        D3DXMATRIX ahead;
        D3DXMatrixTranslation(&ahead, 0, 0, 10);
        skinned.bones = { { &left, ahead }, { &right, ahead } };

        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        // No culling, so the square is drawn whichever way its winding turns after skinning.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTexture(0, nullptr);
        // With lighting off and no texture, the square shows white against the black clear.
        skinned.draw();
        EXPECT_TRUE(d3d8test::colourNear(shown(c.litX, size / 2) & 0xFFFFFF, 0xFFFFFF)) << c.weight;
        EXPECT_TRUE(d3d8test::colourNear(shown(c.darkX, size / 2) & 0xFFFFFF, 0)) << c.weight;
    }
}

TEST_F(ScenePixelTest, SpritesFaceTheCameraFromAnySide)
{
    SceneObject origin;
    placeAt(origin, D3DXVECTOR3(0, 0, 0));
    SpriteObject sprite;
    placeAt(sprite, D3DXVECTOR3(0, 0, 0));
    sprite.halfWidth = 2.0f; // 2 of the 10 units the view spans either side at distance 10
    sprite.halfHeight = 1.0f;
    updateAll({ &origin, &sprite });
    // Each eye is exactly 10 units from the sprite ((-6)^2 + 8^2 = 100), so the sprite covers the
    // same pixels from every side.
    for (const D3DXVECTOR3& eye : { D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(-6, 0, 8) }) {
        ViewTrio trio;
        trio.target = &origin;
        buildViewProjection(trio, eye, 0.0f, 1.5707964f, 1.0f, 100.0f);
        device->SetTransform(D3DTS_VIEW, &trio.view);
        computeBillboardBasis(trio.view);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        // Counter-clockwise culling would drop the sprite if its front turned away from the eye,
        // so a white centre shows that it faces the camera.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetTexture(0, nullptr);
        sprite.draw();
        // About 6.4 pixels either side across and 3.2 up and down from the centre.
        const UINT c = size / 2;
        // Pixels 5 and 6 from the centre lie inside the 6.4-pixel half-width; pixel 9 lies outside
        // it.
        EXPECT_TRUE(d3d8test::colourNear(shown(c + 5, c) & 0xFFFFFF, 0xFFFFFF)) << eye.x;
        EXPECT_TRUE(d3d8test::colourNear(shown(c - 6, c) & 0xFFFFFF, 0xFFFFFF)) << eye.x;
        EXPECT_TRUE(d3d8test::colourNear(shown(c + 9, c) & 0xFFFFFF, 0)) << eye.x;
        // Pixel 2 below the centre lies inside the 3.2-pixel half-height; pixel 5 lies outside it.
        EXPECT_TRUE(d3d8test::colourNear(shown(c, c + 2) & 0xFFFFFF, 0xFFFFFF)) << eye.x;
        EXPECT_TRUE(d3d8test::colourNear(shown(c, c + 5) & 0xFFFFFF, 0)) << eye.x;
    }
}

} // namespace
