// "Frame": the outline's rectangle on the recording device and its pixels on the real one.
#include "drawing/overlay.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using lftest::RegisteredEffect;

using FrameTrace = lftest::EffectTraceTest;

TEST_F(FrameTrace, OutlinesTheLetterboxedViewportInTheColourAsGiven)
{
    openShow({5}, 1);
    RegisteredEffect frame("Frame", 0, {intArgument(0x0088AACC)});
    frame->render(0);

    const auto& calls = device().calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "SetRenderTarget(backbuffer, autodepth)");
    EXPECT_EQ(calls[1], "SetViewport({0 75 800 450 0 1})");
    ASSERT_EQ(device().draws().size(), 1u);
    const lftest::TraceDraw& draw = device().draws()[0];
    // Eight triangles in a list make four two-triangle strips, one per side, which is why 24
    // vertices are expected below.
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.primitiveCount, 8u);
    std::vector<ColouredScreenVertex> vertices(draw.vertices.size() / sizeof(ColouredScreenVertex));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(ColouredScreenVertex));
    ASSERT_EQ(vertices.size(), 24u);
    // The strips lie inside the viewport's pixels (75..524 down, 0..799 across).
    const auto [left, right] = std::minmax_element(vertices.begin(), vertices.end(),
                                                   [](auto& a, auto& b) { return a.x < b.x; });
    const auto [top, bottom] = std::minmax_element(vertices.begin(), vertices.end(),
                                                   [](auto& a, auto& b) { return a.y < b.y; });
    // With the half-pixel offset, the outermost vertex edges meet the viewport's borders exactly.
    EXPECT_EQ((std::vector<float>{left->x, top->y, right->x, bottom->y}),
              (std::vector<float>{-0.5f, 74.5f, 799.5f, 524.5f}));
    for (const ColouredScreenVertex& vertex : vertices)
        EXPECT_EQ(vertex.colour, 0x0088AACCu);
}

TEST_F(FrameTrace, TargetThatNamesNoSlotSkipsTheFrame)
{
    openShow({5}, 0);
    // With a single slot, only index 0 names a surface.
    for (const std::int32_t target : {-1, 1, 4}) {
        RegisteredEffect frame("Frame", target, {intArgument(-1)});
        frame->render(0);
        EXPECT_TRUE(device().calls().empty()) << target;
    }
}

using FramePixels = lftest::EffectPixelTest;

TEST_F(FramePixels, OutlineRunsAlongThePictureAreaNotTheBars)
{
    openShow({5}, 1);
    // Alpha 0: no blending is on, so the outline is drawn in full.
    RegisteredEffect frame("Frame", 0, {intArgument(0x0088AACC)});
    beginFrame(0xFF102030);
    frame->render(0);
    const std::vector<DWORD> pixels = endFrame();
    ASSERT_EQ(pixels.size(), std::size_t(width) * height);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            // The picture rows run from pictureTop up to pictureBottom - 1. The bars above and
            // below stay black, and each edge of the outline is one pixel wide.
            const bool inPicture = y >= pictureTop && y < pictureBottom;
            const bool onEdge = y == pictureTop || y == pictureBottom - 1 || x == 0 || x == width - 1;
            const D3DCOLOR expected = !inPicture ? 0 : onEdge ? 0x88AACC : 0x102030;
            // The alpha byte is masked off so that only the RGB colour is compared.
            ASSERT_EQ(at(pixels, x, y) & 0xFFFFFF, expected) << "(" << x << ", " << y << ")";
        }
    }
}

}  // namespace
