// The texture-stage cascade, drawn on the GL device and read back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/unit/platform/d3d8/gl_device_fixture.h"

namespace d3d8test {
namespace {

// Each source has its own alpha (0x80, 0x40, 0xC0), so BLENDDIFFUSEALPHA, BLENDTEXTUREALPHA and
// BLENDFACTORALPHA each expect a different colour.
constexpr D3DCOLOR kDiffuse = 0x804080C0;  // a 0x80, rgb 40 80 C0
constexpr D3DCOLOR kTexel = 0x40C04080;    // a 0x40, rgb C0 40 80
constexpr D3DCOLOR kFactor = 0xC02060A0;   // a 0xC0, rgb 20 60 A0

// Takes the byte at `shift` (16 red, 8 green, 0 blue, 24 alpha) and scales it to 0..1, e.g.
// channel(kTexel, 24) = 0x40 / 255 ≈ 0.251.
float channel(D3DCOLOR c, int shift) { return float((c >> shift) & 0xFF) / 255.0f; }

// Arguments of one colour channel: arg0 = TFACTOR, arg1 = TEXTURE, arg2 = DIFFUSE.
struct Channel {
    float a0, a1, a2;
};

// Builds the expected RGB by running `f` on each colour channel's three arguments, clamping,
// rounding to a byte and packing it at the same shift; the alpha byte stays 0 to match
// drawnColour's mask. For MODULATE, red is 0xC0 * 0x40 / 255 = 48.2, which rounds to 0x30.
DWORD compose(const std::function<float(const Channel&)>& f)
{
    DWORD rgb = 0;
    for (int shift : {16, 8, 0}) {
        const Channel ch{channel(kFactor, shift), channel(kTexel, shift), channel(kDiffuse, shift)};
        // The clamp stands in for the device's saturation: ADD in red gives 0xC0 + 0x40 = 0x100,
        // which clamps to 0xFF; SUBTRACT in green gives 0x40 - 0x80 < 0, which clamps to 0.
        const float v = std::clamp(f(ch), 0.0f, 1.0f);
        rgb |= DWORD(std::lround(v * 255.0f)) << shift;
    }
    return rgb;
}

// One table row: a name for SCOPED_TRACE, the colour operation under test and its reference
// formula per channel.
struct OpCase {
    const char* name;
    D3DTEXTUREOP op;
    std::function<float(const Channel&)> expected;
};

class TextureStageTest : public GlDeviceTest {
protected:
    // Every test starts with stage 0 sampling a solid kTexel texture and TFACTOR holding kFactor,
    // after the base fixture's SetUp has run.
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        texture = solidTexture(kTexel);
        device->SetTexture(0, texture);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
    }
    // Unbinds stage 0 before releasing the texture, which reverses SetUp.
    void TearDown() override
    {
        device->SetTexture(0, nullptr);
        texture->Release();
        GlDeviceTest::TearDown();
    }

    // Sets only stage 0's colour operation and its three arguments; alpha state is left as it is.
    // It draws an 8 x 8 quad in kDiffuse and returns the centre pixel with alpha masked off, so
    // only RGB is compared. EXPECT_EQ is used because gtest's ASSERT_* macros need a void
    // function.
    DWORD drawnColour(D3DTEXTUREOP op, DWORD arg0, DWORD arg1, DWORD arg2)
    {
        device->SetTextureStageState(0, D3DTSS_COLOROP, op);
        device->SetTextureStageState(0, D3DTSS_COLORARG0, arg0);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, arg2);
        EXPECT_EQ(drawQuad(0, 0, 8, 8, kDiffuse), D3D_OK);
        return pixel(4, 4) & 0xFFFFFF;
    }

    // Created in SetUp and released in TearDown; owned by the fixture.
    IDirect3DTexture8* texture = nullptr;
};

TEST_F(TextureStageTest, EveryColourOperationCombinesItsArguments)
{
    // Each source's alpha as 0..1. The blend rows capture these because Channel carries only the
    // colour channel being composed.
    const float ta = channel(kTexel, 24), da = channel(kDiffuse, 24), fa = channel(kFactor, 24);
    const OpCase cases[] = {
        {"SELECTARG1", D3DTOP_SELECTARG1, [](const Channel& c) { return c.a1; }},
        {"SELECTARG2", D3DTOP_SELECTARG2, [](const Channel& c) { return c.a2; }},
        {"MODULATE", D3DTOP_MODULATE, [](const Channel& c) { return c.a1 * c.a2; }},
        {"MODULATE2X", D3DTOP_MODULATE2X, [](const Channel& c) { return 2 * c.a1 * c.a2; }},
        {"MODULATE4X", D3DTOP_MODULATE4X, [](const Channel& c) { return 4 * c.a1 * c.a2; }},
        {"ADD", D3DTOP_ADD, [](const Channel& c) { return c.a1 + c.a2; }},
        {"ADDSIGNED", D3DTOP_ADDSIGNED, [](const Channel& c) { return c.a1 + c.a2 - 0.5f; }},
        {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X,
         [](const Channel& c) { return 2 * (c.a1 + c.a2 - 0.5f); }},
        {"SUBTRACT", D3DTOP_SUBTRACT, [](const Channel& c) { return c.a1 - c.a2; }},
        {"ADDSMOOTH", D3DTOP_ADDSMOOTH,
         [](const Channel& c) { return c.a1 + c.a2 - c.a1 * c.a2; }},
        {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA,
         [da](const Channel& c) { return c.a1 * da + c.a2 * (1 - da); }},
        {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA,
         [ta](const Channel& c) { return c.a1 * ta + c.a2 * (1 - ta); }},
        {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA,
         [fa](const Channel& c) { return c.a1 * fa + c.a2 * (1 - fa); }},
        {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA,  // CURRENT is DIFFUSE in stage 0
         [da](const Channel& c) { return c.a1 * da + c.a2 * (1 - da); }},
        {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM,
         [ta](const Channel& c) { return c.a1 + c.a2 * (1 - ta); }},
        {"MODULATEALPHA_ADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR,
         [ta](const Channel& c) { return c.a1 + ta * c.a2; }},
        {"MODULATECOLOR_ADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA,
         [ta](const Channel& c) { return c.a1 * c.a2 + ta; }},
        {"MODULATEINVALPHA_ADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR,
         [ta](const Channel& c) { return (1 - ta) * c.a2 + c.a1; }},
        {"MODULATEINVCOLOR_ADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA,
         [ta](const Channel& c) { return (1 - c.a1) * c.a2 + ta; }},
        {"MULTIPLYADD", D3DTOP_MULTIPLYADD, [](const Channel& c) { return c.a0 + c.a1 * c.a2; }},
        {"LERP", D3DTOP_LERP,
         [](const Channel& c) { return c.a0 * c.a1 + (1 - c.a0) * c.a2; }},
    };
    // Every row draws with arg0 = TFACTOR, arg1 = TEXTURE and arg2 = DIFFUSE, the same order in
    // which compose fills a0, a1 and a2, so each formula reads the sources the device was given.
    for (const OpCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(colourNear(drawnColour(row.op, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE),
                               compose(row.expected)));
    }
}

TEST_F(TextureStageTest, DotProductTreatsArgumentsAsSignedVectors)
{
    // Each channel is expanded from 0..1 to -1..1 before multiplying. Red gives 0.506 * -0.498 ≈
    // -0.252, green ≈ -0.002 and blue ≈ +0.002, so the sum is ≈ -0.252. The clamp then makes v = 0
    // and the expected colour black.
    float dot = 0;
    for (int shift : {16, 8, 0})
        dot += (channel(kTexel, shift) - 0.5f) * 2 * (channel(kDiffuse, shift) - 0.5f) * 2;
    const DWORD v = DWORD(std::lround(std::clamp(dot, 0.0f, 1.0f) * 255));
    // DOTPRODUCT3 ignores arg0, and its scalar result is replicated into red, green and blue.
    EXPECT_TRUE(colourNear(drawnColour(D3DTOP_DOTPRODUCT3, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE),
                           (v << 16) | (v << 8) | v));
}

TEST_F(TextureStageTest, ArgumentsAndModifiersSelectTheirSources)
{
    struct ArgCase {
        const char* name;
        DWORD arg;
        DWORD expected;
    };
    // Complementing kTexel's C0 40 80 gives 3F BF 7F. ALPHAREPLICATE copies kFactor's alpha 0xC0
    // into every channel; complementing that as well gives 0xFF - 0xC0 = 0x3F.
    const ArgCase cases[] = {
        {"DIFFUSE", D3DTA_DIFFUSE, kDiffuse & 0xFFFFFF},
        {"CURRENT in stage 0 is diffuse", D3DTA_CURRENT, kDiffuse & 0xFFFFFF},
        {"TEXTURE", D3DTA_TEXTURE, kTexel & 0xFFFFFF},
        {"TFACTOR", D3DTA_TFACTOR, kFactor & 0xFFFFFF},
        {"SPECULAR of a vertex without one is white", D3DTA_SPECULAR, 0xFFFFFF},
        {"COMPLEMENT", D3DTA_TEXTURE | D3DTA_COMPLEMENT, ~kTexel & 0xFFFFFF},
        {"ALPHAREPLICATE", D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, 0xC0C0C0},
        {"both modifiers", D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT, 0x3F3F3F},
    };
    for (const ArgCase& row : cases) {
        SCOPED_TRACE(row.name);
        // SELECTARG1 passes arg1 through unchanged, so the zeros given as arg0 and arg2 play no
        // part.
        EXPECT_TRUE(colourNear(drawnColour(D3DTOP_SELECTARG1, 0, row.arg, 0), row.expected));
    }
}

TEST_F(TextureStageTest, StagesCascadeThroughCurrentAndTemp)
{
    // A grey of 0x80 per channel: modulating by it scales by 128 / 255.
    IDirect3DTexture8* second = solidTexture(0xFF808080);
    device->SetTexture(1, second);
    // Stage 0 parks the texel in TEMP; stage 1 halves the diffuse colour with its grey
    // texture; stage 2 adds TEMP to the result.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Because stage 0 writes to TEMP instead of CURRENT, CURRENT still holds the diffuse colour
    // when stage 1 reads it.
    device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_TEMP);
    ASSERT_EQ(drawQuad(0, 0, 8, 8, kDiffuse), D3D_OK);
    // Here a2 is the diffuse colour and a1 the texel. Red is 0x40 * 128 / 255 + 0xC0 ≈ 224, green
    // 64.3 + 0x40 ≈ 128 and blue 96.4 + 0x80 ≈ 224, giving 0xE080E0.
    const DWORD expected = compose([](const Channel& c) { return c.a2 * 128 / 255 + c.a1; });
    EXPECT_TRUE(colourNear(pixel(4, 4) & 0xFFFFFF, expected));

    // A disabled stage ends the cascade: stage 2 no longer adds.
    device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Once stage 2 is disabled the pixel is stage 1's output alone, 0x204060.
    ASSERT_EQ(drawQuad(0, 0, 8, 8, kDiffuse), D3D_OK);
    EXPECT_TRUE(colourNear(pixel(4, 4) & 0xFFFFFF,
                           compose([](const Channel& c) { return c.a2 * 128 / 255; })));
    // Unbinds stage 1 before releasing its texture, as TearDown does for stage 0.
    device->SetTexture(1, nullptr);
    second->Release();
}

TEST_F(TextureStageTest, AlphaOperationWritesTheAlphaChannel)
{
    IDirect3DTexture8* target = nullptr;
    // An A8R8G8B8 render-target texture, read back below with readSurface, lets the test check the
    // alpha that was written.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface8* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    ASSERT_EQ(device->SetRenderTarget(level, nullptr), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    ASSERT_EQ(drawQuad(0, 0, 8, 8, kDiffuse), D3D_OK);
    const std::vector<DWORD> pixels = readSurface(level);
    ASSERT_FALSE(pixels.empty());
    // The colour is the diffuse 40 80 C0 from SELECTARG1; the alpha comes from the alpha stage
    // alone.
    EXPECT_TRUE(colourNear(pixels[4 * 8 + 4], 0x204080C0));  // 0x40 * 0x80 / 255 = 0x20

    // The back buffer is made the render target again before the level and texture are released,
    // so later draws do not target the released surface.
    IDirect3DSurface8* back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->SetRenderTarget(back, nullptr);
    back->Release();
    level->Release();
    target->Release();
}

TEST_F(TextureStageTest, UntexturedStageDrawsTheDiffuseColourAndAlphaWithTheDefaultOperations)
{
    // Stage 0's defaults: colour texture x current, alpha the texture's alone.
    device->SetTexture(0, nullptr);
    // No texture is bound, yet both operations name TEXTURE. The expected value shows the stage
    // yielding the diffuse colour and alpha, not a product with itself.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Blending by source alpha over the destination makes the stage's alpha visible in the colour
    // that is read back.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(drawQuad(0, 0, 8, 8, kDiffuse), D3D_OK);
    // Over black: the diffuse colour 40 80 C0 (not its square) scaled by its alpha 0x80.
    EXPECT_TRUE(colourNear(pixel(4, 4) & 0xFFFFFF, 0x204060));
}

TEST_F(TextureStageTest, BumpMappingOffsetsTheNextStagesCoordinates)
{
    // Stage 1 samples a 2x1 texture, left texel red and right texel blue; a bump offset of
    // +0.5 in u moves the left half of the quad onto the blue texel.
    IDirect3DTexture8* bump = nullptr;
    // A 1 x 1 signed (du, dv) texture: every pixel gets the same offset.
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump), D3D_OK);
    D3DLOCKED_RECT locked{};
    bump->LockRect(0, &locked, nullptr, 0);
    static_cast<signed char*>(locked.pBits)[0] = 127;  // du = 1
    static_cast<signed char*>(locked.pBits)[1] = 0;    // dv = 0
    bump->UnlockRect(0);
    IDirect3DTexture8* env = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &env), D3D_OK);
    env->LockRect(0, &locked, nullptr, 0);
    const DWORD texels[2] = {0xFFFF0000, 0xFF0000FF};
    std::memcpy(locked.pBits, texels, sizeof texels);
    env->UnlockRect(0);

    device->SetTexture(0, bump);
    device->SetTexture(1, env);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    const float half = 0.5f;
    DWORD bits;
    // Render-state values are DWORDs, so the float matrix entry is passed as its bit pattern.
    std::memcpy(&bits, &half, 4);
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, bits);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 1 reads coordinate set 0, the set stage 0 also uses, and the bump offset is added to
    // it.
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // The clamp keeps offset coordinates beyond 1 on the right (blue) texel instead of wrapping
    // back to red.
    device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    ASSERT_EQ(drawQuad(0, 0, 8, 8, kDiffuse), D3D_OK);
    EXPECT_TRUE(colourNear(pixel(1, 4) & 0xFFFFFF, 0x0000FF));

    // Without the offset the left half shows the red texel.
    bits = 0;
    // All-zero bits are +0.0f, so the offset matrix entry becomes zero.
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, bits);
    ASSERT_EQ(drawQuad(0, 0, 8, 8, kDiffuse), D3D_OK);
    EXPECT_TRUE(colourNear(pixel(1, 4) & 0xFFFFFF, 0xFF0000));
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    bump->Release();
    env->Release();
}

TEST_F(TextureStageTest, ValidateDeviceRefusesWhatCannotBeDrawn)
{
    // In the default state the device must validate in one pass.
    DWORD passes = 0;
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // Each step sets one value the device refuses and restores it before the next step, so each
    // expected error has exactly one cause.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_PREMODULATE);
    EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATEALPHA_ADDCOLOR);
    EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDALPHAOPERATION);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // An argument value the device does not accept for COLORARG1.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, 9);
    EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLORARG);
}

}  // namespace
}  // namespace d3d8test
