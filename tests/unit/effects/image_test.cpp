// "Image": what it hands the textured-quad drawing on the recording device, and its modes and
// alpha test on the real one.
#include "drawing/overlay.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using lftest::constantCurve;
using lftest::RegisteredEffect;
using lftest::tgaPicture;

CommandArguments image(const std::string& name, std::int32_t mode, float opacity)
{
    return {textArgument(name), intArgument(mode), constantCurve(opacity)};
}

// A 4 x 1 picture: two green texels of alpha 0x40, then two of alpha 0xC0.
test::Bytes halfKeyedPicture()
{
    return tgaPicture(4, 1, {0x4000FF00, 0x4000FF00, 0xC000FF00, 0xC000FF00});
}

using ImageTrace = lftest::EffectTraceTest;

TEST_F(ImageTrace, LooksTheTextureUpAtEveryDrawAndAppliesModeOpacityAndThreshold)
{
    struct Case {
        std::string name;
        std::int32_t mode;
        float opacity;
        bool draws;
        std::string factor;     // the SetRenderState(60, ...) value, or empty for none
        bool alphaTest;
    };
    const Case cases[] = {
        {"plain.tga", 0, 0.0f, true, "", false},  // opaque: the curve is not read
        {"plain.tga", 2, 0.0f, false, "", false}, // blended and invisible: nothing at all
        {"plain.tga", 2, 0.5f, true, "2130706432", false},  // truncate(127.5) << 24
        {"plain.tga", 3, 9.0f, true, "4278190080", false},  // clamped to 255
        {"plain.tga", 2, -1.0f, false, "", false},
        {"keyed.tga", 0, 1.0f, true, "", true},
        {"missing.tga", 0, 1.0f, true, "", false},  // still drawn, with no texture
    };
    openShow({5}, 1, {{"plain.tga", halfKeyedPicture(), 0}, {"keyed.tga", halfKeyedPicture(), 128}});
    for (const Case& c : cases) {
        RegisteredEffect effect("Image", 0, image(c.name, c.mode, c.opacity));
        device().clearCalls();
        effect->render(250);
        const std::string label = c.name + " mode " + std::to_string(c.mode) + " at " + std::to_string(c.opacity);
        if (!c.draws) {
            // The target is still selected; nothing follows.
            EXPECT_EQ(device().calls(), (std::vector<std::string>{"SetRenderTarget(backbuffer, autodepth)",
                                                                  "SetViewport({0 75 800 450 0 1})"}))
                << label;
            continue;
        }
        ASSERT_EQ(device().draws().size(), 1u) << label;
        const TextureEntry* entry = textureLibrary->find(c.name);
        EXPECT_EQ(device().callsTo("SetTexture").back(),
                  "SetTexture(0, " + lftest::resourceName(entry ? entry->texture : nullptr) + ")")
            << label;
        const auto states = device().callsTo("SetRenderState");
        const auto factor = std::find_if(states.begin(), states.end(),
                                         [](const std::string& line) { return line.rfind("SetRenderState(60, ", 0) == 0; });
        EXPECT_EQ(factor == states.end() ? "" : factor->substr(19, factor->size() - 20), c.factor) << label;
        const bool alphaTest = std::find(states.begin(), states.end(), "SetRenderState(24, 128)") != states.end();
        EXPECT_EQ(alphaTest, c.alphaTest) << label;

        const lftest::TraceDraw& draw = device().draws()[0];
        std::vector<TexturedScreenVertex> quad(draw.vertices.size() / sizeof(TexturedScreenVertex));
        std::memcpy(quad.data(), draw.vertices.data(), quad.size() * sizeof(TexturedScreenVertex));
        ASSERT_EQ(quad.size(), 4u);
        // The whole texture over the whole viewport.
        EXPECT_EQ((std::vector<float>{quad[0].x, quad[0].y, quad[0].u, quad[0].v}),
                  (std::vector<float>{-0.5f, 74.5f, 0.0f, 0.0f}));
        EXPECT_EQ((std::vector<float>{quad[3].x, quad[3].y, quad[3].u, quad[3].v}),
                  (std::vector<float>{799.5f, 524.5f, 1.0f, 1.0f}));
    }
}

TEST_F(ImageTrace, TargetThatNamesNoSlotSkipsTheFrame)
{
    openShow({5}, 0);
    for (const std::int32_t target : {-1, 1, 3}) {
        RegisteredEffect effect("Image", target, image("missing.tga", 0, 1.0f));
        effect->render(0);
        EXPECT_TRUE(device().calls().empty()) << target;
    }
}

using ImagePixels = lftest::EffectPixelTest;

TEST_F(ImagePixels, ModesDrawOpaqueOrBlendedByTextureAlphaTimesOpacity)
{
    // Texture red with alpha 0x80 over a blue picture.
    struct Case {
        std::int32_t mode;
        float opacity;
        D3DCOLOR picture;
    };
    const Case cases[] = {
        {0, 0.0f, 0xFF0000},  // opaque: neither the curve nor the texture's alpha counts
        {2, 0.0f, 0x0000FF},  // nothing drawn
        {2, 1.0f, 0x80007F},  // alpha 128/255: 255 * 128/255 red, 255 * 127/255 blue
        {2, 0.5f, 0x4000BF},  // alpha 128/255 * 127/255 = 0.25
        {1, 1.0f, 0x8000FF},  // added: red * 128/255 on the blue
    };
    std::vector<D3DCOLOR> red(16, 0x80FF0000);
    openShow({5}, 1, {{"red.tga", tgaPicture(4, 4, red), 0}});
    for (const Case& c : cases) {
        RegisteredEffect effect("Image", 0, image("red.tga", c.mode, c.opacity));
        beginFrame(0xFF0000FF);
        effect->render(0);
        EXPECT_TRUE(showsPicture(endFrame(), c.picture)) << "mode " << c.mode << " opacity " << c.opacity;
    }
}

TEST_F(ImagePixels, TestingThresholdDiscardsTexelsBelowIt)
{
    struct Case {
        std::int32_t threshold;
        D3DCOLOR leftHalf, rightHalf;
    };
    // The left texels (alpha 0x40) fall below 128 and leave the blue picture; opaque mode
    // without a threshold draws every texel.
    const Case cases[] = {{128, 0x0000FF, 0x00FF00}, {0, 0x00FF00, 0x00FF00}};
    for (const Case& c : cases) {
        openShow({5}, 1, {{"keyed.tga", halfKeyedPicture(), c.threshold}});
        RegisteredEffect effect("Image", 0, image("keyed.tga", 0, 1.0f));
        beginFrame(0xFF0000FF);
        effect->render(0);
        const std::vector<DWORD> pixels = endFrame();
        ASSERT_EQ(pixels.size(), std::size_t(width) * height);
        // Columns 8..23 sample only the first two texels, 40..55 only the last two.
        for (UINT y = pictureTop; y < pictureBottom; ++y) {
            for (UINT x = 8; x < 24; ++x) {
                ASSERT_TRUE(d3d8test::colourNear(at(pixels, x, y) & 0xFFFFFF, c.leftHalf))
                    << "(" << x << ", " << y << ") threshold " << c.threshold;
                ASSERT_TRUE(d3d8test::colourNear(at(pixels, x + 32, y) & 0xFFFFFF, c.rightHalf))
                    << "(" << x + 32 << ", " << y << ") threshold " << c.threshold;
            }
        }
    }
}

}  // namespace
