// Scene::render on the recording device: camera choice, animation once per scene time, lights,
// fog, the passes' order and state blocks recorded once until they are dropped.
#include "scene/render/scene_pass_states.h"
#include "tests/unit/effects/effect_fixture.h"
#include "tests/unit/scene/render/scene_builder.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

using lftest::addCamera;
using lftest::addDirectionalLight;
using lftest::addMaterials;
using lftest::addProbe;
using lftest::ProbeObject;

DWORD bitsOf(float value)
{
    return std::bit_cast<DWORD>(value);
}

// Call lines with the long payloads of matrices and constants cut to what identifies them.
std::vector<std::string> outline(const std::vector<std::string>& calls)
{
    std::vector<std::string> lines;
    for (const std::string& call : calls) {
        if (call.rfind("SetTransform(", 0) == 0 || call.rfind("SetVertexShaderConstant(", 0) == 0)
            lines.push_back(call.substr(0, call.find(',')) + ", ...)");
        else
            lines.push_back(call);
    }
    return lines;
}

// The texture factors set, in order.
std::vector<std::string> textureFactors(const lftest::TraceDevice& device)
{
    std::vector<std::string> factors;
    for (const std::string& call : device.callsTo("SetRenderState"))
        if (call.rfind("SetRenderState(60, ", 0) == 0)
            factors.push_back(call);
    return factors;
}

class SceneRenderTrace : public lftest::EffectTraceTest {
protected:
    void SetUp() override
    {
        openShow({ 5, 3 }, 0);
        scene.loopLength = 1000;
    }

    Scene scene { "test" };
    std::vector<std::string> drawn;
};

TEST_F(SceneRenderTrace, FirstFrameOfAnEmptySceneRecordsItsStatesAndRunsThePassInOrder)
{
    addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 });
    scene.params.bg_color = 0x00102030;
    ScenePassStates::instance().apply(ScenePassStates::DepthWriteOff); // blocks 1-4
    renderTargetLibrary->armClears();
    device().clearCalls();

    scene.render(0, 0, 0);
    const std::vector<std::string> expected {
        // The scene's states: no fog at 100 percent, its ambient colour, normalised normals.
        "BeginStateBlock()", "SetRenderState(28, 0)", "SetRenderState(139, 4210752)",
        "SetRenderState(143, 1)", "EndStateBlock() -> 5", "BeginStateBlock()", "SetRenderState(29, 0)",
        "EndStateBlock() -> 6", "ApplyStateBlock(5)",
        // No lights: light 0 off.
        "LightEnable(0, 0)", "SetRenderState(29, 1)",
        // Main pass into the back buffer, cleared in the scene's background colour.
        "SetRenderTarget(backbuffer, autodepth)", "Clear(1, {{0 0 800 600}}, 3, 0x00102030, 1, 0)",
        "SetViewport({0 0 800 600 0 1})", "SetTransform(3, ...)", "SetTransform(2, ...)",
        "SetVertexShaderConstant(20, ...)",
        // Lights off, pass defaults, vertex processing reset.
        "ApplyStateBlock(6)", "ApplyStateBlock(2)", "ApplyStateBlock(3)"
    };
    EXPECT_EQ(outline(device().calls()), expected);
}

TEST_F(SceneRenderTrace, CameraIndexThatNamesNoCameraDrawsThroughCameraZero)
{
    addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 });
    addCamera(scene, { 0, 0, -20 }, { 0, 0, 0 });
    const struct {
        std::int32_t index;
        float distance; // of the origin in the view used
    } cases[] = { { -1, 10 }, { 0, 10 }, { 1, 20 }, { 2, 10 }, { 7, 10 }, { INT32_MIN, 10 } };
    for (const auto& c : cases) {
        scene.render(0, c.index, 0);
        EXPECT_FLOAT_EQ(device().transform(D3DTS_VIEW)._43, c.distance) << c.index;
    }
}

TEST_F(SceneRenderTrace, SceneTimeWrapsAndTheSameSceneTimeDoesNotAnimateAgain)
{
    addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 });
    addMaterials(scene, 1);
    Material& material = scene.materials[0];
    ProbeObject& probe = addProbe(scene, scene.opaqueObjects, "probe", drawn, 0, 5.0f);

    material.translucency.resetToConstant(0.25f);
    scene.render(0, 0, 100);
    EXPECT_EQ(probe.animations, 1);
    EXPECT_FLOAT_EQ(material.translucencyValue, 0.25f);

    // 1100 and 100 are the same scene time: a second effect in the same frame, or the next
    // loop, does not animate again (the new track value is not read).
    material.translucency.resetToConstant(0.75f);
    scene.render(0, 0, 1100);
    scene.render(1, 1, 100);
    EXPECT_EQ(probe.animations, 1);
    EXPECT_FLOAT_EQ(material.translucencyValue, 0.25f);
    EXPECT_EQ(scene.lastAnimatedTime, 100);

    scene.render(0, 0, 2200);
    EXPECT_EQ(probe.animations, 2);
    EXPECT_FLOAT_EQ(material.translucencyValue, 0.75f);
    EXPECT_EQ(scene.lastAnimatedTime, 200);
    // Every call draws.
    EXPECT_EQ(drawn.size(), 4u);
}

TEST_F(SceneRenderTrace, OpaqueObjectsDrawNearerFirstAndTranslucentOnesFartherFirst)
{
    addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 });
    addMaterials(scene, 2);
    scene.materials[1].translucency_type = 1;
    addProbe(scene, scene.opaqueObjects, "opaque far", drawn, 0, 9.0f);
    addProbe(scene, scene.opaqueObjects, "opaque near", drawn, 0, 3.0f);
    addProbe(scene, scene.translucentObjects, "glass near", drawn, 1, 2.0f);
    addProbe(scene, scene.translucentObjects, "glass far", drawn, 1, 8.0f);

    ProbeObject& glass = static_cast<ProbeObject&>(*scene.translucentObjects[0]);
    ProbeObject& wall = static_cast<ProbeObject&>(*scene.opaqueObjects[0]);
    device().SetRenderState(D3DRS_ZWRITEENABLE, TRUE); // as the frame's default states leave it
    scene.render(0, 0, 0);
    EXPECT_EQ(drawn, (std::vector<std::string> { "opaque near", "opaque far", "glass far", "glass near" }));
    // Depth writes are off for the translucent objects only and on again after the pass.
    EXPECT_EQ(wall.depthWriteAtDraw, 1u);
    EXPECT_EQ(glass.depthWriteAtDraw, 0u);
    EXPECT_EQ(device().renderState(D3DRS_ZWRITEENABLE), 1u);
}

TEST_F(SceneRenderTrace, CameraBitStaysUntilALaterMainPassFindsTheObjectUnseen)
{
    addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 });
    addMaterials(scene, 1);
    ProbeObject& probe = addProbe(scene, scene.opaqueObjects, "probe", drawn, 0, 5.0f);
    probe.flags |= FlagShadowCaster;

    scene.render(0, 0, 0);
    EXPECT_EQ(probe.flags, FlagConstructed | FlagShadowCaster | FlagCameraVisible);
    scene.render(0, 0, 10);
    EXPECT_EQ(probe.flags & FlagCameraVisible, FlagCameraVisible);

    probe.visible = false;
    scene.render(0, 0, 20);
    EXPECT_EQ(probe.flags, FlagConstructed | FlagShadowCaster);
    EXPECT_EQ(drawn.size(), 2u);
}

TEST_F(SceneRenderTrace, StatesAreRecordedOnceUntilReleasedOrMarkedDirty)
{
    addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 });
    addMaterials(scene, 2);
    addProbe(scene, scene.opaqueObjects, "probe", drawn, 0, 5.0f);
    ScenePassStates::instance().apply(ScenePassStates::DepthWriteOff); // four blocks
    device().clearCalls();

    // Scene block, lights-off block, one block per material.
    scene.render(0, 0, 0);
    EXPECT_EQ(device().callsTo("BeginStateBlock").size(), 4u);
    EXPECT_FALSE(scene.statesDirty);
    EXPECT_EQ(device().liveStateBlocks(), 8);

    device().clearCalls();
    scene.render(0, 0, 10);
    EXPECT_TRUE(device().callsTo("BeginStateBlock").empty());

    // Released (an effect's expiry or a device reset): every block goes, the next frame
    // records them again.
    scene.releaseStates();
    EXPECT_TRUE(scene.statesDirty);
    EXPECT_FALSE(scene.sceneStates.valid);
    EXPECT_FALSE(scene.lightsOffStates.valid);
    EXPECT_EQ(device().liveStateBlocks(), 4);
    scene.render(0, 0, 20);
    EXPECT_EQ(device().callsTo("BeginStateBlock").size(), 4u);
    EXPECT_EQ(device().liveStateBlocks(), 8);

    // Marked dirty with the blocks still alive: the old ones are replaced, not leaked.
    device().clearCalls();
    scene.statesDirty = true;
    scene.render(0, 0, 30);
    EXPECT_EQ(device().callsTo("BeginStateBlock").size(), 4u);
    EXPECT_EQ(device().liveStateBlocks(), 8);
}

TEST_F(SceneRenderTrace, FogStartsAtItsPercentageOfTheRangeAndIsOffAtHundred)
{
    struct Case {
        std::int32_t percentage;
        DWORD raster;
        bool enabled;
        float start, end;
    };
    // far plane 200: fog ends at 190.
    const DWORD table = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    const Case cases[] = {
        { 100, table, false, 0, 0 },
        { 0, table, true, 1.0f, 190.0f },
        { 50, table, true, 95.5f, 190.0f },
        { 99, D3DPRASTERCAPS_FOGVERTEX, true, 188.11f, 190.0f },
        // Table fog without w-fog is depth based: start and end in 0..1.
        { 40, D3DPRASTERCAPS_FOGTABLE, true, 0.4f, 1.0f },
    };
    addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 }, 200.0f);
    for (const Case& c : cases) {
        display().caps.RasterCaps = c.raster;
        scene.params.fog_percentage = c.percentage;
        scene.params.fog_color = 0x00123456;
        scene.releaseStates();
        device().SetRenderState(D3DRS_FOGENABLE, 0xDEAD);
        device().SetRenderState(D3DRS_FOGSTART, 0xDEAD);
        scene.render(0, 0, 0);
        // The pass defaults turn fog off after the pass; the scene block holds the fog.
        EXPECT_EQ(device().renderState(D3DRS_FOGENABLE), 0u) << c.percentage;
        device().ApplyStateBlock(scene.sceneStates.handle);
        EXPECT_EQ(device().renderState(D3DRS_FOGENABLE), c.enabled ? 1u : 0u) << c.percentage;
        if (!c.enabled) {
            EXPECT_EQ(device().renderState(D3DRS_FOGSTART), 0xDEADu);
            continue;
        }
        EXPECT_EQ(device().renderState(D3DRS_FOGCOLOR), 0x00123456u);
        EXPECT_NEAR(std::bit_cast<float>(device().renderState(D3DRS_FOGSTART)), c.start, 1e-3f)
            << c.percentage;
        EXPECT_EQ(device().renderState(D3DRS_FOGEND), bitsOf(c.end)) << c.percentage;
    }
}

TEST_F(SceneRenderTrace, LightsAreSetAndEnabledInOrderAndTurnedOffAfterThePass)
{
    addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 });
    addDirectionalLight(scene, { 0, 10, 0 }, { 0, 0, 0 }, { 1, 0.5f, 0 });
    addDirectionalLight(scene, { 10, 0, 0 }, { 0, 0, 0 }, { 0, 0, 1 });
    scene.render(0, 0, 0);
    device().clearCalls();
    scene.render(0, 0, 0);

    // Set and enabled for the pass, no "light 0 off" first; the lights-off block after it.
    EXPECT_EQ(device().callsTo("LightEnable"),
        (std::vector<std::string> { "LightEnable(0, 1)", "LightEnable(1, 1)" }));
    ASSERT_EQ(device().callsTo("SetLight").size(), 2u);
    BOOL on = TRUE;
    device().GetLightEnable(1, &on);
    EXPECT_EQ(on, FALSE);
    D3DLIGHT8 first {};
    device().GetLight(0, &first);
    EXPECT_EQ(first.Diffuse.g, 0.5f);
    EXPECT_EQ(D3DXVECTOR3(first.Direction), D3DXVECTOR3(0, -10, 0));
    EXPECT_EQ(device().renderState(D3DRS_SPECULARENABLE), 0u);
}

TEST_F(SceneRenderTrace, DotThreeKindsReadTheFirstLightOrAWhiteOneAtTheCamera)
{
    addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 });
    addMaterials(scene, 2);
    scene.materials[0].material_type = 4;
    scene.materials[1].material_type = 132;
    scene.params.ambient_color = 0x00800000; // red 128/255 -> alpha 128
    ProbeObject& bumped = addProbe(scene, scene.opaqueObjects, "bumped", drawn, 0, 1.0f);
    lftest::holdAt(bumped.tm, { -5, 0, 0 });
    addProbe(scene, scene.opaqueObjects, "coloured", drawn, 1, 5.0f);

    // Without lights: the default light sits at the camera, white.
    scene.render(0, 0, 0);
    EXPECT_EQ(textureFactors(device()),
        (std::vector<std::string> { "SetRenderState(60, 16711680)", // 0x00FF0000
            "SetRenderState(60, 2164260863)" })); // 0x80FFFFFF

    // With a light, its position and colour.
    addDirectionalLight(scene, { -10, 0, 0 }, { 0, 0, 0 }, { 0, 1, 0 });
    scene.releaseStates();
    device().clearCalls();
    scene.render(0, 0, 10);
    // The object lies towards +x of the light: mirrored, nothing in red or green.
    EXPECT_EQ(textureFactors(device()),
        (std::vector<std::string> {
            "SetRenderState(60, 0)", "SetRenderState(60, 2147548928)" })); // 0x8000FF00
}

} // namespace
