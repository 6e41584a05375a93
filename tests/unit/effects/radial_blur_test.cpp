// "RadialBlur": its calls and texture windows on the recording device, and the blended copies
// on the real one.
#include "drawing/overlay.h"
#include "shell/main_loop.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using lftest::constantCurve;
using lftest::RegisteredEffect;
using lftest::tgaPicture;

struct Motion {
    float zoom = 1.0f, cx = 0.5f, cy = 0.5f, spin = 0.0f;
};

CommandArguments radialBlur(const std::string& name, std::int32_t mode, std::int32_t blendFirst,
                            std::int32_t copies, Motion motion = {})
{
    return {textArgument(name),        intArgument(mode),       intArgument(blendFirst),
            intArgument(copies),       constantCurve(motion.zoom), constantCurve(motion.cx),
            constantCurve(motion.cy),  constantCurve(motion.spin)};
}

std::vector<TexturedScreenVertex> quadOf(const lftest::TraceDraw& draw)
{
    std::vector<TexturedScreenVertex> quad(draw.vertices.size() / sizeof(TexturedScreenVertex));
    std::memcpy(quad.data(), draw.vertices.data(), quad.size() * sizeof(TexturedScreenVertex));
    return quad;
}

test::Bytes greyPicture() { return tgaPicture(4, 4, std::vector<D3DCOLOR>(16, 0xFF404040)); }

using RadialBlurTrace = lftest::EffectTraceTest;

TEST_F(RadialBlurTrace, FirstFrameRecordsTheBlocksAndBlendsTheCopiesAfterTheFirstOrFromIt)
{
    openShow({5}, 1, {{"grey.tga", greyPicture(), 0}});
    const std::string texture = lftest::resourceName(textureLibrary->find("grey.tga")->texture);
    const std::vector<std::string> opening{
        "SetRenderTarget(backbuffer, autodepth)", "SetViewport({0 75 800 450 0 1})", "BeginStateBlock()",
        "SetRenderState(7, 0)", "SetRenderState(14, 0)", "SetRenderState(137, 0)",
        "SetVertexShader(0x00000104)", "EndStateBlock() -> 1", "BeginStateBlock()", "SetRenderState(7, 1)",
        "SetRenderState(14, 1)", "SetRenderState(137, 1)", "SetRenderState(27, 0)", "SetRenderState(171, 1)",
        "SetTexture(0, null)", "EndStateBlock() -> 2", "ApplyStateBlock(1)", "SetTexture(0, " + texture + ")",
        "SetRenderState(15, 0)"};
    const std::vector<std::string> blend{"SetRenderState(27, 1)", "SetRenderState(171, 1)", "SetRenderState(19, 3)",
                                         "SetRenderState(20, 2)"};
    const std::string draw = "DrawPrimitiveUP(5, 2, data, 24)";

    // Later frames only apply the recorded blocks.
    const std::vector<std::string> laterOpening{"SetRenderTarget(backbuffer, autodepth)",
                                                "SetViewport({0 75 800 450 0 1})", "ApplyStateBlock(1)",
                                                "SetTexture(0, " + texture + ")", "SetRenderState(15, 0)"};
    bool first = true;
    for (const std::int32_t blendFirst : {0, 1, -5}) {
        RegisteredEffect effect("RadialBlur", 0, radialBlur("grey.tga", 1, blendFirst, 3));
        device().clearCalls();
        effect->render(0);
        std::vector<std::string> expected = first ? opening : laterOpening;
        first = false;
        if (blendFirst != 0)
            expected.insert(expected.end(), blend.begin(), blend.end());
        expected.push_back(draw);
        if (blendFirst == 0)
            expected.insert(expected.end(), blend.begin(), blend.end());
        expected.insert(expected.end(), {draw, draw, "ApplyStateBlock(2)"});
        EXPECT_EQ(device().calls(), expected) << "blend first " << blendFirst;
    }
}

TEST_F(RadialBlurTrace, EachCopyShowsAWindowZoomedTowardsTheCentreAndTurnedAboutIt)
{
    struct Case {
        std::string name;
        std::int32_t target, copies;
        Motion motion;
        // (u, v) of the four corners of each drawn copy, the first unzoomed and unturned.
        std::vector<std::array<float, 8>> windows;
    };
    const float a2 = (800.0f / 450.0f) * (800.0f / 450.0f), i2 = (450.0f / 800.0f) * (450.0f / 800.0f);
    const Case cases[] = {
        {"grey.tga", 1, 1, {3.0f, 0.5f, 0.5f, 90.0f}, {{0, 0, 1, 0, 0, 1, 1, 1}}},
        // Zoom 2 towards (0.5, 0.5) over three copies: windows half and nothing wide.
        {"grey.tga", 1, 3, {2.0f, 0.5f, 0.5f, 0.0f},
         {{0, 0, 1, 0, 0, 1, 1, 1}, {0.25f, 0.25f, 0.75f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f},
          {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}}},
        // Towards the corner (0, 1): the window keeps that corner.
        {"grey.tga", 1, 3, {2.0f, 0.0f, 1.0f, 0.0f},
         {{0, 0, 1, 0, 0, 1, 1, 1}, {0, 0.5f, 0.5f, 0.5f, 0, 1, 0.5f, 1}, {0, 1, 0, 1, 0, 1, 0, 1}}},
        // A quarter turn on the square 512 x 512 target is a plain rotation about the centre.
        {"grey.tga", 1, 2, {1.0f, 0.5f, 0.5f, 90.0f}, {{0, 0, 1, 0, 0, 1, 1, 1}, {1, 0, 1, 1, 0, 0, 0, 1}}},
        // On the 800 x 450 screen the cross terms carry the square of the aspect ratio.
        {"grey.tga", 0, 2, {1.0f, 0.5f, 0.5f, 90.0f},
         {{0, 0, 1, 0, 0, 1, 1, 1},
          {0.5f + 0.5f * i2, 0.5f - 0.5f * a2, 0.5f + 0.5f * i2, 0.5f + 0.5f * a2, 0.5f - 0.5f * i2,
           0.5f - 0.5f * a2, 0.5f - 0.5f * i2, 0.5f + 0.5f * a2}}},
        // Slot 2 is letterboxed (400 x 225 of 400 x 300): the windows scale by (1, 0.75).
        {"<Target 2>", 1, 2, {2.0f, 0.5f, 0.5f, 0.0f},
         {{0, 0, 1, 0, 0, 0.75f, 1, 0.75f}, {0.5f, 0.375f, 0.5f, 0.375f, 0.5f, 0.375f, 0.5f, 0.375f}}},
    };
    openShow({5, 3, 6}, 1, {{"grey.tga", greyPicture(), 0}});
    for (const Case& c : cases) {
        RegisteredEffect effect("RadialBlur", c.target, radialBlur(c.name, 1, 0, c.copies, c.motion));
        device().clearCalls();
        effect->render(0);
        ASSERT_EQ(device().draws().size(), c.windows.size()) << c.name << " " << c.copies;
        for (std::size_t copy = 0; copy < c.windows.size(); ++copy) {
            const std::vector<TexturedScreenVertex> quad = quadOf(device().draws()[copy]);
            ASSERT_EQ(quad.size(), 4u);
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(quad[std::size_t(k)].u, c.windows[copy][std::size_t(2 * k)], 1e-5)
                    << c.name << " copy " << copy << " corner " << k;
                EXPECT_NEAR(quad[std::size_t(k)].v, c.windows[copy][std::size_t(2 * k + 1)], 1e-5)
                    << c.name << " copy " << copy << " corner " << k;
            }
        }
    }
}

TEST_F(RadialBlurTrace, TextureLookupAlphaTestAndSlotsThatNameNothing)
{
    // Slots 2 and 3 are gaps in the list: they have no surface.
    openShow({5, 5, 0, 0, 5}, 0, {{"keyed.tga", greyPicture(), 100}});
    {
        // The threshold's alpha test outlives the effect: the closing block leaves it.
        RegisteredEffect effect("RadialBlur", 0, radialBlur("keyed.tga", 2, 0, 1));
        effect->render(0);
        EXPECT_EQ(device().renderState(D3DRS_ALPHATESTENABLE), 1u);
        EXPECT_EQ(device().renderState(D3DRS_ALPHAREF), 100u);
    }
    {
        // An unknown name leaves stage 0's texture as it is.
        RegisteredEffect effect("RadialBlur", 0, radialBlur("missing.tga", 2, 0, 2));
        device().clearCalls();
        effect->render(0);
        EXPECT_TRUE(device().callsTo("SetTexture").empty());
        EXPECT_EQ(device().draws().size(), 2u);
    }
    struct Case {
        std::string name;
        std::int32_t target;
    };
    for (const Case& c : {Case{"<Target 3>", 0}, Case{"<Target 12>", 0}, Case{"keyed.tga", 2}, Case{"keyed.tga", -1},
                          Case{"keyed.tga", 3}, Case{"keyed.tga", 7}}) {
        RegisteredEffect effect("RadialBlur", c.target, radialBlur(c.name, 2, 0, 2));
        device().clearCalls();
        effect->render(0);
        EXPECT_TRUE(device().calls().empty()) << c.name << " " << c.target;
    }
}

using RadialBlurPixels = lftest::EffectPixelTest;

TEST_F(RadialBlurPixels, IdenticalCopiesAddUpUnderTheAdditiveModeAndAgainAfterALostDevice)
{
    // Mode 1 adds each blended copy times its own colour: 64 x 64/255 = 16 per copy.
    struct Case {
        std::int32_t blendFirst, copies;
        D3DCOLOR picture;
    };
    const Case cases[] = {
        {0, 1, 0x404040},  // the first copy alone replaces the picture
        {0, 3, 0x606060},  // 64 + 2 x 16
        {1, 3, 0x3030FF},  // three copies added to the blue picture
    };
    openShow({5}, 1, {{"grey.tga", greyPicture(), 0}});
    for (const Case& c : cases) {
        RegisteredEffect effect("RadialBlur", 0, radialBlur("grey.tga", 1, c.blendFirst, c.copies));
        beginFrame(0xFF0000FF);
        effect->render(0);
        EXPECT_TRUE(showsPicture(endFrame(), c.picture)) << c.blendFirst << " " << c.copies;
    }

    RegisteredEffect effect("RadialBlur", 0, radialBlur("grey.tga", 1, 0, 3));
    restoreDevice(0);
    beginFrame(0xFF0000FF);
    effect->render(0);
    EXPECT_TRUE(showsPicture(endFrame(), 0x606060));
}

}  // namespace
