// What a viewer sees of a scene drawn through Scene::render on the real (off-screen GL)
// device: a lit, textured mesh in its material's colour, and fog that thickens with distance.
#include "scene/model/mesh_object.h"
#include "tests/unit/scene/render/scene_builder.h"
#include "tests/unit/scene/render/scene_pixel_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using d3d8test::colourNear;

class ScenePixels : public lftest::ScenePixelTest {
protected:
    void SetUp() override
    {
        ScenePixelTest::SetUp();
        openSceneShow();
        scene.emplace("test");
        scene->loopLength = 1000;
        lftest::addCamera(*scene, { 0, 0, -10 }, { 0, 0, 0 }, 100.0f);
    }

    // The square at `position`, scaled by `size`, with material `material`.
    MeshObject& addSquare(const D3DXVECTOR3& position, float size, int material)
    {
        MeshObject& mesh = lftest::addRoot(*scene, std::make_unique<MeshObject>());
        lftest::holdAt(mesh.tm, position);
        mesh.tm.scale.resetToConstant(D3DXVECTOR3(size, size, size));
        mesh.geometry = &square;
        mesh.material = &scene->materials[static_cast<std::size_t>(material)];
        scene->opaqueObjects.push_back(&mesh);
        return mesh;
    }

    std::vector<DWORD> drawFrame() { return drawScene(0x203040, 0); }
};

TEST_F(ScenePixels, LitTexturedMeshShowsItsMaterialColourUnderTheLightAndAmbient)
{
    lftest::addMaterials(*scene, 1);
    Material& material = scene->materials[0];
    material.setColorsFromFloat(1.0f, 0.5f, 0.25f, 1.0f);
    material.texture1 = "white.tga";
    scene->params.ambient_color = 0x00404040;
    lftest::addDirectionalLight(*scene, { 0, 0, -10 }, { 0, 0, 0 }, { 1, 1, 1 });
    addSquare({ 0, 0, 0 }, 2.0f, 0);

    const std::vector<DWORD> pixels = drawFrame();
    // Diffuse (1, 128/255, 64/255) fully lit, plus the same colour x ambient 64/255:
    // (1.25 -> 1, 0.628, 0.314).
    EXPECT_TRUE(colourNear(at(pixels, 32, 24) & 0xFFFFFF, 0xFFA050));
    EXPECT_TRUE(colourNear(at(pixels, 2, 2) & 0xFFFFFF, 0x203040));
}

TEST_F(ScenePixels, FogTurnsFartherMeshesFurtherTowardsItsColour)
{
    lftest::addMaterials(*scene, 1);
    Material& material = scene->materials[0];
    material.setColorsFromFloat(0.0f, 0.0f, 0.0f, 1.0f);
    material.emissive = 0xFFFFFFFF;
    material.texture1 = "white.tga";
    scene->params.ambient_color = 0;
    scene->params.fog_color = 0x000000FF;
    scene->params.fog_percentage = 0; // from distance 1 to 0.95 x 100
    addSquare({ -2.5f, 0, 0 }, 1.0f, 0); // 10 from the camera, left
    addSquare({ 12, 0, 50 }, 6.0f, 0); // 60 from the camera, right

    const std::vector<DWORD> pixels = drawFrame();
    // White fogged by (95 - d) / 94: 0.904 at 10, 0.372 at 60.
    EXPECT_TRUE(colourNear(at(pixels, 17, 24) & 0xFFFFFF, 0xE6E6FF, 3));
    EXPECT_TRUE(colourNear(at(pixels, 43, 24) & 0xFFFFFF, 0x5F5FFF, 3));

    // At 100 percent there is no fog: both white.
    scene->params.fog_percentage = 100;
    scene->releaseStates();
    const std::vector<DWORD> clear = drawFrame();
    EXPECT_TRUE(colourNear(at(clear, 17, 24) & 0xFFFFFF, 0xFFFFFF));
    EXPECT_TRUE(colourNear(at(clear, 43, 24) & 0xFFFFFF, 0xFFFFFF));
}

} // namespace
