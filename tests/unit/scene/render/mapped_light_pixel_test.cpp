// What a viewer sees of a mapped light on the real (off-screen GL) device: its light on a
// receiver, with a caster's shadow where the caster stands between them and none where it does
// not, through a colour shadow target and through a depth shadow target.
#include "resources/shadow_target_pool.h"
#include "scene/model/mesh_object.h"
#include "tests/unit/scene/render/mapped_light_builder.h"
#include "tests/unit/scene/render/scene_pixel_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class MappedLightPixels : public lftest::ScenePixelTest {
protected:
    void SetUp() override
    {
        ScenePixelTest::SetUp();
        openSceneShow();
        scene.emplace("test");
        scene->loopLength = 1000;
        lftest::addCamera(*scene, { 0, 0, -10 }, { 0, 0, 0 }, 100.0f);
        lftest::addMaterials(*scene, 1);
        scene->materials[0].setColorsFromFloat(0.0f, 0.0f, 0.0f, 1.0f);
        scene->materials[0].texture1 = "white.tga";
    }

    void TearDown() override
    {
        scene.reset();
        delete shadowTargetPool;
        shadowTargetPool = nullptr;
        ScenePixelTest::TearDown();
    }

    MeshObject& addSquare(const D3DXVECTOR3& position, float size, std::uint32_t fileFlags)
    {
        MeshObject& mesh = lftest::addRoot(*scene, std::make_unique<MeshObject>());
        lftest::holdAt(mesh.tm, position);
        mesh.tm.scale.resetToConstant(D3DXVECTOR3(size, size, size));
        mesh.geometry = &square;
        mesh.material = &scene->materials[0];
        mesh.flags |= fileFlags;
        scene->opaqueObjects.push_back(&mesh);
        return mesh;
    }

    std::vector<DWORD> drawFrame(std::int32_t time) { return drawScene(0x000000, time); }
};

// Green, the brightest channel of a grey.
DWORD level(DWORD pixel)
{
    return (pixel >> 8) & 0xFF;
}

TEST_F(MappedLightPixels, CasterBetweenLightAndReceiverShadowsItThroughEitherTarget)
{
    const struct {
        const char* what;
        std::int32_t shadowType;
        DWORD textureStages; // fewer than 3 take depth targets away
        PoolEntry::Kind kind;
    } cases[] = {
        { "colour target", 1, 8, PoolEntry::colour },
        { "depth target", 2, 8, PoolEntry::depth },
        { "depth asked, device without depth targets", 2, 2, PoolEntry::colour },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        context.shadowDepthFormat = D3DFMT_D24S8;
        context.caps.MaxSimultaneousTextures = c.textureStages;
        shadowTargetPool = new ShadowTargetPool;
        // The light shines from the right front onto a black wall facing the camera; the caster,
        // halfway, throws its shadow onto the middle of the wall (x and y within +-1).
        MappedLightObject& light = lftest::addMappedLight(*scene, { 6, 0, -6 }, { 0, 0, 0 }, c.shadowType, "white.tga");
        addSquare({ 0, 0, 0 }, 4.0f, FlagShadowReceiver);
        MeshObject& caster = addSquare({ 3, 0, -3 }, 0.5f, FlagShadowCaster);

        const std::vector<DWORD> shadowed = drawFrame(0);
        ASSERT_NE(light.poolSlot, -1);
        EXPECT_EQ(shadowTargetPool->entry(light.poolSlot).kind, c.kind);
        // The light's colour, lit per vertex, adds its own square: about 0.4 on the wall.
        EXPECT_LE(level(at(shadowed, 32, 24)), 0x08u) << std::hex << at(shadowed, 32, 24);
        EXPECT_LE(level(at(shadowed, 32, 20)), 0x08u) << std::hex << at(shadowed, 32, 20);
        EXPECT_GE(level(at(shadowed, 20, 24)), 0x40u) << std::hex << at(shadowed, 20, 24);

        // The caster moved out of the light's path: no shadow.
        lftest::holdAt(caster.tm, { 3, 6, -3 });
        const std::vector<DWORD> open = drawFrame(10);
        EXPECT_GE(level(at(open, 32, 24)), 0x40u) << std::hex << at(open, 32, 24);
        EXPECT_GE(level(at(open, 32, 20)), 0x40u) << std::hex << at(open, 32, 20);
    }
}

} // namespace
