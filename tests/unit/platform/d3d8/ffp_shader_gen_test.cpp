// The fixed-function key and vertex layouts, without a GL context.
#include <gtest/gtest.h>

#include "platform/d3d8/ffp_shader_gen.h"
#include "platform/d3d8/fvf_layout.h"

namespace d3d8 {
namespace {

// Pre-transformed positions, a diffuse colour and two coordinate sets; only set 1 is given a size,
// so set 0 keeps the default two floats and set 1 has three.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1);

// Every stage gets the same texture kind, so two keys built here can differ only through the
// device state and the vertex format.
FfpKey keyOf(const DeviceState& state, DWORD fvf = kFvf)
{
    StageTextureKinds kinds{};
    kinds.fill(TextureKind::Flat);
    return makeFfpKey(state, fvf, kinds);
}

TEST(FfpKey, StatesPastTheFirstDisabledStageDoNotMatter)
{
    DeviceState a = defaultDeviceState(64, 64);
    DeviceState b = a;
    b.stageStates[2][D3DTSS_COLOROP] = D3DTOP_ADD;  // stage 1 is disabled
    b.stageStates[3][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
    EXPECT_EQ(keyOf(a), keyOf(b));
    // Equal keys must also hash equally, or a hashed cache of programs would miss one it already
    // holds.
    EXPECT_EQ(FfpKeyHash{}(keyOf(a)), FfpKeyHash{}(keyOf(b)));
    // Once stage 1 is enabled, the chain no longer stops before it, so the keys must now differ.
    b.stageStates[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    EXPECT_FALSE(keyOf(a) == keyOf(b));
}

// Which passes keep their texture stages and alpha test, by colour write mask and alpha test.
TEST(FfpKey, LeavesOutWhatNoWrittenPixelDependsOn)
{
    // keepsStages is read from the first stage's colour operation, which is zero when the key
    // drops the stages; alphaFunc is zero when the alpha test is dropped. With mask 0 no colour is
    // written, so the stages matter only while the alpha test can reject a pixel. GREATEREQUAL
    // against 0 and LESSEQUAL against 255 pass every 8-bit alpha, but GREATER against 0 rejects
    // alpha 0. A reference of 0x100 keeps its low byte, 0, so it passes everything.
    const struct {
        DWORD colourWrites;
        BOOL alphaTest;
        DWORD func;
        DWORD ref;
        bool keepsStages;
        std::uint8_t alphaFunc;
    } cases[] = {
        {0xF, FALSE, D3DCMP_GREATEREQUAL, 0, true, 0},
        {0x1, FALSE, D3DCMP_GREATEREQUAL, 0, true, 0},
        {0x0, FALSE, D3DCMP_GREATEREQUAL, 0, false, 0},
        {0x0, TRUE, D3DCMP_GREATEREQUAL, 1, true, D3DCMP_GREATEREQUAL},
        {0x0, TRUE, D3DCMP_GREATEREQUAL, 0, false, 0},      // every alpha passes
        {0x0, TRUE, D3DCMP_LESSEQUAL, 255, false, 0},       // every alpha passes
        {0x0, TRUE, D3DCMP_LESSEQUAL, 254, true, D3DCMP_LESSEQUAL},
        {0xF, TRUE, D3DCMP_GREATEREQUAL, 0x100, true, 0},   // only the low byte counts
        {0xF, TRUE, D3DCMP_GREATER, 0, true, D3DCMP_GREATER},
    };
    for (const auto& c : cases) {
        DeviceState state = defaultDeviceState(64, 64);
        state.renderStates[D3DRS_COLORWRITEENABLE] = c.colourWrites;
        state.renderStates[D3DRS_ALPHATESTENABLE] = c.alphaTest;
        state.renderStates[D3DRS_ALPHAFUNC] = c.func;
        state.renderStates[D3DRS_ALPHAREF] = c.ref;
        const FfpKey key = keyOf(state);
        EXPECT_EQ(key.stages[0].colorOp != 0, c.keepsStages)
            << c.colourWrites << " " << c.func << " " << c.ref;
        EXPECT_EQ(key.alphaFunc, c.alphaFunc) << c.colourWrites << " " << c.func << " " << c.ref;
    }
}

TEST(FfpKey, CapturesTheStateThatShapesTheProgram)
{
    const DeviceState base = defaultDeviceState(64, 64);
    struct Change {
        const char* name;
        void (*apply)(DeviceState&);
    };
    // Each entry changes one piece of state from the default, and each alone must give a key
    // unequal to the default one.
    const Change changes[] = {
        {"alpha test", [](DeviceState& s) {
             s.renderStates[D3DRS_ALPHATESTENABLE] = TRUE;
             s.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
         }},
        {"flat shading", [](DeviceState& s) { s.renderStates[D3DRS_SHADEMODE] = D3DSHADE_FLAT; }},
        {"table fog", [](DeviceState& s) {
             s.renderStates[D3DRS_FOGENABLE] = TRUE;
             s.renderStates[D3DRS_FOGTABLEMODE] = D3DFOG_LINEAR;
         }},
        {"colour argument", [](DeviceState& s) {
             s.stageStates[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE | D3DTA_COMPLEMENT;
         }},
        {"coordinate set", [](DeviceState& s) { s.stageStates[0][D3DTSS_TEXCOORDINDEX] = 1; }},
        {"projection", [](DeviceState& s) {
             s.stageStates[0][D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT3 | D3DTTFF_PROJECTED;
         }},
        {"result to temp", [](DeviceState& s) { s.stageStates[0][D3DTSS_RESULTARG] = D3DTA_TEMP; }},
    };
    for (const Change& change : changes) {
        DeviceState changed = base;
        change.apply(changed);
        EXPECT_FALSE(keyOf(changed) == keyOf(base)) << change.name;
    }
    // Values that only feed uniforms leave the key alone.
    DeviceState uniforms = base;
    uniforms.renderStates[D3DRS_TEXTUREFACTOR] = 0x12345678;
    uniforms.renderStates[D3DRS_ALPHAREF] = 99;
    uniforms.stageStates[0][D3DTSS_BUMPENVMAT00] = 0x3F800000;
    EXPECT_EQ(keyOf(uniforms), keyOf(base));
    // Range fog without vertex fog, and the viewer's place without specular lighting, change
    // nothing the program computes.
    DeviceState unused = defaultDeviceState(64, 64);
    // Specular is off and the plain XYZ format below carries no normal or specular colour, so
    // neither setting reaches the program.
    unused.renderStates[D3DRS_SPECULARENABLE] = FALSE;
    DeviceState changed = unused;
    changed.renderStates[D3DRS_RANGEFOGENABLE] = TRUE;
    // Flipping the current value changes the setting whatever the default is.
    changed.renderStates[D3DRS_LOCALVIEWER] = !unused.renderStates[D3DRS_LOCALVIEWER];
    EXPECT_EQ(keyOf(changed, D3DFVF_XYZ), keyOf(unused, D3DFVF_XYZ));
}

TEST(FfpKey, TakesVertexContentsFromTheFormat)
{
    // Built from kFvf, so the key holds an rhw position, a diffuse colour and two sets of sizes 2
    // and 3.
    const FfpKey key = keyOf(defaultDeviceState(8, 8));
    EXPECT_TRUE(key.preTransformed);
    EXPECT_TRUE(key.hasDiffuse);
    EXPECT_FALSE(key.hasSpecular);
    EXPECT_EQ(key.texSetCount, 2);
    EXPECT_EQ(key.texSetSize[0], 2);
    EXPECT_EQ(key.texSetSize[1], 3);
    EXPECT_NE(key.describe().find("rhw diffuse tex2"), std::string::npos);
}

// Table fog first; then the transformed pipeline's vertex fog; otherwise the specular alpha,
// where a vertex brings one or lighting makes one.
TEST(FfpKey, FogFactorSource)
{
    // Table mode wins over everything. Pre-transformed vertices ignore the vertex mode and use the
    // specular alpha only when the format has a specular colour. Untransformed vertices with a
    // vertex mode compute vertex fog; with no mode, they use the specular alpha when the format
    // has one or lighting is on.
    constexpr DWORD rhwSpecular = kFvf | D3DFVF_SPECULAR;
    constexpr DWORD xyz = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    struct Case {
        const char* name;
        DWORD fvf;
        BOOL lighting;
        DWORD tableMode, vertexMode;
        FogSource fog;
        std::uint8_t mode;
    } const cases[] = {
        {"rhw, vertex mode", rhwSpecular, FALSE, D3DFOG_NONE, D3DFOG_LINEAR, FogSource::Specular, 0},
        {"rhw, no mode", rhwSpecular, FALSE, D3DFOG_NONE, D3DFOG_NONE, FogSource::Specular, 0},
        {"rhw without specular", kFvf, FALSE, D3DFOG_NONE, D3DFOG_LINEAR, FogSource::None, 0},
        {"rhw, table", rhwSpecular, FALSE, D3DFOG_EXP, D3DFOG_LINEAR, FogSource::Table, D3DFOG_EXP},
        {"xyz, vertex mode", xyz, FALSE, D3DFOG_NONE, D3DFOG_EXP2, FogSource::Vertex, D3DFOG_EXP2},
        {"xyz unlit, no mode", xyz, FALSE, D3DFOG_NONE, D3DFOG_NONE, FogSource::None, 0},
        {"xyz specular, no mode", xyz | D3DFVF_SPECULAR, FALSE, D3DFOG_NONE, D3DFOG_NONE,
         FogSource::Specular, 0},
        {"xyz lit, no mode", xyz, TRUE, D3DFOG_NONE, D3DFOG_NONE, FogSource::Specular, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceState state = defaultDeviceState(8, 8);
        state.renderStates[D3DRS_FOGENABLE] = TRUE;
        state.renderStates[D3DRS_LIGHTING] = c.lighting;
        state.renderStates[D3DRS_FOGTABLEMODE] = c.tableMode;
        state.renderStates[D3DRS_FOGVERTEXMODE] = c.vertexMode;
        const FfpKey key = keyOf(state, c.fvf);
        EXPECT_EQ(key.fog, c.fog);
        EXPECT_EQ(key.fogMode, c.mode);
    }
}

TEST(FfpSource, SamplesOnlyTheStagesInUse)
{
    DeviceState state = defaultDeviceState(8, 8);
    // Enabling stage 1 leaves stages 0 and 1 as the active chain, so only they get samplers, typed
    // by the kinds array.
    state.stageStates[1][D3DTSS_COLOROP] = D3DTOP_ADD;
    StageTextureKinds kinds{};
    kinds[0] = TextureKind::Cube;
    kinds[1] = TextureKind::Shadow24;
    const FfpSource source = generateFfpSource(makeFfpKey(state, kFvf, kinds));
    EXPECT_NE(source.fragment.find("samplerCube uTex0"), std::string::npos);
    EXPECT_NE(source.fragment.find("sampler2DShadow uTex1"), std::string::npos);
    EXPECT_EQ(source.fragment.find("uTex2"), std::string::npos);
    EXPECT_NE(source.vertex.find("inTex1"), std::string::npos);
}

TEST(FvfLayout, OffsetsFollowTheFormatOrder)
{
    // Byte offsets: the position ends at 16, diffuse and specular take 4 bytes each, set 0 is one
    // float at 24, and set 1 is four floats at 28, giving a size of 28 + 16 = 44.
    const FvfLayout rhw = fvfLayout(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 |
                                    D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(1));
    EXPECT_EQ(rhw.positionFloats, 4u);
    EXPECT_EQ(rhw.diffuse, 16);
    EXPECT_EQ(rhw.specular, 20);
    EXPECT_EQ(rhw.texOffset[0], 24);
    EXPECT_EQ(rhw.texFloats[0], 1u);
    EXPECT_EQ(rhw.texOffset[1], 28);
    EXPECT_EQ(rhw.size, 44u);

    // Three blend weights follow the three position floats, so the normal starts at 24; its 12
    // bytes plus set 0's default 8 give 44.
    const FvfLayout skinned = fvfLayout(D3DFVF_XYZB3 | D3DFVF_NORMAL | D3DFVF_TEX1);
    EXPECT_EQ(skinned.blendWeights, 3u);
    EXPECT_EQ(skinned.normal, 24);
    EXPECT_EQ(skinned.size, 44u);

    // A size of 0 is how a format that cannot be laid out is reported.
    EXPECT_EQ(fvfLayout(0x1 | D3DFVF_XYZ).size, 0u);  // a shader handle
    EXPECT_EQ(fvfLayout(0).size, 0u);                 // no position
    EXPECT_EQ(fvfLayout(D3DFVF_XYZ | 0x900).size, 0u);  // nine coordinate sets
}

TEST(FvfLayout, VertexCountsOfEachPrimitiveType)
{
    // For 5 primitives, lists take 1, 2 or 3 vertices each, a line strip takes n + 1 = 6, and
    // triangle strips and fans take n + 2 = 7.
    const std::pair<D3DPRIMITIVETYPE, UINT> cases[] = {
        {D3DPT_POINTLIST, 5}, {D3DPT_LINELIST, 10},     {D3DPT_LINESTRIP, 6},
        {D3DPT_TRIANGLELIST, 15}, {D3DPT_TRIANGLESTRIP, 7}, {D3DPT_TRIANGLEFAN, 7}};
    for (const auto& [type, vertices] : cases)
        EXPECT_EQ(verticesFor(type, 5), vertices) << type;
    EXPECT_EQ(verticesFor(D3DPT_TRIANGLELIST, 0), 0u);
    EXPECT_EQ(verticesFor(D3DPRIMITIVETYPE(9), 5), 0u);
}

}  // namespace
}  // namespace d3d8
