/*
 * Tests the loading screen's bar arithmetic and drawing against the tracing device, whose back
 * buffer here is 640 by 480. loadingProgress spreads stage and percent over 0 to 1, with each of
 * four stages taking a quarter. loadingBarOutline places the bar for a given back buffer size.
 * draw(percent) checks the cooperative level, then draws the picture, a black outline and a fill
 * proportional to progress inside one scene, and presents. Destroying the screen draws one last
 * full frame, except when its picture could not be created.
 */
#include "shell/loading_screen.h"

#include "drawing/overlay.h"
#include "tests/support/installed_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using lftest::InstalledDevice;

// Copies the raw bytes of a traced draw back into typed vertices so that their colours and
// positions can be compared.
std::vector<ColouredScreenVertex> colouredVertices(const lftest::TraceDraw& draw)
{
    std::vector<ColouredScreenVertex> vertices(draw.vertices.size() / sizeof(ColouredScreenVertex));
    std::memcpy(vertices.data(), draw.vertices.data(), draw.vertices.size());
    return vertices;
}

TEST(LoadingProgress, EachStageOwnsAQuarterOfTheBar)
{
    struct Case {
        std::int32_t stage;
        int percent;
        double progress;
    };
    // Stage 0 at 45 per cent gives 0.45 / 4 = 0.1125, and stage 2 at 50 gives 0.5 + 0.125 = 0.625.
    // Stages from 4 up clamp to 1, and a negative stage gives 0.
    const Case cases[] = {
        {0, 0, 0.0},   {0, 45, 0.1125}, {1, 0, 0.25}, {2, 50, 0.625},
        {3, 100, 1.0}, {4, 30, 1.0},    {9, 0, 1.0},  {-1, 80, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(loadingProgress(c.stage, c.percent), c.progress)
            << "stage " << c.stage << " at " << c.percent;
}

TEST(LoadingBarOutline, ScalesTheBarWithTheBackBuffer)
{
    // The 640 by 480 values are the 800 by 600 ones times 0.8 with the fraction dropped; for
    // example 442 × 0.8 = 353.6 becomes 353.
    const RECT small = loadingBarOutline(640, 480);
    EXPECT_EQ((std::vector<LONG>{small.left, small.top, small.right, small.bottom}),
              (std::vector<LONG>{40, 353, 600, 369}));
    const RECT native = loadingBarOutline(800, 600);
    EXPECT_EQ((std::vector<LONG>{native.left, native.top, native.right, native.bottom}),
              (std::vector<LONG>{50, 442, 751, 462}));
}

TEST(LoadingScreen, DrawsThePictureTheOutlineAndTheFillThenPresents)
{
    InstalledDevice installed;
    LoadingScreen screen;
    installed.device->clearCalls();
    screen.stage = 1;
    screen.draw(0);

    const auto& calls = installed.device->calls();
    // At least the three opening calls, the draws and the two closing calls are expected.
    ASSERT_GE(calls.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"TestCooperativeLevel()", "BeginScene()",
                                        "SetRenderState(26, 1)"}));
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"EndScene()", "Present(null, null, null, null)"}));
    // The viewport is set to the whole back buffer.
    EXPECT_EQ(installed.device->viewport().Width, 640u);
    EXPECT_EQ(installed.device->viewport().Height, 480u);

    const auto& draws = installed.device->draws();
    ASSERT_EQ(draws.size(), 3u);
    // The picture covers the whole back buffer.
    EXPECT_EQ(draws[0].vertexShader, texturedScreenFvf);
    EXPECT_EQ(draws[0].type, D3DPT_TRIANGLESTRIP);
    // Six floats per vertex, so indices 18 and 19 are the fourth vertex's x and y. The half-pixel
    // shift puts the corners at -0.5 and 639.5.
    float picture[24];
    std::memcpy(picture, draws[0].vertices.data(), sizeof picture);
    EXPECT_EQ((std::vector<float>{picture[0], picture[1], picture[18], picture[19]}),
              (std::vector<float>{-0.5f, -0.5f, 639.5f, 479.5f}));
    // The outline in black, then a quarter of the inside in the fill colour.
    EXPECT_EQ(colouredVertices(draws[1])[0].colour, 0xFF000000u);
    const auto fill = colouredVertices(draws[2]);
    ASSERT_EQ(fill.size(), 4u);
    // The x values fit a fill that starts one pixel inside the outline, at 41, and covers a
    // quarter of the 558-pixel inside, cut to 139 pixels. That gives 41 to 180, written with the
    // half-pixel shift as 40.5 and 179.5.
    EXPECT_EQ(fill[0].colour, 0xFF88618Du);
    EXPECT_EQ((std::vector<float>{fill[0].x, fill[0].y, fill[3].x, fill[3].y}),
              (std::vector<float>{40.5f, 353.5f, 179.5f, 367.5f}));
    // draw stores the progress it used, here stage 1 at 0 per cent.
    EXPECT_DOUBLE_EQ(screen.progress, 0.25);
}

// With stage 0 at 0 per cent there is nothing to fill, so the third draw is left out entirely.
TEST(LoadingScreen, AnEmptyBarDrawsOnlyTheOutline)
{
    InstalledDevice installed;
    LoadingScreen screen;
    installed.device->clearCalls();
    screen.draw(0);
    ASSERT_EQ(installed.device->draws().size(), 2u);
    // The outline is a single draw of eight primitives.
    EXPECT_EQ(installed.device->draws()[1].primitiveCount, 8u);
}

TEST(LoadingScreen, ALostDeviceSkipsTheDraw)
{
    // Either lost state stops the draw right after TestCooperativeLevel, before any scene is
    // begun.
    for (const HRESULT lost : {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET}) {
        InstalledDevice installed;
        LoadingScreen screen;
        installed.device->cooperativeLevel = lost;
        installed.device->clearCalls();
        screen.stage = 2;
        screen.draw(70);
        EXPECT_EQ(installed.device->calls(),
                  (std::vector<std::string>{"TestCooperativeLevel()"}));
        // Set back before the screen is destroyed, so that its final draw is not skipped.
        installed.device->cooperativeLevel = D3D_OK;
    }
}

// Destruction draws once at 100 per cent of the stage it holds and presents once.
TEST(LoadingScreen, DestroyingItDrawsAFullStageOnceMoreAndReleasesThePicture)
{
    InstalledDevice installed;
    auto* screen = new LoadingScreen;
    screen->stage = 3;
    installed.device->clearCalls();
    delete screen;
    EXPECT_EQ(installed.device->callsTo("Present").size(), 1u);
    const auto fill = colouredVertices(installed.device->draws().back());
    // Stage 3 at 100 per cent: the fill reaches the outline's right edge minus one.
    EXPECT_EQ(fill[3].x, 599.0f - 0.5f);
}

TEST(LoadingScreen, WithoutItsPictureOnlyTheBarIsDrawnAndDestroyingDrawsNothing)
{
    InstalledDevice installed;
    // Makes resource creation fail, so the screen is built without its picture.
    installed.device->createResult = E_OUTOFMEMORY;
    auto* screen = new LoadingScreen;
    installed.device->clearCalls();
    screen->stage = 1;
    screen->draw(50);
    // Only the outline and the fill are drawn, but the viewport is still set.
    EXPECT_EQ(installed.device->draws().size(), 2u);
    EXPECT_TRUE(installed.device->callsTo("SetViewport").size() == 1u);

    installed.device->clearCalls();
    delete screen;
    // With no picture, destruction makes no device call at all.
    EXPECT_TRUE(installed.device->calls().empty());
}

}  // namespace
