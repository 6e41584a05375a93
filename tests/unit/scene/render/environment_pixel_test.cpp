// What a viewer sees in an environment-mapped mirror on the real (off-screen GL) device: the
// scene around the mirror, in the direction the mirror turns the view, with the camera
// looking along a world axis other than the cube's own.
#include "scene/model/mesh_object.h"
#include "tests/unit/scene/render/scene_builder.h"
#include "tests/unit/scene/render/scene_pixel_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using d3d8test::colourNear;

constexpr float quarterTurn = D3DX_PI / 2;
constexpr float eighthTurn = D3DX_PI / 4;

class EnvironmentPixels : public lftest::ScenePixelTest {
protected:
    void SetUp() override
    {
        ScenePixelTest::SetUp();
        openSceneShow(1);
    }

    // A camera looking along world +X (so camera space and world space differ), six sprites
    // of distinct colours 12 units from the origin along +X, -X, +Y, -Y, +Z, -Z, and a 4 x 4
    // mirror at the origin (cube reflection only), turned by `turn`.
    void build(const D3DXMATRIX& turn)
    {
        scene.emplace("test");
        scene->loopLength = 1000;
        scene->params.ambient_color = 0;
        lftest::addCamera(*scene, { -10, 0, 0 }, { 0, 0, 0 }, 100.0f);
        for (const D3DCOLOR colour : sideColours) {
            scene->materials.emplace_back(static_cast<std::int32_t>(scene->materials.size()));
            Material& material = scene->materials.back();
            material.setColorsFromFloat(0.0f, 0.0f, 0.0f, 1.0f);
            material.emissive = 0xFF000000 | colour;
            material.texture1 = "white.tga";
        }
        scene->materials.emplace_back(6);
        scene->materials.back().material_type = 6;
        const D3DXVECTOR3 sides[6] = { { 12, 0, 0 }, { -12, 0, 0 }, { 0, 12, 0 }, { 0, -12, 0 }, { 0, 0, 12 },
            { 0, 0, -12 } };
        for (std::size_t i = 0; i < 6; ++i) {
            SpriteObject& sprite = lftest::addRoot(*scene, std::make_unique<SpriteObject>());
            lftest::holdAt(sprite.tm, sides[i]);
            sprite.halfWidth = sprite.halfHeight = 4.0f;
            sprite.material = &scene->materials[i];
            scene->opaqueObjects.push_back(&sprite);
        }
        MeshObject& mirror = lftest::addRoot(*scene, std::make_unique<MeshObject>());
        lftest::holdAt(mirror.tm, { 0, 0, 0 });
        mirror.tm.scale.resetToConstant(D3DXVECTOR3(2, 2, 2));
        mirror.tm.staticRotation = turn;
        mirror.geometry = &square;
        mirror.material = &scene->materials[6];
        scene->opaqueObjects.push_back(&mirror);
    }

    static constexpr D3DCOLOR sideColours[6] = { 0xFF0000, 0x00FFFF, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFFFF00 };
};

D3DXMATRIX turnYThenZ(float y, float z)
{
    D3DXMATRIX aboutY, aboutZ, turn;
    D3DXMatrixRotationY(&aboutY, y);
    D3DXMatrixRotationZ(&aboutZ, z);
    D3DXMatrixMultiply(&turn, &aboutY, &aboutZ);
    return turn;
}

TEST_F(EnvironmentPixels, TheMirrorShowsWhatLiesWhereItTurnsTheView)
{
    const struct {
        float aboutY, aboutZ; // the mirror's turn; a quarter turn about y faces the camera
        int side; // index into sideColours of what its centre reflects
    } cases[] = {
        { quarterTurn, 0.0f, 1 }, // facing the camera: straight back, behind the camera (-X)
        { quarterTurn + eighthTurn, 0.0f, 4 }, // +Z
        { eighthTurn, 0.0f, 5 }, // -Z
        { quarterTurn, eighthTurn, 3 }, // tilted up: -Y
        { quarterTurn, -eighthTurn, 2 }, // tilted down: +Y
    };
    for (const auto& c : cases) {
        build(turnYThenZ(c.aboutY, c.aboutZ));
        const std::vector<DWORD> pixels = drawScene(0x000000, 0);
        EXPECT_TRUE(colourNear(at(pixels, width / 2, height / 2) & 0xFFFFFF, sideColours[c.side]))
            << c.aboutY << " " << c.aboutZ;
    }
}

} // namespace
