// Materials on the recording device: the kinds chosen per device, the recorded colours,
// blending and surfaces, the shader lookups and registers, the texture bindings per pass, and
// the "Material" record.
#include "scene/model/material.h"

#include "resources/render_target_library.h"
#include "resources/shader_library.h"
#include "resources/texture_library.h"
#include "tests/unit/scene/model/scene_model_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using MaterialTest = lftest::SceneModelTest;

constexpr DWORD dot3Ops = D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_DOTPRODUCT3;

// Each row gives a requested type, the device's texture-stage count and texture-op caps, the
// environment-map setting the libraries must be opened with, and then the expected effective kind,
// stage 1 colour op and environment-map use after apply. Where the caps fall short, the kind drops
// to 0 and stage 1 stays disabled. For example, type 4 with only DOTPRODUCT3 fails, while type 4
// with MULTIPLYADD as well keeps kind 4.
TEST_F(MaterialTest, KindsFallBackToTheBaseKindWhenTheDeviceCannotDrawThem)
{
    struct Case {
        std::int32_t type;
        DWORD textures, ops;
        std::int32_t envmap;
        std::int32_t kind;
        DWORD stage1Op; // after apply
        bool environment;
    };
    const Case cases[] = {
        { 0, 8, 0, 0, 0, D3DTOP_DISABLE, false }, { 3, 1, 0, 0, 0, D3DTOP_DISABLE, false },
        { 3, 2, 0, 0, 3, D3DTOP_ADD, false }, { 4, 8, D3DTEXOPCAPS_DOTPRODUCT3, 0, 0, D3DTOP_DISABLE, false },
        { 4, 8, dot3Ops, 0, 4, D3DTOP_MULTIPLYADD, false }, { 6, 8, 0, 0, 0, D3DTOP_DISABLE, false },
        { 6, 1, 0, 1, 6, D3DTOP_DISABLE, true }, { 7, 1, 0, 1, 0, D3DTOP_DISABLE, false },
        { 7, 2, 0, 1, 7, D3DTOP_ADDSMOOTH, true },
        { 8, 2, D3DTEXOPCAPS_BUMPENVMAP, 0, 0, D3DTOP_DISABLE, false },
        { 8, 3, D3DTEXOPCAPS_BUMPENVMAP, 0, 8, D3DTOP_BUMPENVMAP, false },
        { 130, 2, 0, 0, 130, D3DTOP_MODULATE, false }, { 132, 8, dot3Ops, 0, 132, D3DTOP_MODULATE, false },
        { 9, 8, dot3Ops, 0, 0, D3DTOP_DISABLE, false }, // no kind in the table
        { 200, 8, dot3Ops, 0, 0, D3DTOP_DISABLE, false }, // no kind in the table
    };
    // The libraries are reopened for each environment-map setting, and each pass runs only the
    // rows written for it, so every case sees the library state its row names.
    for (const std::int32_t envmap : { 0, 1 }) {
        openLibraries(envmap);
        for (const Case& c : cases) {
            if (c.envmap != envmap)
                continue;
            // The caps must be set before recordStateBlock, because that is where the kind is
            // chosen.
            setTextureCaps(c.textures, c.ops);
            Material material;
            material.material_type = c.type;
            material.recordStateBlock(0);
            material.apply(0);
            EXPECT_EQ(material.effectiveKind, c.kind) << c.type;
            EXPECT_EQ(material.usesEnvironmentMap, c.environment) << c.type;
            EXPECT_EQ(device().textureStageState(1, D3DTSS_COLOROP), c.stage1Op) << c.type;
        }
        closeLibraries();
    }
    // Types with no table entry, including negative ones, give a null kind. This is why types 9
    // and 200 above end at kind 0.
    EXPECT_EQ(materialKind(9), nullptr);
    EXPECT_EQ(materialKind(-1), nullptr);
    EXPECT_NE(materialKind(132), nullptr);
}

// The recorded power is zeroed only when the specular colour is black. In the second case the only
// nonzero bit is in the blue channel, and the power of 20 survives.
TEST_F(MaterialTest, RecordsColoursWithoutPowerWhenTheSpecularColourIsBlack)
{
    openLibraries();
    struct Case {
        D3DCOLOR specular;
        float power, recordedPower;
    };
    for (const Case c : { Case { 0xFF000000, 20.0f, 0.0f }, Case { 0x00000001, 20.0f, 20.0f } }) {
        Material material;
        material.setColorsFromBytes(200, 100, 50, 0, 255, 0);
        material.specular = c.specular;
        material.power = c.power;
        material.recordStateBlock(0);
        material.apply(0);
        D3DMATERIAL8 recorded {};
        device().GetMaterial(&recorded);
        EXPECT_EQ(recorded.Power, c.recordedPower);
        // Each colour byte is scaled by 1/255, so 200 becomes about 0.784. The alpha is 1 because
        // setColorsFromBytes makes the words opaque.
        EXPECT_FLOAT_EQ(recorded.Diffuse.r, 200 * 0.003921569f);
        EXPECT_FLOAT_EQ(recorded.Diffuse.g, 100 * 0.003921569f);
        EXPECT_FLOAT_EQ(recorded.Diffuse.b, 50 * 0.003921569f);
        EXPECT_FLOAT_EQ(recorded.Diffuse.a, 1.0f);
        // The ambient bytes (0, 255, 0) give a green of exactly 1.
        EXPECT_FLOAT_EQ(recorded.Ambient.g, 1.0f);
    }
}

// Bytes are packed as alpha, red, green, blue with alpha 0xFF. For example, 200, 100, 50 gives
// 0xFFC86432. Specular and emissive become opaque black.
TEST(MaterialColours, BytesAndFloatsBecomeOpaqueWords)
{
    Material material;
    material.setColorsFromBytes(200, 100, 50, 1, 2, 3);
    EXPECT_EQ(material.diffuse, 0xFFC86432u);
    EXPECT_EQ(material.ambient, 0xFF010203u);
    EXPECT_EQ(material.specular, 0xFF000000u);
    EXPECT_EQ(material.emissive, 0xFF000000u);
    // The floats are clamped to 0..1 and rounded to a byte. Here 1.5 gives 0xFF, 0.5 gives 127.5
    // rounded to 0x80, -1 gives 0, and an alpha of 0.2 gives 51, which is 0x33. Diffuse and
    // ambient both receive the result.
    material.setColorsFromFloat(1.5f, 0.5f, -1.0f, 0.2f);
    EXPECT_EQ(material.diffuse, 0x33FF8000u);
    EXPECT_EQ(material.ambient, 0x33FF8000u);
    // A broken or wild track: NaN gives 0, huge values the ends.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(colourByte(nan), 0u);
    EXPECT_EQ(colourByte(3e38f), 255u);
    EXPECT_EQ(colourByte(-std::numeric_limits<float>::infinity()), 0u);
    // Red NaN gives 0, green 1e30 gives 0xFF, blue -1e30 gives 0 and alpha NaN gives 0, which
    // packs to 0x0000FF00.
    material.setColorsFromFloat(nan, 1e30f, -1e30f, nan);
    EXPECT_EQ(material.diffuse, 0x0000FF00u);
}

// Each blend row sets the translucency type and base and expects the blend enable plus the source
// and destination factors. Type 0 leaves blending off, and the factors reset to 0 just before show
// it wrote nothing.
TEST_F(MaterialTest, BlendingAndSurfacesFollowTheRecord)
{
    openLibraries();
    struct Case {
        std::int32_t type, base;
        DWORD blend, source, destination;
    };
    const Case blends[] = {
        { 0, 1, 0, 0, 0 },
        { 2, 0, 1, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR },
        { 2, 1, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA },
        { 1, 2, 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE },
    };
    for (const Case& c : blends) {
        // The blend factors are cleared before each case, so a value left by an earlier case
        // cannot pass for this one.
        device().SetRenderState(D3DRS_SRCBLEND, 0);
        device().SetRenderState(D3DRS_DESTBLEND, 0);
        Material material;
        material.translucency_type = c.type;
        material.translucency_base = c.base;
        material.recordStateBlock(0);
        material.apply(0);
        EXPECT_EQ(device().renderState(D3DRS_ALPHABLENDENABLE), c.blend) << c.type << " " << c.base;
        EXPECT_EQ(device().renderState(D3DRS_SRCBLEND), c.source) << c.type << " " << c.base;
        EXPECT_EQ(device().renderState(D3DRS_DESTBLEND), c.destination) << c.type << " " << c.base;
    }

    // The rows are indexed by surface type 0 to 3. The first three differ only in cull mode, and
    // type 3 alone is drawn as wireframe with culling off.
    const DWORD surfaces[4][2] = { { D3DFILL_SOLID, D3DCULL_CCW }, { D3DFILL_SOLID, D3DCULL_CW },
        { D3DFILL_SOLID, D3DCULL_NONE }, { D3DFILL_WIREFRAME, D3DCULL_NONE } };
    for (std::int32_t type = 0; type < 4; ++type) {
        Material material;
        material.surface_type = type;
        material.recordStateBlock(0);
        material.apply(0);
        EXPECT_EQ(device().renderState(D3DRS_FILLMODE), surfaces[type][0]) << type;
        EXPECT_EQ(device().renderState(D3DRS_CULLMODE), surfaces[type][1]) << type;
    }
}

// A "glow.pso" shader is registered but not used by the first material, so the texture-factor path
// is the one tested there.
TEST_F(MaterialTest, AlphaFromTheTranslucencyTrackGoesThroughTheTextureFactor)
{
    addShader("glow.pso", true);
    openLibraries();
    Material material;
    material.translucency_base = 2;
    material.translucency_type = 2;
    material.translucency.resetToConstant(0.5f);
    material.recordStateBlock(0);
    // animate samples the translucency track into the value that apply writes. Without it, the new
    // constant would not reach the device.
    material.animate(100);
    material.apply(0);
    // 0.5 × 255 = 127.5 is truncated to 127 (0x7F) and placed in the top byte. Stage 0 then takes
    // its alpha from the texture factor.
    EXPECT_EQ(device().renderState(D3DRS_TEXTUREFACTOR), 0x7F000000u);
    EXPECT_EQ(device().textureStageState(0, D3DTSS_ALPHAARG1), DWORD(D3DTA_TFACTOR));

    // Translucency x 255 truncated, its low byte on top; NaN and values past what an int32
    // holds are clamped first (to 0, -2^31 and the largest float below 2^31).
    const struct {
        float translucency;
        DWORD factor;
    } cases[] = {
        { 1.0f, 0xFF000000u }, { 0.0f, 0u }, { 1.5f, 0x7E000000u }, { -0.25f, 0xC1000000u },
        { std::numeric_limits<float>::quiet_NaN(), 0u }, { 1e30f, 0x80000000u }, { -1e30f, 0u },
        { std::numeric_limits<float>::infinity(), 0x80000000u },
    };
    for (const auto& c : cases) {
        material.translucency.resetToConstant(c.translucency);
        material.animate(100);
        material.apply(0);
        EXPECT_EQ(device().renderState(D3DRS_TEXTUREFACTOR), c.factor) << c.translucency;
    }

    // With a pixel shader the shader decides the alpha.
    device().SetRenderState(D3DRS_TEXTUREFACTOR, 0);
    Material shaded;
    shaded.translucency_base = 2;
    shaded.pixel_shader = "glow.pso";
    shaded.translucency.resetToConstant(0.5f);
    shaded.ps_ctrl1.resetToConstant(0.25f);
    shaded.ps_ctrl2.resetToConstant(0.75f);
    shaded.recordStateBlock(0);
    shaded.animate(100);
    // The call log is cleared after recording, so only the constants written by apply are counted.
    device().clearCalls();
    shaded.apply(0);
    EXPECT_EQ(device().renderState(D3DRS_TEXTUREFACTOR), 0u);
    EXPECT_EQ(device().pixelShader(), shaderHandle("glow.pso"));
    // A single constant write goes to register 0. Its colour channels carry ps_ctrl2 (0.75) and
    // its alpha carries ps_ctrl1 (0.25).
    EXPECT_EQ(device().callsTo("SetPixelShaderConstant"),
        std::vector<std::string> { "SetPixelShaderConstant(0, {0.75 0.75 0.75 0.25}, 1)" });
}

// "skin.vso" resolves, for each bone count 1 to 4, to the registered "skin.N.vso" with the
// smallest N at or above that count, or to 0 if there is none. With only "skin.3.vso", counts 1 to
// 3 use it and count 4 has no shader.
TEST_F(MaterialTest, SkinnedShadersUseTheSmallestBoneCountAtOrAboveTheirOwn)
{
    struct Case {
        std::vector<std::string> names;
        std::vector<int> bonesOf; // bone count whose shader serves 1..4; 0 none
    };
    const Case cases[] = {
        { { "skin.3.vso" }, { 3, 3, 3, 0 } },
        { { "skin.2.vso", "skin.4.vso" }, { 2, 2, 4, 4 } },
        { { "skin.1.vso", "skin.2.vso", "skin.3.vso", "skin.4.vso" }, { 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        // Each case starts from an empty shader set, so a shader registered by an earlier row
        // cannot fill a gap.
        shaders.clear();
        for (const std::string& name : c.names)
            addShader(name, false);
        openLibraries();
        Material material;
        material.vertex_shader = "skin.vso";
        material.recordStateBlock(0);
        // The plain vertex-shader handle stays 0 because no shader named exactly "skin.vso"
        // exists. Even so, hasVertexShader reports true through the skinned table.
        EXPECT_EQ(material.vertexShader, 0u);
        for (int j = 1; j <= 4; ++j) {
            const int bones = c.bonesOf[static_cast<std::size_t>(j - 1)];
            const DWORD expected = bones ? shaderHandle("skin." + std::to_string(bones) + ".vso") : 0;
            EXPECT_EQ(material.skinnedShader[static_cast<std::size_t>(j)], expected)
                << c.names[0] << " " << j;
        }
        EXPECT_TRUE(material.hasVertexShader());
        closeLibraries();
    }
}

TEST_F(MaterialTest, ShaderRegistersCarryTheLightsTheColoursAndTheTracks)
{
    addShader("lit.vso", false);
    openLibraries();
    Material material;
    material.vertex_shader = "lit.vso";
    material.diffuse = 0x80808080;
    material.ambient = 0xFFFF0000;
    material.emissive = 0xFF000033;
    material.specular = 0x80FFFFFF;
    material.power = 8.0f;
    material.vs_ctrl1.resetToConstant(2.0f);
    material.vs_ctrl2.resetToConstant(3.0f);
    // With a scene ambient of 0xFF808080, each of its channels contributes 128/255.
    material.recordStateBlock(0xFF808080); // scene ambient at about one half

    D3DXMATRIX view, projection;
    D3DXMatrixTranslation(&view, 1.0f, 2.0f, 3.0f);
    D3DXMatrixScaling(&projection, 2.0f, 2.0f, 2.0f);
    std::vector<D3DLIGHT8> lights(2);
    lights[0].Position = { 1.0f, 2.0f, 3.0f };
    lights[0].Direction = { 0.0f, -1.0f, 0.0f };
    lights[0].Diffuse = { 1.0f, 1.0f, 1.0f, 1.0f };
    lights[1].Diffuse = { 1.0f, 0.5f, 0.0f, 1.0f };
    Material::setLightConstants(view, projection, D3DXVECTOR3(4.0f, 5.0f, 6.0f), lights);
    material.animate(0);
    material.apply(0);

    const float half = 128 * 0.003921569f;
    // The view is translation(1,2,3) and the projection is a uniform scale of 2. Their product's
    // first column is (2,0,0,2), which is register 20. The fourth column is (0,0,0,1).
    EXPECT_EQ(vertexConstant(20), (std::vector<float> { 2, 0, 0, 2 })); // transposed view x projection
    EXPECT_EQ(vertexConstant(23), (std::vector<float> { 0, 0, 0, 1 }));
    // Register 24 starts the transposed view, whose first column holds the x translation:
    // (1,0,0,1).
    EXPECT_EQ(vertexConstant(24), (std::vector<float> { 1, 0, 0, 1 })); // transposed view
    // Register 28 holds the eye position with w set to 1.
    EXPECT_EQ(vertexConstant(28), (std::vector<float> { 4, 5, 6, 1 }));
    // Light 0 uses registers 29, 30 and 31 for position (w 1), direction (w 0) and colour. Light
    // 1's colour is therefore at 34.
    EXPECT_EQ(vertexConstant(29), (std::vector<float> { 1, 2, 3, 1 }));
    EXPECT_EQ(vertexConstant(30), (std::vector<float> { 0, -1, 0, 0 }));
    // Each light colour is multiplied by the material diffuse (128/255 in every channel, alpha
    // included).
    EXPECT_EQ(vertexConstant(31), (std::vector<float> { half, half, half, half }));
    EXPECT_EQ(vertexConstant(34), (std::vector<float> { half, 0.5f * half, 0.0f, half }));
    // Register 37 would hold a third light's colour, and it is zero because only two lights were
    // passed.
    EXPECT_EQ(vertexConstant(37), (std::vector<float> { 0, 0, 0, 0 })); // only two lights
    const std::vector<float> c41 = vertexConstant(41);
    // In register 41, red is the material ambient red (1) times the scene ambient (half), blue
    // carries the emissive 0x33/255 and alpha is 1.
    EXPECT_FLOAT_EQ(c41[0], 1.0f * half);
    EXPECT_FLOAT_EQ(c41[2], 0x33 * 0.003921569f);
    EXPECT_FLOAT_EQ(c41[3], 1.0f);
    // Register 42's alpha is the specular alpha, 0x80/255.
    EXPECT_FLOAT_EQ(vertexConstant(42)[3], 128 * 0.003921569f);
    // Register 43 packs vs_ctrl1, vs_ctrl2, the constant 0.5 and the specular power.
    EXPECT_EQ(vertexConstant(43), (std::vector<float> { 2.0f, 3.0f, 0.5f, 8.0f }));
    // Shaders read the coordinate set of their stage.
    EXPECT_EQ(device().textureStageState(2, D3DTSS_TEXCOORDINDEX), 2u);
}

// Each row gives the expected textures on stages 0 to 2 after a normal apply, and the single
// texture bound by the texture pass, apply(2).
TEST_F(MaterialTest, TexturesBindPerKindAndTheColourMapAloneInTheTexturePass)
{
    addTexture("a.ppm");
    addTexture("b.ppm");
    // The libraries are opened with an environment map and eight dot3-capable stages, so kinds 4,
    // 6 and 7 keep their kind.
    openLibraries(1);
    setTextureCaps(8, dot3Ops);
    IDirect3DBaseTexture8* a = textureLibrary->find("a.ppm")->texture;
    IDirect3DBaseTexture8* b = textureLibrary->find("b.ppm")->texture;
    IDirect3DBaseTexture8* cube = renderTargetLibrary->cubeMap();

    struct Case {
        std::int32_t type;
        IDirect3DBaseTexture8* stages[3];
        IDirect3DBaseTexture8* texturePass;
    };
    const Case cases[] = {
        { 0, { a, nullptr, nullptr }, a },
        { 3, { a, b, nullptr }, a },
        { 4, { a, b, nullptr }, b }, // the colour map is the second texture
        { 6, { cube, nullptr, nullptr }, a },
        { 7, { a, cube, nullptr }, a },
    };
    for (const Case& c : cases) {
        Material material;
        material.material_type = c.type;
        material.surface_type = 3;
        material.texture1 = "a.ppm";
        material.texture2 = "b.ppm";
        material.recordStateBlock(0);
        // Every stage is preloaded with b, so a stage the kind leaves unused must be cleared to
        // null rather than keep a stale texture.
        for (DWORD stage = 0; stage < 3; ++stage)
            device().SetTexture(stage, b);
        material.apply(0);
        for (DWORD stage = 0; stage < 3; ++stage)
            EXPECT_EQ(device().texture(stage), c.stages[stage]) << c.type << " stage " << stage;

        // The fill mode is reset to solid, so the wireframe check below proves the texture pass
        // writes the surface mode again.
        device().SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        material.apply(2);
        EXPECT_EQ(device().texture(0), c.texturePass) << c.type;
        // In the texture pass, stage 0 selects only its texture's colour, and surface type 3 still
        // draws as wireframe.
        EXPECT_EQ(device().renderState(D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
        EXPECT_EQ(device().textureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
        EXPECT_EQ(material.texture1Entry, textureLibrary->find("a.ppm"));
    }
}

// With a pixel shader, the texture slots are bound to the stages in order, and each texcoord value
// picks a coordinate mode for its stage. Mode 1 gives camera-space normals, and mode 2 gives
// reflection vectors with three-component transforms.
TEST_F(MaterialTest, PixelShaderMaterialsSetTheirCoordinateModesAndBindGenerically)
{
    addTexture("a.ppm");
    addShader("glow.pso", true);
    openLibraries(1);
    Material material;
    material.pixel_shader = "glow.pso";
    material.texture1 = "a.ppm";
    material.texcoord1 = 0;
    material.texcoord2 = 1;
    material.texcoord3 = 2;
    material.recordStateBlock(0);
    material.apply(0);
    // The environment map counts as used here because stage 2 is in reflection mode and takes the
    // cube map, while stage 1 stays empty with no second texture.
    EXPECT_TRUE(material.usesEnvironmentMap);
    EXPECT_EQ(device().texture(0), textureLibrary->find("a.ppm")->texture);
    EXPECT_EQ(device().texture(1), nullptr);
    EXPECT_EQ(device().texture(2), renderTargetLibrary->cubeMap());
    EXPECT_EQ(device().textureStageState(1, D3DTSS_TEXCOORDINDEX), D3DTSS_TCI_CAMERASPACENORMAL);
    EXPECT_EQ(device().textureStageState(2, D3DTSS_TEXCOORDINDEX), D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    EXPECT_EQ(device().textureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT3));
}

TEST_F(MaterialTest, StateBlocksAreRecordedOnceAndReleasedOnRequest)
{
    openLibraries();
    Material material;
    material.recordStateBlock(0);
    // A second recordStateBlock does not create another block, so exactly one remains live.
    material.recordStateBlock(0);
    EXPECT_EQ(device().liveStateBlocks(), 1);
    ASSERT_TRUE(material.stateBlock.valid);
    device().clearCalls();
    material.apply(0);
    // apply replays the recorded block through a single ApplyStateBlock call with its handle.
    EXPECT_EQ(device().callsTo("ApplyStateBlock"),
        std::vector<std::string> { "ApplyStateBlock(" + std::to_string(material.stateBlock.handle) + ")" });
    // Releasing the block deletes it on the device and marks it invalid.
    material.releaseStateBlock();
    EXPECT_EQ(device().liveStateBlocks(), 0);
    EXPECT_FALSE(material.stateBlock.valid);
}

TEST(MaterialRecord, WritesAndReadsEveryField)
{
    Material written;
    written.orig_name = "Chrome";
    written.texture1 = "a.dds";
    written.texture3 = "c.dds";
    written.material_type = 131;
    written.surface_type = 2;
    written.translucency_type = 5;
    written.translucency_base = 1;
    written.pixel_shader = "p.pso";
    written.texcoord1 = 1;
    written.texcoord2 = 2;
    written.texcoord3 = -1;
    written.ps_ctrl2.resetToConstant(0.5f);
    written.vertex_shader = "v.vso";
    written.vs_ctrl1.resetToConstant(-3.0f);
    written.ambient = 0x01020304;
    written.diffuse = 0xFFEEDDCC;
    written.specular = 0x80808080;
    written.emissive = 0x00000001;
    written.power = 12.5f;

    // texture2 is set to a stale value that the written record does not carry. readProps must
    // clear it, so any field missing from the text resets instead of keeping an old value.
    Material read;
    read.texture2 = "stale";
    read.readProps(written.writeProps());
    // The written text reads back into the same text, and spot checks confirm that tracks, colours
    // and power survive the round trip.
    EXPECT_EQ(read.writeProps(), written.writeProps());
    EXPECT_EQ(read.texture2, "");
    EXPECT_EQ(read.ps_ctrl2.evaluate(0), 0.5f);
    EXPECT_EQ(read.vs_ctrl1.evaluate(0), -3.0f);
    EXPECT_EQ(read.diffuse, 0xFFEEDDCCu);
    EXPECT_EQ(read.power, 12.5f);

    // Another type is ignored; the right type with nothing else clears every field.
    read.readProps("4 Type 8 Material\r\n");
    EXPECT_EQ(read.orig_name, "");
    EXPECT_EQ(read.material_type, 0);
    EXPECT_EQ(read.diffuse, 0u);
    EXPECT_EQ(read.ps_ctrl2.evaluate(0), 0.0f);
    read.orig_name = "kept";
    // The type match is case-sensitive, so "material" is not accepted and the fields stay as they
    // were.
    read.readProps("4 Type 8 material\r\n");
    EXPECT_EQ(read.orig_name, "kept");
}

} // namespace
