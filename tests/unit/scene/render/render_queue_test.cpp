// Draw queues: which objects a view queues, the order they are drawn in, and the texture
// factors of the dot3 material kinds.
#include "resources/texture_library.h"
#include "scene/render/render_queue.h"
#include "tests/unit/scene/render/scene_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using lftest::ProbeObject;

struct Queued {
    const char* name;
    int material;
    int texture; // TextureLibrary index of the material's texture1; -1 for none
    float depth;
    bool visible = true;
};

struct SortCase {
    const char* what;
    std::vector<Queued> objects;
    std::vector<std::string> order;
};

// Queues the objects (materials 0-3, textures by index) and returns their names in queue order.
std::vector<std::string> queueOrder(const std::vector<Queued>& objects)
{
    std::vector<TextureEntry> textures(8);
    for (std::size_t i = 0; i < textures.size(); ++i)
        textures[i].index = static_cast<std::int32_t>(i);
    std::vector<Material> materials;
    for (int i = 0; i < 4; ++i)
        materials.emplace_back(i);

    std::vector<std::string> unused;
    std::vector<std::unique_ptr<ProbeObject>> probes;
    std::vector<RenderableObject*> list;
    for (const Queued& queued : objects) {
        Material& material = materials[static_cast<std::size_t>(queued.material)];
        material.texture1Entry
            = queued.texture < 0 ? nullptr : &textures[static_cast<std::size_t>(queued.texture)];
        auto probe = std::make_unique<ProbeObject>(queued.name, unused);
        probe->material = &material;
        probe->seenDepth = queued.depth;
        probe->visible = queued.visible;
        list.push_back(probe.get());
        probes.push_back(std::move(probe));
    }
    RenderQueue queue;
    collectVisible(queue, list, D3DXMATRIX(), D3DXMATRIX(), FlagCameraVisible);
    std::vector<std::string> names;
    for (const RenderEntry& entry : queue)
        names.push_back(static_cast<ProbeObject*>(entry.object)->name);
    return names;
}

TEST(RenderQueue, SortsByTextureGroupThenMaterialThenDepthNearestFirst)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SortCase cases[] = {
        { "one material: nearer first, unseen objects left out",
            { { "a", 0, 2, 5.0f }, { "b", 0, 2, 2.0f }, { "hidden", 0, 2, 1.0f, false },
                { "c", 0, 2, 9.0f } },
            { "b", "a", "c" } },
        { "materials of one texture by their average depth",
            { { "a1", 0, -1, 1.0f }, { "b1", 1, -1, 3.0f }, { "a2", 0, -1, 10.0f }, { "b2", 1, -1, 4.0f } },
            { "b1", "b2", "a1", "a2" } },
        { "texture groups by their average depth, before any material or object",
            { { "none1", 1, -1, 1.0f }, { "t1", 0, 4, 8.0f }, { "none2", 2, -1, 20.0f },
                { "t2", 0, 4, 9.0f } },
            { "t1", "t2", "none1", "none2" } },
        { "equal averages: texture and material numbers, then list order",
            { { "m1", 1, 3, 5.0f }, { "m0", 0, 3, 5.0f }, { "t7", 2, 7, 5.0f }, { "m0b", 0, 3, 5.0f } },
            { "m0", "m0b", "m1", "t7" } },
        { "broken depths sort farthest and keep the order strict",
            { { "nan", 0, -1, nan }, { "near", 0, -1, 1.0f }, { "inf", 0, -1, inf },
                { "far", 0, -1, 1e30f } },
            { "near", "far", "nan", "inf" } },
    };
    for (const SortCase& c : cases)
        EXPECT_EQ(queueOrder(c.objects), c.order) << c.what;
}

TEST(RenderQueue, VisibilityBitFollowsTheLatestViewAndLeavesTheOtherBits)
{
    std::vector<std::string> unused;
    Material material(0);
    ProbeObject seen("seen", unused), unseen("unseen", unused), bare("bare", unused);
    seen.material = unseen.material = &material;
    seen.flags = FlagConstructed | FlagShadowCaster;
    unseen.flags = FlagConstructed | FlagShadowReceiver | FlagCameraVisible | 0x40;
    unseen.visible = false;
    bare.flags = FlagConstructed | FlagCameraVisible; // no material: never queued
    const std::vector<RenderableObject*> list { &seen, &unseen, &bare };

    RenderQueue queue;
    collectVisible(queue, list, D3DXMATRIX(), D3DXMATRIX(), FlagCameraVisible);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].object, &seen);
    EXPECT_EQ(seen.flags, FlagConstructed | FlagShadowCaster | FlagCameraVisible);
    EXPECT_EQ(unseen.flags, FlagConstructed | FlagShadowReceiver | 0x40u);
    EXPECT_EQ(bare.flags, FlagConstructed);

    // Another bit (a mapped light's) leaves the camera's alone.
    unseen.visible = true;
    seen.visible = false;
    collectVisible(queue, list, D3DXMATRIX(), D3DXMATRIX(), 0x20);
    EXPECT_EQ(seen.flags, FlagConstructed | FlagShadowCaster | FlagCameraVisible);
    EXPECT_EQ(unseen.flags, FlagConstructed | FlagShadowReceiver | 0x60u);
}

D3DXMATRIX lookingFrom(const D3DXVECTOR3& eye, const D3DXVECTOR3& at)
{
    D3DXMATRIX view;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    return view;
}

TEST(RenderQueue, LightDirectionFactorIsTheMirroredViewDirectionInRedAndGreen)
{
    struct Case {
        D3DXVECTOR3 eye, at, lightPosition, object;
        D3DCOLOR factor;
    };
    const Case cases[] = {
        // Seen from -z: an object left of the light lies towards -x, mirrored to red.
        { { 0, 0, -10 }, { 0, 0, 0 }, { 0, 0, -10 }, { -5, 0, 0 }, 0x00FF0000 },
        { { 0, 0, -10 }, { 0, 0, 0 }, { 0, 0, -10 }, { 5, 0, 0 }, 0x00000000 },
        { { 0, 0, -10 }, { 0, 0, 0 }, { 0, 0, -10 }, { 0, 5, 0 }, 0x0000FF00 },
        // Diagonal: both channels at 1/sqrt(2), truncate(180.3 + 0.5) = 180.
        { { 0, 0, -10 }, { 0, 0, 0 }, { 0, 0, 0 }, { -1, 1, 0 }, 0x00B4B400 },
        // Straight along the view: no direction left after dropping z.
        { { 0, 0, -10 }, { 0, 0, 0 }, { 0, 0, -10 }, { 0, 0, 5 }, 0x00000000 },
        // The view's translation does not move a direction: a camera off to the side sees the
        // same upward direction.
        { { 3, 0, -10 }, { 3, 0, 0 }, { 3, 0, -10 }, { 3, 5, 0 }, 0x0000FF00 },
        // Seen from +x looking at -x, the view turns the direction: world +z is to the right,
        // so -z is left.
        { { 10, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, -4 }, 0x00FF0000 },
    };
    for (const Case& c : cases) {
        FactorLight light;
        light.light.Position = c.lightPosition;
        light.view = lookingFrom(c.eye, c.at);
        EXPECT_EQ(lightDirectionFactor(c.object, light), c.factor)
            << std::hex << c.factor << " for (" << c.object.x << ", " << c.object.y << ", " << c.object.z
            << ")";
    }
}

TEST(RenderQueue, LightColourFactorIsTheDiffuseColourWithTheAmbientRedAsAlpha)
{
    struct Case {
        D3DCOLORVALUE diffuse;
        D3DCOLORVALUE ambient;
        D3DCOLOR factor;
    };
    const Case cases[] = {
        { { 1.0f, 0.5f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f, 0.0f }, 0xFFFF8000 },
        { { 2.0f, -1.0f, 0.25f, 0.0f }, { 0.25f, 1.0f, 1.0f, 1.0f }, 0x40FF0040 }, // clamped; 63.75 -> 64
    };
    for (const Case& c : cases) {
        FactorLight light;
        light.light.Diffuse = c.diffuse;
        light.ambient = c.ambient;
        EXPECT_EQ(lightColourFactor(light), c.factor) << std::hex << c.factor;
    }
}

} // namespace
