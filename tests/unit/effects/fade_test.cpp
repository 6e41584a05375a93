// "Fade": its calls on the recording device and its blend on the real one.
#include "drawing/overlay.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using lftest::constantCurve;
using lftest::RegisteredEffect;

using FadeTrace = lftest::EffectTraceTest;

std::vector<ColouredScreenVertex> quadOf(const lftest::TraceDraw& draw)
{
    // Integer division keeps only whole vertex records, so any trailing partial record is dropped
    // rather than read past the end of the recorded bytes.
    std::vector<ColouredScreenVertex> quad(draw.vertices.size() / sizeof(ColouredScreenVertex));
    std::memcpy(quad.data(), draw.vertices.data(), quad.size() * sizeof(ColouredScreenVertex));
    return quad;
}

TEST_F(FadeTrace, FirstFrameRecordsBothBlocksAndDrawsTheLetterboxedViewportBetweenThem)
{
    // The screen is 800 x 600 but the 800 x 450 picture sits in the middle, so the expected
    // viewport starts at row 75.
    openShow({5}, 1);
    RegisteredEffect fade("Fade", 0, {intArgument(0x102030), constantCurve(0.5f)});
    fade->render(0);

    // Block 1 holds the drawing states: depth, depth writes and lighting off, alpha blending on
    // with source alpha and inverse source alpha, dithering off, no texture. Block 2 restores the
    // first three and dithering and turns blending off. Both are recorded before anything is
    // drawn, and the draw sits between applying 1 and applying 2.
    const std::vector<std::string> expected{
        "SetRenderTarget(backbuffer, autodepth)", "SetViewport({0 75 800 450 0 1})",
        "BeginStateBlock()", "SetRenderState(7, 0)", "SetRenderState(14, 0)",
        "SetRenderState(137, 0)", "SetRenderState(27, 1)", "SetRenderState(19, 5)",
        "SetRenderState(20, 6)", "SetRenderState(26, 0)", "SetVertexShader(0x00000044)",
        "SetTexture(0, null)", "EndStateBlock() -> 1", "BeginStateBlock()",
        "SetRenderState(7, 1)", "SetRenderState(14, 1)", "SetRenderState(137, 1)",
        "SetRenderState(26, 1)", "SetRenderState(27, 0)", "EndStateBlock() -> 2",
        "ApplyStateBlock(1)", "DrawPrimitiveUP(5, 2, data, 20)", "ApplyStateBlock(2)"};
    EXPECT_EQ(device().calls(), expected);

    ASSERT_EQ(device().draws().size(), 1u);
    const auto quad = quadOf(device().draws()[0]);
    ASSERT_EQ(quad.size(), 4u);
    // Each edge is shifted by half a pixel. The viewport spans columns 0..800 and rows 75..525, so
    // the corners run from -0.5 to 799.5 across and from 74.5 to 524.5 down, in strip order:
    // top-left, top-right, bottom-left, bottom-right.
    const float corners[4][2] = {{-0.5f, 74.5f}, {799.5f, 74.5f}, {-0.5f, 524.5f}, {799.5f, 524.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].x, corners[i][0]) << i;
        EXPECT_EQ(quad[i].y, corners[i][1]) << i;
        EXPECT_EQ(quad[i].z, 1.0f);
        EXPECT_EQ(quad[i].rhw, 1.0f);
        // Alpha is 255 - truncate(0.5 * 255) = 255 - 127 = 128, which gives 0x80 above the
        // colour's low 24 bits.
        EXPECT_EQ(quad[i].colour, 0x80102030u) << i;
    }
}

TEST_F(FadeTrace, LaterFramesApplyTheBlocksAndRecordThemAgainOnlyAfterTheyWereDeleted)
{
    openShow({5}, 0);
    RegisteredEffect fade("Fade", 0, {intArgument(0), constantCurve(0.0f)});
    fade->render(0);
    // The first frame's recording is cleared so that the checks below see only what frame 10 does.
    device().clearCalls();

    fade->render(10);
    // Because the handles 1 and 2 are kept from the first frame, no block is recorded again.
    EXPECT_TRUE(device().callsTo("BeginStateBlock").empty());
    EXPECT_EQ(device().callsTo("ApplyStateBlock"),
              (std::vector<std::string>{"ApplyStateBlock(1)", "ApplyStateBlock(2)"}));

    // Before a device reset every recorded block goes; the next frame records them anew.
    StateBlockRegistry::instance().releaseAll();
    EXPECT_EQ(device().liveStateBlocks(), 0);
    device().clearCalls();
    fade->render(20);
    // The registry dropped both handles, so the effect notices they are gone and records two new
    // blocks. The live count returns to 2, not 4.
    EXPECT_EQ(device().callsTo("BeginStateBlock").size(), 2u);
    EXPECT_EQ(device().draws().size(), 1u);
    EXPECT_EQ(device().liveStateBlocks(), 2);
}

TEST_F(FadeTrace, VisibilitySetsTheAlphaAboveTheColour)
{
    struct Case {
        std::int32_t colour;
        float visibility;
        D3DCOLOR diffuse;
    };
    // Visibility is clamped to [0, 1] before alpha = 255 - truncate(v * 255). The colour's own top
    // byte is or-ed in, so 0x40 | 0x80 gives 0xC0.
    const Case cases[] = {
        {0x102030, 0.0f, 0xFF102030},  // only the colour
        {0x102030, 0.5f, 0x80102030},  // 255 - truncate(127.5)
        {0x102030, 1.0f, 0x00102030},  // the colour is invisible
        {0x102030, -2.0f, 0xFF102030}, // clamped to 0
        {0x102030, 7.0f, 0x00102030},  // clamped to 1
        {static_cast<std::int32_t>(0x40FFFFFF), 0.5f, 0xC0FFFFFF},  // a top byte is or-ed in
    };
    openShow({5}, 0);
    for (const Case& c : cases) {
        device().clearCalls();
        RegisteredEffect fade("Fade", 0, {intArgument(c.colour), constantCurve(c.visibility)});
        fade->render(1234);
        // A fully transparent colour changes no pixel, so it is not drawn; the blocks still are.
        EXPECT_EQ(device().callsTo("ApplyStateBlock").size(), 2u);
        // Alpha 0 means nothing is drawn, while the two state blocks are still applied.
        if (c.diffuse >> 24 == 0) {
            EXPECT_TRUE(device().draws().empty()) << std::hex << c.colour << " at " << c.visibility;
            continue;
        }
        ASSERT_EQ(device().draws().size(), 1u);
        for (const ColouredScreenVertex& vertex : quadOf(device().draws()[0]))
            EXPECT_EQ(vertex.colour, c.diffuse) << std::hex << c.colour << " at " << c.visibility;
    }
}

TEST_F(FadeTrace, TargetThatNamesNoSlotSkipsTheFrame)
{
    openShow({5, 6}, 0);
    // The target is an index into the slot list {5, 6}, not a slot value, so 5 is rejected like 2.
    // With no valid slot, not even the render target is selected.
    for (const std::int32_t target : {-1, 2, 5, 1000}) {
        RegisteredEffect fade("Fade", target, {intArgument(0), constantCurve(0.0f)});
        fade->render(0);
        EXPECT_TRUE(device().calls().empty()) << target;
    }
}

using FadePixels = lftest::EffectPixelTest;

TEST_F(FadePixels, BlendsTheColourOverThePictureAndLeavesTheBarsBlack)
{
    // Colour (255, 128, 0) over the picture (64, 128, 192) with alpha 255 - truncate(v * 255):
    // at v = 0.5 alpha is 128, so each channel is c * 128/255 + p * 127/255.
    struct Case {
        float visibility;
        D3DCOLOR picture;
    };
    const Case cases[] = {
        {0.0f, 0xFF8000},  // only the colour
        {0.5f, 0xA08060},  // (255*128 + 64*127) / 255 = 159.9, 128, (192*127) / 255 = 95.6
        {1.0f, 0x4080C0},  // the picture unchanged
    };
    openShow({5}, 1);
    for (const Case& c : cases) {
        RegisteredEffect fade("Fade", 0, {intArgument(0xFF8000), constantCurve(c.visibility)});
        // The frame starts filled with the picture colour, and the fade then blends over it.
        beginFrame(0xFF4080C0);
        fade->render(0);
        EXPECT_TRUE(showsPicture(endFrame(), c.picture)) << "visibility " << c.visibility;
    }
}

}  // namespace
