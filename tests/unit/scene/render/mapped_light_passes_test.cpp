// The mapped lights' shadow and projected-light stages on the recording device: what goes into
// a colour or depth shadow target, which objects each light draws with which textures and
// blend, the texture matrices, and the lights that draw nothing.
#include "resources/shadow_target_pool.h"
#include "scene/render/mapped_light_passes.h"
#include "scene/render/mapped_light_states.h"
#include "scene/render/scene_pass_states.h"
#include "tests/unit/effects/effect_fixture.h"
#include "tests/unit/scene/render/mapped_light_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using lftest::addCamera;
using lftest::addMappedLight;

// The device as one object found it when it drew.
struct DrawSeen {
    std::string name;
    std::size_t call; // calls made before it
    std::string target;
    std::string stage0;
    std::string stage1;
    D3DXMATRIX texture0;
    DWORD blendOp, source, destination, lighting;
};

// Draws nothing; notes the device's state at each draw. Every view sees it at depth 5 except
// the hidden light's.
class LitProbe final : public RenderableObject {
public:
    LitProbe(std::string name, lftest::TraceDevice& device, std::vector<DrawSeen>& log)
        : name(std::move(name))
        , device(&device)
        , log(&log)
    {
    }

    void draw() override
    {
        const lftest::TraceDevice& d = *device;
        log->push_back({ name, d.calls().size(), lftest::resourceName(d.renderTarget()), lftest::resourceName(d.texture(0)),
            lftest::resourceName(d.texture(1)), d.transform(D3DTS_TEXTURE0), d.renderState(D3DRS_BLENDOP),
            d.renderState(D3DRS_SRCBLEND), d.renderState(D3DRS_DESTBLEND), d.renderState(D3DRS_LIGHTING) });
    }
    bool viewDepth(const D3DXMATRIX& view, const D3DXMATRIX&, float& depth) override
    {
        depth = 5.0f;
        return !(hiddenFrom && std::memcmp(&view, &hiddenFrom->trio.view, sizeof view) == 0);
    }

    std::string name;
    const MappedLightObject* hiddenFrom = nullptr;

private:
    lftest::TraceDevice* device;
    std::vector<DrawSeen>* log;
};

// Call lines with matrices, constants and light records cut to what identifies them, and a
// "draw <name>" line where each object drew.
std::vector<std::string> outline(const std::vector<std::string>& calls, const std::vector<DrawSeen>& draws)
{
    std::vector<std::string> lines;
    auto draw = draws.begin();
    for (std::size_t i = 0; i <= calls.size(); ++i) {
        for (; draw != draws.end() && draw->call == i; ++draw)
            lines.push_back("draw " + draw->name);
        if (i == calls.size())
            break;
        const std::string& call = calls[i];
        if (call.rfind("SetTransform(", 0) == 0 || call.rfind("SetVertexShaderConstant(", 0) == 0
            || call.rfind("SetLight(", 0) == 0 || call.rfind("DrawPrimitiveUP(", 0) == 0)
            lines.push_back(call.substr(0, call.find(',')) + ", ...)");
        else
            lines.push_back(call);
    }
    return lines;
}

class MappedLightTrace : public lftest::EffectTraceTest {
protected:
    void SetUp() override
    {
        const std::vector<D3DCOLOR> texels(256 * 2, 0xFFFFFFFF);
        openShow({ 5 }, 0, { { "spot.tga", lftest::tgaPicture(256, 2, texels) } });
        shadowTargetPool = new ShadowTargetPool;
        scene.loopLength = 1000;
        addCamera(scene, { 0, 0, -10 }, { 0, 0, 0 });
        lftest::addMaterials(scene, 1);
    }

    LitProbe& addProbe(std::vector<RenderableObject*>& list, std::string name, std::uint32_t fileFlags)
    {
        LitProbe& probe = lftest::addRoot(scene, std::make_unique<LitProbe>(std::move(name), device(), drawn));
        lftest::holdAt(probe.tm, D3DXVECTOR3());
        probe.material = &scene.materials[0];
        probe.flags |= fileFlags;
        list.push_back(&probe);
        return probe;
    }

    // A frame after a warm-up frame (every block recorded), its calls and draws only.
    void renderWarm()
    {
        scene.render(0, 0, 0);
        device().clearCalls();
        drawn.clear();
        scene.render(0, 0, 10);
    }

    Scene scene { "test" };
    std::vector<DrawSeen> drawn;
};

// "name target stage0 stage1" of each draw from the index `from` on.
std::vector<std::string> seen(const std::vector<DrawSeen>& draws, std::size_t from = 0)
{
    std::vector<std::string> lines;
    for (std::size_t i = from; i < draws.size(); ++i)
        lines.push_back(draws[i].name + " " + draws[i].target + " " + draws[i].stage0 + " " + draws[i].stage1);
    return lines;
}

TEST_F(MappedLightTrace, ColourTargetHoldsTheTextureAndBlackCastersAndShadowsTheReceivers)
{
    MappedLightObject& light = addMappedLight(scene, { 5, 0, -5 }, { 0, 0, 0 }, 1, "spot.tga");
    addProbe(scene.opaqueObjects, "box", FlagShadowCaster);
    addProbe(scene.opaqueObjects, "floor", FlagShadowReceiver);
    addProbe(scene.opaqueObjects, "unlit", FlagShadowReceiver).hiddenFrom = &light;
    addProbe(scene.translucentObjects, "glass", FlagShadowCaster | FlagShadowReceiver);
    renderWarm();

    // Blocks: 1 scene, 2 lights off, 3 the material, 4-6 overlay, 7-16 mapped light
    // (7 caster, 9 after-shadow, 10 add, 14 projection, 16 after-projection), 17-20 pass.
    // texture#1 is spot.tga, texture#2 the pool's colour target.
    const std::vector<std::string> expected {
        "ApplyStateBlock(1)",
        // Shadow stage: the target, white, then the projected texture copied over it.
        "SetRenderTarget(texture#2.level0, surface#3)", "Clear(0, null, 3, 0x00FFFFFF, 1, 0)",
        "ApplyStateBlock(4)", "SetTexture(0, texture#1)", "SetVertexShader(0x00000104)",
        "DrawPrimitiveUP(5, ...)", "ApplyStateBlock(5)",
        // The casters, black, through the light's eyes.
        "SetLight(0, ...)", "LightEnable(0, 1)", "ApplyStateBlock(7)", "SetTransform(3, ...)",
        "SetTransform(2, ...)", "SetVertexShaderConstant(20, ...)", "draw box", "draw glass",
        "ApplyStateBlock(9)",
        // Lights and the main pass.
        "LightEnable(0, 0)", "SetRenderState(29, 1)", "SetRenderTarget(backbuffer, autodepth)",
        "Clear(1, {{0 0 800 600}}, 2, 0x00000000, 1, 0)", "SetViewport({0 0 800 600 0 1})",
        "SetTransform(3, ...)", "SetTransform(2, ...)", "SetVertexShaderConstant(20, ...)", "ApplyStateBlock(3)",
        "SetTexture(0, null)", "SetTexture(1, null)", "SetTexture(2, null)", "draw box", "draw floor",
        "draw unlit", "ApplyStateBlock(17)", "ApplyStateBlock(3)", "SetTexture(0, null)", "SetTexture(1, null)",
        "SetTexture(2, null)", "draw glass", "ApplyStateBlock(2)", "ApplyStateBlock(18)",
        // Projected light: casters with the texture, receivers the light sees with the target.
        "SetLight(0, ...)", "LightEnable(0, 1)", "ApplyStateBlock(10)", "ApplyStateBlock(14)",
        "SetTexture(0, texture#1)", "SetTransform(16, ...)", "SetTexture(1, null)", "draw box",
        "SetTexture(0, texture#2)", "SetTransform(16, ...)", "draw floor",
        // Translucent objects farthest first, the texture bound again.
        "SetTexture(0, texture#1)", "SetTransform(16, ...)", "draw glass", "SetTexture(0, texture#2)",
        "SetTransform(16, ...)", "draw glass", "ApplyStateBlock(16)", "ApplyStateBlock(19)"
    };
    EXPECT_EQ(outline(device().calls(), drawn), expected);
    EXPECT_EQ(light.poolSlot, 0);
    EXPECT_EQ(shadowTargetPool->entry(0).kind, PoolEntry::colour);
    // The light's bit marks what it saw.
    EXPECT_EQ(scene.opaqueObjects[2]->flags & light.visibilityBit, 0u);
    EXPECT_EQ(scene.opaqueObjects[1]->flags & light.visibilityBit, light.visibilityBit);
}

TEST_F(MappedLightTrace, DepthTargetTakesEveryDepthTheLightSeesAndIsComparedOnStageOne)
{
    display().shadowDepthFormat = D3DFMT_D24S8;
    MappedLightObject& light = addMappedLight(scene, { 5, 0, -5 }, { 0, 0, 0 }, 2, "spot.tga");
    addProbe(scene.opaqueObjects, "box", FlagShadowCaster);
    addProbe(scene.opaqueObjects, "floor", FlagShadowReceiver);
    addProbe(scene.opaqueObjects, "unlit", 0).hiddenFrom = &light;
    addProbe(scene.translucentObjects, "glass", 0);
    renderWarm();

    ASSERT_EQ(shadowTargetPool->entry(light.poolSlot).kind, PoolEntry::depth);
    const std::string depth = lftest::resourceName(shadowTargetPool->entry(light.poolSlot).texture);
    // Shadow stage into the pool's shared colour surface and the depth texture; main pass;
    // projected light with the texture on stage 0 and the depth target on stage 1, onto
    // everything both the camera and the light see, whatever its file flags.
    EXPECT_EQ(seen(drawn),
        (std::vector<std::string> { "box surface#3 null null", "floor surface#3 null null",
            "glass surface#3 null null", "box backbuffer null null", "floor backbuffer null null",
            "unlit backbuffer null null", "glass backbuffer null null", "box backbuffer texture#1 " + depth,
            "floor backbuffer texture#1 " + depth, "glass backbuffer texture#1 " + depth }));
    EXPECT_EQ(device().callsTo("SetRenderTarget").front(), "SetRenderTarget(surface#3, " + depth + ".level0)");
}

TEST_F(MappedLightTrace, TextureMatricesMapCameraSpaceOntoTheLightsTexturesAndDepth)
{
    display().shadowDepthFormat = D3DFMT_D24S8;
    MappedLightObject& light = addMappedLight(scene, { 5, 0, -5 }, { 0, 0, 0 }, 2, "spot.tga");
    addProbe(scene.opaqueObjects, "floor", FlagShadowReceiver);
    renderWarm();
    const D3DXMATRIX projected = device().transform(D3DTS_TEXTURE0);
    const D3DXMATRIX shadow = device().transform(D3DTS_TEXTURE1);
    const D3DXMATRIX cameraView = device().transform(D3DTS_VIEW);
    D3DXMATRIX lightToWorld;
    D3DXMatrixInverse(&lightToWorld, nullptr, &light.trio.view);

    // Points given in the light's view space: on its axis, and on its cone's upper edge (the
    // cone is 60 degrees wide). Both textures are 256 texels wide: centres lie half a texel on.
    const float distance = std::sqrt(50.0f);
    const float halfTexel = 0.5f / 256.0f;
    const struct {
        D3DXVECTOR3 inLight;
        float u, v;
    } cases[] = { { { 0, 0, distance }, 0.5f + halfTexel, 0.5f + halfTexel },
        { { 0, distance * std::tan(0.5235988f), distance }, 0.5f + halfTexel, halfTexel },
        { { 0, 0, 2 * distance }, 0.5f + halfTexel, 0.5f + halfTexel } };
    for (const auto& c : cases) {
        D3DXVECTOR3 world;
        D3DXVECTOR3 inCamera;
        D3DXVec3TransformCoord(&world, &c.inLight, &lightToWorld);
        D3DXVec3TransformCoord(&inCamera, &world, &cameraView);
        D3DXVECTOR4 p;
        D3DXVECTOR4 s;
        D3DXVec3Transform(&p, &inCamera, &projected);
        D3DXVec3Transform(&s, &inCamera, &shadow);
        // Stage 0 divides by its third coordinate, stage 1 by its fourth.
        EXPECT_NEAR(p.x / p.z, c.u, 1e-5f) << c.inLight.y << " " << c.inLight.z;
        EXPECT_NEAR(p.y / p.z, c.v, 1e-5f) << c.inLight.y << " " << c.inLight.z;
        EXPECT_NEAR(s.x / s.w, c.u, 1e-5f);
        EXPECT_NEAR(s.y / s.w, c.v, 1e-5f);
        // 24-bit depth: the light's clip depth in units of 2^24 - 1, a thousandth nearer.
        const float clipDepth = (1.0f - 1.0f / c.inLight.z) * (1e6f / (1e6f - 1.0f));
        EXPECT_NEAR(s.z / s.w, (clipDepth - 0.001f) * 16777215.0f, 2.0f);
    }
}

TEST_F(MappedLightTrace, BiasPutsTexelCentresOnPixelCentresAndScalesDepthToItsFormat)
{
    const struct {
        UINT texels;
        int depthBits;
        float offset, depthScale, depthShift, w;
    } cases[] = {
        { 256, 0, 0.501953125f, 0.0f, 1.0f, 1.0f }, // count-3 lookups divide by w
        { 256, -1, 0.501953125f, 0.0f, 1.0f, 1.0f },
        { 512, 16, 0.5009765625f, 65535.0f, -65.535f, 1.0f },
        { 256, 24, 0.501953125f, 16777215.0f, -16777.215f, 1.0f },
        { 0, 0, 0.5f, 0.0f, 1.0f, 1.0f }, // no size: centred only
    };
    for (const auto& c : cases) {
        const D3DXMATRIX bias = projectionBias(c.texels, c.depthBits);
        EXPECT_EQ(bias._11, 0.5f);
        EXPECT_EQ(bias._22, -0.5f);
        EXPECT_EQ(bias._41, c.offset) << c.texels;
        EXPECT_EQ(bias._42, c.offset) << c.texels;
        EXPECT_FLOAT_EQ(bias._33, c.depthScale) << c.depthBits;
        EXPECT_FLOAT_EQ(bias._43, c.depthShift) << c.depthBits;
        EXPECT_EQ(bias._44, c.w);
    }
}

TEST_F(MappedLightTrace, BlendFollowsTheTypeAndAddsWhereTheDeviceLacksBlendOperations)
{
    MappedLightObject& light = addMappedLight(scene, { 5, 0, -5 }, { 0, 0, 0 }, 0, "spot.tga");
    addProbe(scene.opaqueObjects, "floor", FlagShadowReceiver);
    const DWORD capable = display().caps.PrimitiveMiscCaps;
    const DWORD lacking = capable & ~D3DPMISCCAPS_BLENDOP;
    const struct {
        std::int32_t type;
        DWORD caps;
        DWORD op, source, destination, lighting;
    } cases[] = {
        { 0, capable, D3DBLENDOP_ADD, D3DBLEND_SRCCOLOR, D3DBLEND_ONE, TRUE },
        { 1, capable, D3DBLENDOP_MAX, D3DBLEND_ONE, D3DBLEND_ONE, TRUE },
        { 1, lacking, D3DBLENDOP_ADD, D3DBLEND_SRCCOLOR, D3DBLEND_ONE, TRUE },
        { 2, capable, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, TRUE },
        { 2, lacking, D3DBLENDOP_ADD, D3DBLEND_SRCCOLOR, D3DBLEND_ONE, TRUE },
        { 3, lacking, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, FALSE },
        { 7, capable, D3DBLENDOP_ADD, D3DBLEND_SRCCOLOR, D3DBLEND_ONE, TRUE }, // no such blend
        { -1, capable, D3DBLENDOP_ADD, D3DBLEND_SRCCOLOR, D3DBLEND_ONE, TRUE },
    };
    for (const auto& c : cases) {
        display().caps.PrimitiveMiscCaps = c.caps;
        light.params.blending_type = c.type;
        renderWarm();
        ASSERT_EQ(drawn.size(), 2u);
        const DrawSeen& projected = drawn.back();
        EXPECT_EQ(projected.blendOp, c.op) << c.type << " " << c.caps;
        EXPECT_EQ(projected.source, c.source) << c.type << " " << c.caps;
        EXPECT_EQ(projected.destination, c.destination) << c.type << " " << c.caps;
        EXPECT_EQ(projected.lighting, c.lighting) << c.type << " " << c.caps;
    }

    // A light drawn after a multiplying one is lit, as it is when drawn alone.
    light.params.blending_type = 3;
    addMappedLight(scene, { -5, 0, -5 }, { 0, 0, 0 }, 0, "spot.tga");
    renderWarm();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].lighting, 0u);
    EXPECT_EQ(drawn[2].lighting, 1u);
}

TEST_F(MappedLightTrace, ColourTargetWithoutItsTextureShadowsTheReceiversOnly)
{
    addMappedLight(scene, { 5, 0, -5 }, { 0, 0, 0 }, 1, "missing.tga");
    addProbe(scene.opaqueObjects, "box", FlagShadowCaster);
    addProbe(scene.opaqueObjects, "floor", FlagShadowReceiver);
    addProbe(scene.translucentObjects, "glass", FlagShadowCaster);
    renderWarm();

    // The target stays white (nothing copied) with the casters in black; the projected light
    // draws the receivers with it and leaves the casters alone.
    EXPECT_TRUE(device().callsTo("DrawPrimitiveUP").empty());
    EXPECT_EQ(seen(drawn),
        (std::vector<std::string> { "box texture#2.level0 null null", "glass texture#2.level0 null null",
            "box backbuffer null null", "floor backbuffer null null", "glass backbuffer null null",
            "floor backbuffer texture#2 null" }));
}

TEST_F(MappedLightTrace, LightWithoutAUsableTargetProjectsOntoEverythingTheCameraSees)
{
    const struct {
        const char* what;
        bool lose; // the target's surfaces go between frames (a re-creation that failed)
        HRESULT create;
    } cases[] = { { "target lost", true, D3D_OK }, { "no target made", false, D3DERR_OUTOFVIDEOMEMORY } };
    for (const auto& c : cases) {
        Scene lit { "lit" };
        lit.loopLength = 1000;
        addCamera(lit, { 0, 0, -10 }, { 0, 0, 0 });
        lftest::addMaterials(lit, 1);
        MappedLightObject& light = addMappedLight(lit, { 5, 0, -5 }, { 0, 0, 0 }, 1, "spot.tga");
        auto& unlit = lftest::addRoot(lit, std::make_unique<LitProbe>("unlit", device(), drawn));
        lftest::holdAt(unlit.tm, D3DXVECTOR3());
        unlit.material = &lit.materials[0];
        unlit.flags |= FlagShadowReceiver;
        unlit.hiddenFrom = &light;
        lit.opaqueObjects.push_back(&unlit);

        delete shadowTargetPool;
        shadowTargetPool = new ShadowTargetPool;
        device().createResult = c.create;
        lit.render(0, 0, 0);
        if (c.lose)
            shadowTargetPool->releaseDeviceObjects();
        drawn.clear();
        lit.render(0, 0, 10);
        device().createResult = D3D_OK;

        EXPECT_EQ(light.poolSlot, -1) << c.what;
        EXPECT_EQ(seen(drawn), (std::vector<std::string> { "unlit backbuffer null null", "unlit backbuffer texture#1 null" }))
            << c.what;
    }
}

TEST_F(MappedLightTrace, SwitchedOffLightLeavesTheFrameAsWithoutMappedLights)
{
    addMappedLight(scene, { 5, 0, -5 }, { 0, 0, 0 }, 3, "spot.tga");
    addProbe(scene.opaqueObjects, "box", FlagShadowCaster);
    addProbe(scene.opaqueObjects, "floor", FlagShadowReceiver);
    renderWarm();
    const std::vector<std::string> withLight = device().calls();
    EXPECT_EQ(drawn.size(), 2u);

    scene.mappedLights.clear();
    renderWarm();
    EXPECT_EQ(withLight, device().calls());
}

TEST_F(MappedLightTrace, DepthTargetWithoutAProjectedTextureDrawsNoLight)
{
    display().shadowDepthFormat = D3DFMT_D24S8;
    addMappedLight(scene, { 5, 0, -5 }, { 0, 0, 0 }, 2, "missing.tga");
    addProbe(scene.opaqueObjects, "floor", FlagShadowReceiver);
    renderWarm();
    // Depths and the main pass only; the light's template is never set after the main pass.
    EXPECT_EQ(seen(drawn), (std::vector<std::string> { "floor surface#3 null null", "floor backbuffer null null" }));
    EXPECT_TRUE(device().callsTo("SetLight").empty());
}
} // namespace
