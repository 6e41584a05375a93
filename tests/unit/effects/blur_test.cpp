// "Blur": the stage count, the taps of both passes and the plain copy on the recording device;
// uniform pictures, spread edges and a lost device on the real one.
#include "shell/main_loop.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

using lftest::constantCurve;
using lftest::RegisteredEffect;
using lftest::tgaPicture;

struct BlurVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float uv[4][2];
};

std::vector<BlurVertex> quadOf(const lftest::TraceDraw& draw)
{
    std::vector<BlurVertex> quad(draw.vertices.size() / sizeof(BlurVertex));
    std::memcpy(quad.data(), draw.vertices.data(), quad.size() * sizeof(BlurVertex));
    return quad;
}

CommandArguments blur(const std::string& source, std::int32_t intermediate, float radius)
{
    return {textArgument(source), intArgument(intermediate), constantCurve(radius)};
}

// One tap: its distance from the centre in pixels and its grey-level weight.
using Tap = std::pair<int, DWORD>;

const std::vector<Tap> nineTaps{{-8, 20}, {-6, 25}, {-4, 30}, {-2, 34}, {0, 39},
                                {2, 34},  {4, 30},  {6, 25},  {8, 20}};

class BlurTrace : public lftest::EffectTraceTest {
protected:
    // A 64 x 48 source picture and, in slot 1, an 800 x 600 intermediate target: with that
    // target's 4:3 aspect a radius steps u by radius / 64, one source pixel per unit.
    void openBlurShow()
    {
        openShow({5, 5, 6}, 0, {{"source.tga", tgaPicture(64, 48, std::vector<D3DCOLOR>(64 * 48, 0xFF808080))}});
    }

    // A fresh recording on a device with these caps.
    void useCaps(DWORD maxTextures, bool multiplyAdd)
    {
        StateBlockRegistry::instance().releaseAll();
        display().caps.MaxSimultaneousTextures = maxTextures;
        display().caps.TextureOpCaps = multiplyAdd ? D3DTEXOPCAPS_MULTIPLYADD : 0;
    }

    // The taps of the horizontal (first) and vertical (second) pass of the last frame, read
    // from its draws: the first draw of a pass is its replacing centre tap (coordinate set 0
    // weighted by the diffuse grey), every further draw adds set 0, with two stages also set 1
    // (both by the diffuse grey), with four stages also sets 2 and 3 (by the texture factor).
    // Offsets are in pixels: u times the 64 source columns, v times the 600 intermediate rows.
    std::pair<std::vector<Tap>, std::vector<Tap>> passTaps(int stages)
    {
        std::vector<Tap> passes[2];
        int pass = -1, draw = 0;
        bool firstOfPass = false;
        DWORD factor = 0;
        for (const std::string& line : device().calls()) {
            if (line.rfind("SetRenderTarget(", 0) == 0) {
                ++pass;
                firstOfPass = true;
            } else if (line.rfind("SetRenderState(60, ", 0) == 0) {
                factor = DWORD(std::stoul(line.substr(19))) & 0xFF;
            } else if (line.rfind("DrawPrimitiveUP(", 0) == 0 && pass >= 0 && pass < 2) {
                const std::vector<BlurVertex> quad = quadOf(device().draws()[std::size_t(draw++)]);
                const DWORD diffuse = quad[0].diffuse & 0xFF;
                const auto offset = [&](int set) {
                    const float shift = pass == 0 ? quad[0].uv[set][0] * 64.0f : quad[0].uv[set][1] * 600.0f;
                    return int(std::lround(shift));
                };
                passes[pass].push_back({offset(0), diffuse});
                if (!firstOfPass && stages >= 2)
                    passes[pass].push_back({offset(1), diffuse});
                if (!firstOfPass && stages == 4) {
                    passes[pass].push_back({offset(2), factor});
                    passes[pass].push_back({offset(3), factor});
                }
                firstOfPass = false;
            }
        }
        for (std::vector<Tap>& taps : passes)
            std::sort(taps.begin(), taps.end());
        return {passes[0], passes[1]};
    }
};

TEST_F(BlurTrace, StageCountFollowsTheCapsAndEveryCountSumsTheSameNineTapsPerPass)
{
    struct Case {
        DWORD maxTextures;
        bool multiplyAdd;
        int stages;
        std::size_t drawsPerPass;
    };
    const Case cases[] = {
        {8, true, 4, 3}, {4, true, 4, 3}, {3, true, 2, 5}, {2, true, 2, 5},
        {1, true, 1, 9}, {8, false, 1, 9}, {0, false, 1, 9},
    };
    openBlurShow();
    const TextureEntry* source = textureLibrary->find("source.tga");
    ASSERT_NE(source, nullptr);
    RegisteredEffect effect("Blur", 0, blur("source.tga", 1, 2.0f));
    for (const Case& c : cases) {
        useCaps(c.maxTextures, c.multiplyAdd);
        device().clearCalls();
        testing::internal::CaptureStderr();
        effect->render(0);
        effect->render(40);  // recorded once: one line
        const std::string label = std::to_string(c.maxTextures) + (c.multiplyAdd ? " with" : " without");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Lumenforge: Blur effect performed using " + std::to_string(c.stages) + " blending stages\r\n")
            << label;
        EXPECT_EQ(device().draws().size(), 4 * c.drawsPerPass) << label;

        // The stages that sample bind the source in the first pass (twice: once per frame).
        for (DWORD stage = 1; stage < 4; ++stage) {
            const auto bound = device().callsTo("SetTexture");
            const auto sourceBinds = std::count(bound.begin(), bound.end(),
                                                "SetTexture(" + std::to_string(stage) + ", " +
                                                    lftest::resourceName(source->texture) + ")");
            EXPECT_EQ(sourceBinds, stage < DWORD(c.stages) ? 2 : 0) << label << " stage " << stage;
        }
        device().clearCalls();
        effect->render(80);
        const auto [horizontal, vertical] = passTaps(c.stages);
        EXPECT_EQ(horizontal, nineTaps) << label;
        EXPECT_EQ(vertical, nineTaps) << label;
    }
}

TEST_F(BlurTrace, PassesRunIntermediateThenTargetBetweenTheirBlocks)
{
    openBlurShow();
    RegisteredEffect effect("Blur", 2, blur("source.tga", 1, 1.5f));
    effect->render(0);
    device().clearCalls();
    effect->render(10);

    // Only the target switches and the block applications, in order.
    std::vector<std::string> outline;
    for (const std::string& line : device().calls()) {
        if (line.rfind("SetRenderTarget", 0) == 0 || line.rfind("ApplyStateBlock", 0) == 0)
            outline.push_back(line);
    }
    const TargetEntry& middle = show->target(1);
    const TargetEntry& destination = show->target(2);
    const auto select = [](const TargetEntry& slot) {
        return "SetRenderTarget(" + lftest::resourceName(slot.colourSurface) + ", " +
               lftest::resourceName(slot.depthSurface) + ")";
    };
    EXPECT_EQ(outline, (std::vector<std::string>{select(middle), "ApplyStateBlock(1)", "ApplyStateBlock(3)",
                                                 select(destination), "ApplyStateBlock(4)", "ApplyStateBlock(3)",
                                                 "ApplyStateBlock(2)"}));

    // Quad A covers the intermediate viewport, quad B the destination's (400 x 300); the
    // vertical pass reads the intermediate's whole picture.
    const std::vector<lftest::TraceDraw>& draws = device().draws();
    ASSERT_EQ(draws.size(), 18u);
    const std::vector<BlurVertex> a = quadOf(draws.front());
    const std::vector<BlurVertex> b = quadOf(draws.back());
    EXPECT_EQ((std::vector<float>{a[0].x, a[0].y, a[3].x, a[3].y, a[3].z, a[3].rhw}),
              (std::vector<float>{-0.5f, -0.5f, 799.5f, 599.5f, 1.0f, 1.0f}));
    EXPECT_EQ((std::vector<float>{b[0].x, b[0].y, b[3].x, b[3].y}),
              (std::vector<float>{-0.5f, -0.5f, 399.5f, 299.5f}));
    EXPECT_FLOAT_EQ(b[3].uv[0][0] - b[0].uv[0][0], 1.0f);
    EXPECT_FLOAT_EQ(b[3].uv[0][1] - b[0].uv[0][1], 1.0f);
}

TEST_F(BlurTrace, RadiusZeroOrLessCopiesTheSourcePictureAfterSelectingTheIntermediate)
{
    struct Case {
        std::string source;
        float radius;
        float u, v;  // the extents of the copied picture
    };
    const Case cases[] = {
        {"source.tga", 0.0f, 1.0f, 1.0f},
        {"source.tga", -4.0f, 1.0f, 1.0f},
        // Slot 3 is half the screen and letterboxed: a 400 x 225 picture in 400 x 300.
        {"<Target 3>", 0.0f, 1.0f, 0.75f},
    };
    openShow({5, 5, 5, 6}, 1, {{"source.tga", tgaPicture(4, 4, std::vector<D3DCOLOR>(16, 0xFF808080))}});
    for (const Case& c : cases) {
        RegisteredEffect effect("Blur", 0, blur(c.source, 1, c.radius));
        effect->render(0);
        device().clearCalls();
        effect->render(100);
        const std::string label = c.source + " at " + std::to_string(c.radius);
        const TargetEntry& middle = show->target(1);
        const IDirect3DTexture8* texture = textureLibrary->find(c.source)->texture;
        EXPECT_EQ(device().calls(),
                  (std::vector<std::string>{
                      "SetRenderTarget(" + lftest::resourceName(middle.colourSurface) + ", " +
                          lftest::resourceName(middle.depthSurface) + ")",
                      "SetViewport({0 0 800 450 0 1})", "ApplyStateBlock(1)",
                      "SetTexture(0, " + lftest::resourceName(texture) + ")",
                      "SetRenderTarget(backbuffer, autodepth)", "SetViewport({0 75 800 450 0 1})",
                      "SetRenderState(60, 16777215)", "DrawPrimitiveUP(5, 2, data, 52)", "ApplyStateBlock(2)"}))
            << label;
        ASSERT_EQ(device().draws().size(), 1u);
        const std::vector<BlurVertex> quad = quadOf(device().draws()[0]);
        const float expected[4][4] = {{-0.5f, 74.5f, 0.0f, 0.0f},
                                      {799.5f, 74.5f, c.u, 0.0f},
                                      {-0.5f, 524.5f, 0.0f, c.v},
                                      {799.5f, 524.5f, c.u, c.v}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ((std::vector<float>{quad[i].x, quad[i].y, quad[i].uv[0][0], quad[i].uv[0][1]}),
                      (std::vector<float>{expected[i][0], expected[i][1], expected[i][2], expected[i][3]}))
                << label << " corner " << i;
            EXPECT_EQ(quad[i].diffuse, 0x00FFFFFFu) << label;
        }
    }
}

TEST_F(BlurTrace, UnknownSourceOrSlotsThatNameNothingDrawNothing)
{
    struct Case {
        std::string source;
        std::int32_t target, intermediate;
    };
    const Case cases[] = {
        {"missing.tga", 0, 1},
        {"<Target 3>", 0, 1},  // slot 3 does not exist: its entry has no texture
        {"source.tga", 5, 1},
        {"source.tga", 0, -1},
        {"source.tga", 0, 7},
        {"source.tga", 2, 1},  // slots 2 and 3 are gaps in the list: no surface to draw into
        {"source.tga", 0, 3},
    };
    openShow({5, 5, 0, 0, 5}, 0, {{"source.tga", tgaPicture(4, 4, std::vector<D3DCOLOR>(16, 0xFF808080))}});
    for (const Case& c : cases) {
        RegisteredEffect effect("Blur", c.target, blur(c.source, c.intermediate, 3.0f));
        effect->render(0);
        EXPECT_TRUE(device().calls().empty()) << c.source << " " << c.target << " " << c.intermediate;
    }
}

// Slot 1 is the intermediate and slot 2 the source, both the size of the 64 x 48 screen; the
// source picture is drawn with clears. With equal aspects a radius of r steps r pixels.
class BlurPixels : public lftest::EffectPixelTest {
protected:
    void SetUp() override
    {
        EffectPixelTest::SetUp();
        openShow({5, 5, 5}, 0);
    }

    // Everything black except the rectangle, white.
    void drawSource(const D3DRECT& white)
    {
        const TargetEntry& source = show->target(2);
        device->SetRenderTarget(source.colourSurface, source.depthSurface);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->Clear(1, &white, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        device->SetRenderTarget(show->target(0).colourSurface, show->target(0).depthSurface);
    }

    void drawUniformSource(D3DCOLOR colour)
    {
        const TargetEntry& source = show->target(2);
        device->SetRenderTarget(source.colourSurface, source.depthSurface);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        device->SetRenderTarget(show->target(0).colourSurface, show->target(0).depthSurface);
    }

    std::vector<DWORD> blurFrame(float radius)
    {
        RegisteredEffect effect("Blur", 0, blur("<Target 2>", 1, radius));
        beginFrame(0xFF0000FF);
        effect->render(0);
        return endFrame();
    }

    void useStages(DWORD maxTextures)
    {
        StateBlockRegistry::instance().releaseAll();
        context.caps.MaxSimultaneousTextures = maxTextures;
    }

    // The grey level of one channel of each pixel, row 0 first.
    static std::vector<int> greys(const std::vector<DWORD>& pixels)
    {
        std::vector<int> out;
        for (const DWORD pixel : pixels)
            out.push_back(int(pixel & 0xFF));
        return out;
    }
};

// The expected grey level along one axis of a picture that is white on [0, half) and black on
// [half, size), blurred along that axis with taps `radius` pixels apart (the texture wraps)
// and then by the uniform pass across: each pass scales the sum by 257/255, up to white.
int expectedEdgeGrey(int position, int size, int radius)
{
    const int weights[5] = {39, 34, 30, 25, 20};
    int sum = 0;
    for (int tap = -4; tap <= 4; ++tap) {
        const int sample = ((position + tap * radius) % size + size) % size;
        if (sample < size / 2)
            sum += weights[std::abs(tap)];
    }
    const double once = std::min(255.0, double(sum));
    return int(std::lround(std::min(255.0, once * 257.0 / 255.0)));
}

TEST_F(BlurPixels, UniformPictureStaysUniformWithEveryStageCount)
{
    for (const DWORD maxTextures : {1u, 2u, 8u}) {
        useStages(maxTextures);
        drawUniformSource(0xFF646464);
        const std::vector<int> grey = greys(blurFrame(3.0f));
        ASSERT_EQ(grey.size(), std::size_t(width) * height);
        const auto [low, high] = std::minmax_element(grey.begin(), grey.end());
        // 100 x (257/255)^2 = 101.6 everywhere, give or take the rounding of each draw.
        EXPECT_LE(*high - *low, 1) << maxTextures << " textures";
        EXPECT_NEAR(*low, 101.6, 2.0) << maxTextures << " textures";
    }
}

TEST_F(BlurPixels, EdgeSpreadsFourStepsOfTheRadiusEachWayAlongBothAxes)
{
    struct Case {
        bool vertical;  // an edge across the rows (top half white) rather than the columns
        float radius;
        DWORD maxTextures;
    };
    const Case cases[] = {{false, 2.0f, 8}, {false, 1.0f, 1}, {true, 2.0f, 8}, {true, 3.0f, 2}};
    for (const Case& c : cases) {
        useStages(c.maxTextures);
        drawSource(c.vertical ? D3DRECT{0, 0, 64, 24} : D3DRECT{0, 0, 32, 48});
        const std::vector<int> grey = greys(blurFrame(c.radius));
        ASSERT_EQ(grey.size(), std::size_t(width) * height);
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                const int expected = c.vertical ? expectedEdgeGrey(int(y), int(height), int(c.radius))
                                                : expectedEdgeGrey(int(x), int(width), int(c.radius));
                ASSERT_NEAR(grey[y * width + x], expected, 3)
                    << "(" << x << ", " << y << ") radius " << c.radius << (c.vertical ? " vertical" : "")
                    << " with " << c.maxTextures << " textures";
            }
        }
    }
}

TEST_F(BlurPixels, RadiusZeroCopiesThePictureAndALostDeviceDrawsTheSameFrameAgain)
{
    drawSource({0, 0, 32, 48});
    RegisteredEffect effect("Blur", 0, blur("<Target 2>", 1, 0.0f));
    beginFrame(0xFF0000FF);
    effect->render(0);
    const std::vector<DWORD> copy = endFrame();
    ASSERT_EQ(copy.size(), std::size_t(width) * height);
    for (UINT x = 0; x < width; ++x)
        EXPECT_EQ(at(copy, x, 20) & 0xFFFFFF, x < 32 ? 0xFFFFFFu : 0u) << x;

    // A blurred frame, then the device is lost and restored: every device object is made
    // again, the source picture is drawn again and the same blur shows.
    RegisteredEffect blurred("Blur", 0, blur("<Target 2>", 1, 2.0f));
    beginFrame(0xFF0000FF);
    blurred->render(0);
    const std::vector<DWORD> before = endFrame();
    restoreDevice(0);
    drawSource({0, 0, 32, 48});
    beginFrame(0xFF0000FF);
    blurred->render(0);
    EXPECT_EQ(endFrame(), before);
}

}  // namespace
