// "CrossFade": its calls on the recording device and the laid-over picture on the real one.
#include "drawing/overlay.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using lftest::constantCurve;
using lftest::RegisteredEffect;

using CrossFadeTrace = lftest::EffectTraceTest;

CommandArguments crossFade(std::int32_t source, std::int32_t mode, float opacity)
{
    return {intArgument(source), intArgument(mode), constantCurve(opacity)};
}

TEST_F(CrossFadeTrace, FirstFrameRecordsBothBlocksAndStretchesTheSourcePictureOverTheViewport)
{
    // Slot 1 is half the 800 x 600 screen, letterboxed: a 400 x 225 picture in a 400 x 300
    // texture, so the quad reads v up to 0.75.
    openShow({5, 6}, 1);
    RegisteredEffect effect("CrossFade", 0, crossFade(1, 2, 0.5f));
    effect->render(0);

    const std::vector<std::string> expected{
        "SetRenderTarget(backbuffer, autodepth)", "SetViewport({0 75 800 450 0 1})",
        "BeginStateBlock()", "SetRenderState(7, 0)", "SetRenderState(14, 0)",
        "SetRenderState(137, 0)", "SetRenderState(27, 1)", "SetTextureStageState(0, 5, 3)",
        "SetVertexShader(0x00000104)", "EndStateBlock() -> 1", "BeginStateBlock()",
        "SetRenderState(7, 1)", "SetRenderState(14, 1)", "SetRenderState(137, 1)",
        "SetRenderState(27, 0)", "SetRenderState(171, 1)", "SetTextureStageState(0, 5, 2)",
        "SetTexture(0, null)", "EndStateBlock() -> 2", "ApplyStateBlock(1)",
        "SetRenderState(60, 2130706432)",  // 127 << 24
        "SetRenderState(171, 1)", "SetRenderState(19, 5)", "SetRenderState(20, 6)",
        "SetTexture(0, " + lftest::resourceName(show->target(1).texture) + ")",
        "DrawPrimitiveUP(5, 2, data, 24)", "ApplyStateBlock(2)"};
    EXPECT_EQ(device().calls(), expected);

    ASSERT_EQ(device().draws().size(), 1u);
    const lftest::TraceDraw& draw = device().draws()[0];
    std::vector<TexturedScreenVertex> quad(draw.vertices.size() / sizeof(TexturedScreenVertex));
    std::memcpy(quad.data(), draw.vertices.data(), quad.size() * sizeof(TexturedScreenVertex));
    ASSERT_EQ(quad.size(), 4u);
    const float corners[4][4] = {
        {-0.5f, 74.5f, 0.0f, 0.0f}, {799.5f, 74.5f, 1.0f, 0.0f},
        {-0.5f, 524.5f, 0.0f, 0.75f}, {799.5f, 524.5f, 1.0f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((std::vector<float>{quad[i].x, quad[i].y, quad[i].u, quad[i].v, quad[i].z, quad[i].rhw}),
                  (std::vector<float>{corners[i][0], corners[i][1], corners[i][2], corners[i][3], 1.0f, 1.0f}))
            << "corner " << i;
    }
}

TEST_F(CrossFadeTrace, OpacityIsClampedAndOnlyModesOneToSixSetTheBlend)
{
    struct Case {
        std::int32_t mode;
        float opacity;
        DWORD factor;
        bool setsBlend;
        std::size_t draws;  // none where the blend at opacity 0 keeps every pixel
    };
    const Case cases[] = {
        {2, 0.0f, 0x00000000, true, 0},  {2, 1.0f, 0xFF000000, true, 1},
        {2, -3.0f, 0x00000000, true, 0}, {2, 7.0f, 0xFF000000, true, 1},
        {1, 0.25f, 0x3F000000, true, 1},  // truncate(63.75)
        {1, 0.0f, 0x00000000, true, 0},  {3, 0.0f, 0x00000000, true, 0},
        {4, 0.0f, 0x00000000, true, 1},  // subtracting the destination darkens it
        {6, 0.0f, 0x00000000, true, 1},  // the destination is dropped
        {0, 1.0f, 0xFF000000, false, 1}, {7, 1.0f, 0xFF000000, false, 1},
        {-1, 1.0f, 0xFF000000, false, 1}, {0, 0.0f, 0x00000000, false, 1},
    };
    openShow({5, 5}, 0);
    for (const Case& c : cases) {
        RegisteredEffect effect("CrossFade", 0, crossFade(1, c.mode, c.opacity));
        device().clearCalls();
        effect->render(500);
        const auto states = device().callsTo("SetRenderState");
        const auto has = [&](const std::string& line) {
            return std::find(states.begin(), states.end(), line) != states.end();
        };
        EXPECT_TRUE(has("SetRenderState(60, " + std::to_string(c.factor) + ")"))
            << "mode " << c.mode << " opacity " << c.opacity;
        const bool setsBlend = has("SetRenderState(19, 5)");
        EXPECT_EQ(setsBlend, c.setsBlend) << "mode " << c.mode;
        EXPECT_EQ(device().draws().size(), c.draws) << "mode " << c.mode << " opacity " << c.opacity;
        EXPECT_EQ(device().callsTo("ApplyStateBlock").size(), 2u) << "mode " << c.mode;
    }
}

TEST_F(CrossFadeTrace, SourceOrTargetThatNamesNoSlotSkipsTheFrame)
{
    struct Case {
        std::int32_t target, source;
    };
    openShow({5, 5}, 0);
    for (const Case c : {Case{0, 2}, Case{0, -1}, Case{2, 1}, Case{-7, 1}}) {
        RegisteredEffect effect("CrossFade", c.target, crossFade(c.source, 2, 1.0f));
        effect->render(0);
        EXPECT_TRUE(device().calls().empty()) << c.target << " " << c.source;
    }
}

class CrossFadePixels : public lftest::EffectPixelTest {
protected:
    static constexpr D3DCOLOR sourcePicture = 0xFF00FF00;
    static constexpr D3DCOLOR background = 0xFF0000FF;

    // Slot 1, half the screen and letterboxed: a green 32 x 18 picture at the top of a
    // 32 x 24 texture whose rows below the picture are red.
    void SetUp() override
    {
        EffectPixelTest::SetUp();
        openShow({5, 6}, 1);
        const TargetEntry& source = show->target(1);
        ASSERT_EQ(source.viewport.Height, 18u);
        ASSERT_EQ(source.height, 24u);
        device->SetRenderTarget(source.colourSurface, source.depthSurface);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        const D3DRECT picture{0, 0, 32, 18};
        device->Clear(1, &picture, D3DCLEAR_TARGET, sourcePicture, 1.0f, 0);
        device->SetRenderTarget(show->target(0).colourSurface, show->target(0).depthSurface);
    }
};

TEST_F(CrossFadePixels, LaysTheSourcePictureOverTheViewportWithTheClampedOpacity)
{
    struct Case {
        std::int32_t mode;
        float opacity;
        D3DCOLOR picture;
    };
    const Case cases[] = {
        {2, 1.0f, 0x00FF00},   // the source picture replaces the target's
        {2, 0.0f, 0x0000FF},   // the target's picture unchanged
        {2, 7.0f, 0x00FF00},   // clamped to 1
        {2, -3.0f, 0x0000FF},  // clamped to 0
        {2, 0.5f, 0x007F80},   // alpha 127: 255 * 127/255 green, 255 * 128/255 blue
        // Mode 0 keeps the blend that is current, here one + one: green and blue added.
        {0, 0.5f, 0x00FFFF},
    };
    for (const Case& c : cases) {
        RegisteredEffect effect("CrossFade", 0, crossFade(1, c.mode, c.opacity));
        beginFrame(background);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        effect->render(0);
        // The picture's first and last rows sample at the source texture's top edge and at
        // its picture's bottom edge, where bilinear filtering (with the default wrapping)
        // catches a little of the red rows; every other row shows only the source picture.
        EXPECT_TRUE(showsPicture(endFrame(), c.picture, {pictureTop, pictureBottom - 1}))
            << "mode " << c.mode << " opacity " << c.opacity;
    }
}

}  // namespace
