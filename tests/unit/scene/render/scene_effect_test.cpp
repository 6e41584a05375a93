// The "Scene" effect: found by name at load time, drawing its scene through its own camera
// index, elapsed time and target, and dropping the scene's states when released.
#include "scene/model/scene_library.h"
#include "tests/unit/effects/effect_fixture.h"
#include "tests/unit/scene/render/scene_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using lftest::RegisteredEffect;

// Builds one scene "intro" in a fresh SceneLibrary for the "Scene" effect to find by name: loop
// length 10000, two cameras looking at the origin from z -10 and z -20, one material and a probe
// object that appends to `drawn` on each draw and counts its animations.
class SceneEffectTrace : public lftest::EffectTraceTest {
protected:
    void SetUp() override
    {
        openShow({ 5, 3 }, 0);
        sceneLibrary = new SceneLibrary;
        auto made = std::make_unique<Scene>("intro");
        // The raw pointer is taken before the move; afterwards `made` is empty and the library
        // owns the scene.
        scene = made.get();
        sceneLibrary->scenes["intro"] = std::move(made);
        scene->loopLength = 10000;
        // A view matrix's _43 is the origin's distance from the camera, 10 for camera 0 and 20 for
        // camera 1, which is how tests tell which camera drew.
        lftest::addCamera(*scene, { 0, 0, -10 }, { 0, 0, 0 });
        lftest::addCamera(*scene, { 0, 0, -20 }, { 0, 0, 0 });
        lftest::addMaterials(*scene, 1);
        probe = &lftest::addProbe(*scene, scene->opaqueObjects, "probe", drawn, 0, 5.0f);
    }

    void TearDown() override
    {
        delete sceneLibrary;
        sceneLibrary = nullptr;
    }

    // The effect's arguments in order: scene name as text, camera index as integer.
    static CommandArguments parameters(const char* name, std::int32_t camera)
    {
        return { textArgument(name), intArgument(camera) };
    }

    Scene* scene = nullptr;
    lftest::ProbeObject* probe = nullptr;
    std::vector<std::string> drawn;
};

TEST_F(SceneEffectTrace, UnknownSceneNameIsALoadFailureNamingIt)
{
    // The lookup is exact: another name, a different letter case and the empty name all fail with
    // the same message shape.
    for (const char* name : { "outro", "Intro", "" }) {
        std::string failure;
        try {
            // A failed lookup throws a std::string; if nothing is thrown `failure` stays empty and
            // the expectation fails.
            RegisteredEffect effect("Scene", 0, parameters(name, 0));
        } catch (const std::string& text) {
            failure = text;
        }
        EXPECT_EQ(failure, std::string("Scene \"") + name + "\" not found");
    }
}

TEST_F(SceneEffectTrace, TwoEffectsDrawTheSameSceneWithTheirOwnCameraTimeAndTarget)
{
    RegisteredEffect close("Scene", 0, parameters("intro", 0));
    RegisteredEffect wide("Scene", 1, parameters("intro", 1));
    RegisteredEffect fallback("Scene", 1, parameters("intro", 7)); // two cameras: camera 0

    close->render(100);
    EXPECT_FLOAT_EQ(device().transform(D3DTS_VIEW)._43, 10.0f);
    // The second constructor argument picks the target slot: `close` draws into target 0, `wide`
    // into target 1.
    EXPECT_EQ(device().renderTarget(), show->target(0).colourSurface);
    wide->render(250);
    EXPECT_FLOAT_EQ(device().transform(D3DTS_VIEW)._43, 20.0f);
    EXPECT_EQ(device().renderTarget(), show->target(1).colourSurface);
    EXPECT_EQ(scene->lastAnimatedTime, 250);
    fallback->render(250);
    EXPECT_FLOAT_EQ(device().transform(D3DTS_VIEW)._43, 10.0f);

    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_EQ(probe->animations, 2); // 100, then 250 once for both effects
}

TEST_F(SceneEffectTrace, ReleaseDropsTheSceneStatesAndTheNextFrameRecordsThemAgain)
{
    RegisteredEffect effect("Scene", 0, parameters("intro", 0));
    effect->render(0);
    EXPECT_FALSE(scene->statesDirty);
    ASSERT_TRUE(scene->sceneStates.valid);

    // As at expiry and before a device reset: possibly more than once.
    effect->release();
    effect->release();
    EXPECT_TRUE(scene->statesDirty);
    EXPECT_FALSE(scene->sceneStates.valid);
    EXPECT_FALSE(scene->lightsOffStates.valid);
    EXPECT_FALSE(scene->materials[0].stateBlock.valid);

    // Because release set statesDirty, this render records the scene and material blocks again
    // before drawing.
    effect->render(10);
    EXPECT_FALSE(scene->statesDirty);
    EXPECT_TRUE(scene->sceneStates.valid);
    EXPECT_TRUE(scene->materials[0].stateBlock.valid);
    EXPECT_EQ(drawn.size(), 2u);
}

TEST_F(SceneEffectTrace, TargetThatNamesNoSlotSkipsTheFrame)
{
    // -1 is negative, and 2 and 5 lie beyond the two slots the show opens.
    for (const std::int32_t target : { -1, 2, 5 }) {
        RegisteredEffect effect("Scene", target, parameters("intro", 0));
        effect->render(0);
        // Nothing at all reaches the device, not even a state block or a clear.
        EXPECT_TRUE(device().calls().empty()) << target;
    }
    EXPECT_TRUE(drawn.empty());
    // A skipped frame neither draws nor animates the scene.
    EXPECT_EQ(probe->animations, 0);
}

} // namespace
