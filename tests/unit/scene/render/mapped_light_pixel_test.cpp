// What a viewer sees of a mapped light on the real (off-screen GL) device: its light on a
// receiver, with a caster's shadow where the caster stands between them and none where it does
// not, through a colour shadow target and through a depth shadow target.
#include "resources/shadow_target_pool.h"
#include "scene/model/mesh_object.h"
#include "scene/model/scene_library.h"
#include "tests/unit/effects/effect_fixture.h"
#include "tests/unit/scene/render/mapped_light_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

class MappedLightPixels : public lftest::EffectPixelTest {
protected:
    void SetUp() override
    {
        EffectPixelTest::SetUp();
        const std::vector<D3DCOLOR> white(4, 0xFFFFFFFF);
        openShow({ 5 }, 0, { { "white.tga", lftest::tgaPicture(2, 2, white) } });
        makeSquare();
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
        for (IUnknown* buffer : std::initializer_list<IUnknown*> { vertexBuffer, indexBuffer })
            if (buffer)
                buffer->Release();
        EffectPixelTest::TearDown();
    }

    // A 2 x 2 square in the xy plane facing -z, as one geometry of the shared buffers.
    void makeSquare()
    {
        const SceneVertex vertices[4]
            = { { { -1, -1, 0 }, { 0, 0, -1 }, 0, 1 }, { { 1, -1, 0 }, { 0, 0, -1 }, 1, 1 },
                  { { -1, 1, 0 }, { 0, 0, -1 }, 0, 0 }, { { 1, 1, 0 }, { 0, 0, -1 }, 1, 0 } };
        const WORD indices[6] = { 0, 2, 1, 1, 2, 3 }; // clockwise as seen from -z
        device->CreateVertexBuffer(sizeof vertices, 0, plainMeshFvf, D3DPOOL_MANAGED, &vertexBuffer);
        device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer);
        ASSERT_NE(vertexBuffer, nullptr);
        ASSERT_NE(indexBuffer, nullptr);
        BYTE* data = nullptr;
        vertexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices, sizeof vertices);
        vertexBuffer->Unlock();
        indexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, indices, sizeof indices);
        indexBuffer->Unlock();
        square = { vertexBuffer, indexBuffer, plainMeshFvf, 0, 4, 0, 6, 1.4142136f };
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

    std::vector<DWORD> drawFrame(std::int32_t time)
    {
        beginFrame(0x000000);
        scene->render(0, 0, time);
        return endFrame();
    }

    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    GeometryEntry square;
    std::optional<Scene> scene;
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
