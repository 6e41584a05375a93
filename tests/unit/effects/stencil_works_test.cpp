// "StencilWorks": what each mode prepares and leaves applied on the recording device, and on
// the real one how its stencil bit lets a later draw through or holds it back.
#include "drawing/overlay.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using lftest::constantCurve;
using lftest::RegisteredEffect;
using lftest::tgaPicture;

// Builds the three arguments in the order the effect reads them: the mode number, the mask
// picture's file name, and a threshold curve that holds the same value at every time.
CommandArguments stencilWorks(std::int32_t mode, const std::string& mask, float threshold)
{
    return {intArgument(mode), textArgument(mask), constantCurve(threshold)};
}

template <class Vertex>
std::vector<Vertex> verticesOf(const lftest::TraceDraw& draw)
{
    // Integer division drops any trailing bytes that do not fill a whole Vertex, so the memcpy
    // never reads past the recorded buffer.
    std::vector<Vertex> vertices(draw.vertices.size() / sizeof(Vertex));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex));
    return vertices;
}

// A 4 x 1 mask whose alpha rises by quarters: 0x00, 0x60, 0xA0, 0xFF.
test::Bytes quarterMask()
{
    // Colours are ARGB: every pixel is white, and only the top byte, the alpha, changes from one
    // pixel to the next.
    return tgaPicture(4, 1, {0x00FFFFFF, 0x60FFFFFF, 0xA0FFFFFF, 0xFFFFFFFF});
}

using StencilWorksTrace = lftest::EffectTraceTest;

TEST_F(StencilWorksTrace, EachModePreparesWhatItNeedsAndLeavesItsStencilStateApplied)
{
    struct Stencil {
        DWORD enable, pass, func, mask, writeMask, ref;
        bool operator==(const Stencil&) const = default;
    };
    struct Case {
        std::int32_t mode;
        bool masked;
        std::string clear;  // the Clear call's flags, or empty for none
        std::size_t draws;
        Stencil left;
    };
    const Stencil off{0, D3DSTENCILOP_KEEP, D3DCMP_ALWAYS, 0xFFFFFFFF, 0xFFFFFFFF, 0};
    // Passes only where stencil bit 1 equals the reference 0, that is where the bit is clear;
    // write mask 0 leaves the stencil untouched.
    const Stencil whereClear{1, D3DSTENCILOP_KEEP, D3DCMP_EQUAL, 1, 0, 0};
    // The same test with NOTEQUAL, so it passes only where bit 1 is set.
    const Stencil whereSet{1, D3DSTENCILOP_KEEP, D3DCMP_NOTEQUAL, 1, 0, 0};
    // Every pixel drawn later writes the reference 1 into bit 1, which marks where that draw went.
    const Stencil sets{1, D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS, 0, 1, 1};
    const Stencil clears{1, D3DSTENCILOP_ZERO, D3DCMP_ALWAYS, 0, 1, 0};
    // INVERT flips bit 1 under each later draw, so a pixel covered twice ends up clear again.
    const Stencil toggles{1, D3DSTENCILOP_INVERT, D3DCMP_ALWAYS, 0, 1, 0};
    // In D3D8 Clear flags, 2 is the z-buffer and 6 is the z-buffer plus stencil. The plain marking
    // modes 3 and 5 clear the stencil themselves, while every masked mode clears only depth and
    // then draws its two mask passes.
    const Case cases[] = {
        {0, false, "", 0, off},        {0, true, "", 0, off},  // mode 0 never prepares
        {1, false, "", 0, whereClear}, {1, true, "2", 2, whereClear},
        {2, false, "", 0, whereSet},   {2, true, "2", 2, whereSet},
        {3, false, "6", 0, sets},      {3, true, "2", 2, sets},
        {4, false, "", 0, clears},     {4, true, "2", 2, clears},
        {5, false, "6", 0, toggles},   {5, true, "2", 2, toggles},
    };
    openShow({5}, 1, {{"mask.tga", quarterMask(), 0}});
    for (const Case& c : cases) {
        // "none.tga" is not in the show's library, so this case takes the unmasked path.
        RegisteredEffect effect("StencilWorks", 0, stencilWorks(c.mode, c.masked ? "mask.tga" : "none.tga", 0.5f));
        device().clearCalls();
        effect->render(0);
        const std::string label = "mode " + std::to_string(c.mode) + (c.masked ? " masked" : " plain");
        const auto clears = device().callsTo("Clear");
        // The target is selected without clearing; any Clear is the effect's own, of the viewport.
        EXPECT_EQ(clears.empty() ? "" : clears[0], c.clear.empty() ? "" : "Clear(0, null, " + c.clear + ", 0x00000000, 1, 0)")
            << label;
        EXPECT_EQ(device().draws().size(), c.draws) << label;
        const Stencil left{device().renderState(D3DRS_STENCILENABLE), device().renderState(D3DRS_STENCILPASS),
                           device().renderState(D3DRS_STENCILFUNC),   device().renderState(D3DRS_STENCILMASK),
                           device().renderState(D3DRS_STENCILWRITEMASK), device().renderState(D3DRS_STENCILREF)};
        EXPECT_TRUE(left == c.left) << label;
        // Unmasked cases draw nothing, so there are no pass states to check for being put back.
        if (c.draws == 0)
            continue;
        // A masked preparation puts back what its passes changed.
        EXPECT_EQ(device().renderState(D3DRS_COLORWRITEENABLE), 15u) << label;
        EXPECT_EQ(device().renderState(D3DRS_ZWRITEENABLE), 1u) << label;
        EXPECT_EQ(device().renderState(D3DRS_STENCILZFAIL), DWORD(D3DSTENCILOP_KEEP)) << label;
        EXPECT_EQ(device().renderState(D3DRS_STENCILFAIL), DWORD(D3DSTENCILOP_KEEP)) << label;
        EXPECT_EQ(device().renderState(D3DRS_LIGHTING), 1u) << label;
    }
}

TEST_F(StencilWorksTrace, MaskPassesCoverTheViewportAtTheirDepthsWithTheThresholdAsAlphaReference)
{
    struct Case {
        float threshold;
        DWORD alphaReference;
    };
    // The threshold is scaled by 255 and kept within 0..255: 0.5 gives 127.5, which becomes 127,
    // while 7 and -2 are held at 255 and 0.
    const Case cases[] = {{0.5f, 127}, {0.0f, 0}, {1.0f, 255}, {7.0f, 255}, {-2.0f, 0}};
    openShow({5}, 1, {{"mask.tga", quarterMask(), 0}});
    // The traced SetTexture call names the mask by its resource name, so the name is looked up
    // once before the loop.
    const std::string maskName = lftest::resourceName(textureLibrary->find("mask.tga")->texture);
    for (const Case& c : cases) {
        RegisteredEffect effect("StencilWorks", 0, stencilWorks(1, "mask.tga", c.threshold));
        device().clearCalls();
        effect->render(0);
        // Render state 24 is D3DRS_ALPHAREF, and it is the last state the preparation sets.
        EXPECT_EQ(device().callsTo("SetRenderState").back(), "SetRenderState(24, " + std::to_string(c.alphaReference) + ")")
            << c.threshold;
        EXPECT_EQ(device().callsTo("SetTexture"), (std::vector<std::string>{"SetTexture(0, " + maskName + ")",
                                                                            "SetTexture(0, null)"}));
        ASSERT_EQ(device().draws().size(), 2u);

        // The depth pass is a textured quad at z 0.5 with rhw 2 (1 / 0.5). Its corners sit half a
        // pixel up and left, so x runs from -0.5 to 799.5 and y from 74.5 to 524.5: the 800 x 450
        // viewport, whose rows run from 75 to 525.
        const lftest::TraceDraw& depth = device().draws()[0];
        EXPECT_EQ(depth.vertexShader, texturedScreenFvf);
        const auto depthQuad = verticesOf<TexturedScreenVertex>(depth);
        ASSERT_EQ(depthQuad.size(), 4u);
        EXPECT_EQ((std::vector<float>{depthQuad[0].x, depthQuad[0].y, depthQuad[0].z, depthQuad[0].rhw, depthQuad[0].u,
                                      depthQuad[0].v}),
                  (std::vector<float>{-0.5f, 74.5f, 0.5f, 2.0f, 0.0f, 0.0f}));
        EXPECT_EQ((std::vector<float>{depthQuad[3].x, depthQuad[3].y, depthQuad[3].u, depthQuad[3].v}),
                  (std::vector<float>{799.5f, 524.5f, 1.0f, 1.0f}));

        // The stencil pass covers the same rectangle at z 0.75 with rhw 1 / 0.75, in opaque red
        // and untextured.
        const lftest::TraceDraw& stencil = device().draws()[1];
        EXPECT_EQ(stencil.vertexShader, colouredScreenFvf);
        const auto stencilQuad = verticesOf<ColouredScreenVertex>(stencil);
        ASSERT_EQ(stencilQuad.size(), 4u);
        EXPECT_EQ((std::vector<float>{stencilQuad[0].x, stencilQuad[0].y, stencilQuad[0].z, stencilQuad[0].rhw,
                                      stencilQuad[3].x, stencilQuad[3].y}),
                  (std::vector<float>{-0.5f, 74.5f, 0.75f, 1.3333333f, 799.5f, 524.5f}));
        EXPECT_EQ(stencilQuad[0].colour, 0xFFFF0000u);
    }
}

TEST_F(StencilWorksTrace, ModesOutsideTheTableAndTargetsThatNameNoSlotDoNothing)
{
    // Slot 1 is a gap in the list: it has no surface.
    openShow({5, 0, 5}, 1, {{"mask.tga", quarterMask(), 0}});
    struct Case {
        std::int32_t mode, target;
    };
    // Modes -1, 6 and 8 fall outside the table of 0..5. Target 1 is the gap, 3 lies past the end
    // of the list, and -1 is negative. Each one must leave the device with no calls at all.
    for (const Case c : {Case{-1, 0}, Case{6, 0}, Case{8, 0}, Case{3, 1}, Case{3, 3}, Case{3, -1}}) {
        RegisteredEffect effect("StencilWorks", c.target, stencilWorks(c.mode, "mask.tga", 0.5f));
        device().clearCalls();
        effect->render(0);
        EXPECT_TRUE(device().calls().empty()) << "mode " << c.mode << " target " << c.target;
    }
}

class StencilWorksPixels : public lftest::EffectPixelTest {
protected:
    // A red Fade over the whole picture, as a lower channel would draw it.
    void drawRedLayer()
    {
        // The red layer is drawn through whatever stencil state the last StencilWorks left
        // applied. That makes it the later draw whose visibility the tests read.
        RegisteredEffect red("Fade", 0, {intArgument(0xFF0000), constantCurve(0.0f)});
        red->render(0);
    }

    // A plain quad over columns [left, right) of the picture, as a lower channel's drawing.
    void drawColumns(UINT left, UINT right)
    {
        device->SetTexture(0, nullptr);
        device->SetVertexShader(d3d8test::kQuadFvf);
        // A green quad at depth 0.25. Under a marking mode, this is the draw whose pixels get
        // recorded in the stencil bit.
        drawQuad(float(left), 0.0f, float(right - left), float(height), 0xFF00FF00, 0.25f);
    }

    // Which of the four 16-pixel column bands are red (by their middle columns).
    std::string redBands(const std::vector<DWORD>& pixels)
    {
        // Builds one letter per band, so "RR.." means the two left bands came out red.
        std::string bands;
        for (UINT band = 0; band < 4; ++band) {
            bool red = true;
            // Columns 6..9 are the middle of each 16-pixel band. A band counts as red only if all
            // of these columns are within 8 of pure red in every row.
            for (UINT x = band * 16 + 6; x < band * 16 + 10; ++x)
                for (UINT y = 0; y < height; ++y)
                    red = red && d3d8test::colourNear(at(pixels, x, y) & 0xFFFFFF, 0xFF0000, 8);
            bands += red ? 'R' : '.';
        }
        return bands;
    }
};

TEST_F(StencilWorksPixels, MaskAlphaAgainstTheThresholdDecidesWhereALaterDrawShows)
{
    struct Case {
        std::int32_t mode;
        float threshold;
        std::string bands;
    };
    // Mask alpha by bands: 0x00, 0x60, 0xA0, 0xFF. Mode 1 draws where the alpha reaches the
    // threshold, mode 2 where it does not; mode 0 masks nothing.
    const Case cases[] = {
        {1, 0.5f, "..RR"}, {2, 0.5f, "RR.."}, {1, 0.3f, ".RRR"}, {1, 0.0f, "RRRR"},
        {2, 0.0f, "...."}, {1, 0.8f, "...R"}, {0, 0.5f, "RRRR"},
    };
    openShow({5}, 0, {{"mask.tga", quarterMask(), 0}});
    // Worked case: threshold 0.5 gives reference 127, and the band alphas are 0, 96, 160 and 255.
    // Only 160 and 255 reach 127, so mode 1 gives "..RR". At 0.3 the reference is 76, so 96 also
    // passes and the result is ".RRR". At 0.8 the reference is 204, which leaves only "...R".
    for (const Case& c : cases) {
        RegisteredEffect effect("StencilWorks", 0, stencilWorks(c.mode, "mask.tga", c.threshold));
        // The second frame follows a device reset: recorded state blocks are gone.
        for (int frame = 0; frame < 2; ++frame) {
            // The blue clear keeps bands the red layer misses from reading as red.
            beginFrame(0xFF0000FF);
            effect->render(0);
            drawRedLayer();
            EXPECT_EQ(redBands(endFrame()), c.bands) << "mode " << c.mode << " threshold " << c.threshold
                                                     << " frame " << frame;
            // Releasing both registries stands in for a device reset, so the second frame must
            // rebuild its resources and state blocks.
            EffectRegistry::instance().releaseAll();
            StateBlockRegistry::instance().releaseAll();
        }
    }
}

TEST_F(StencilWorksPixels, MarkingModesRecordWhereLaterDrawsWentForAMaskOnALowerChannel)
{
    struct Step {
        std::int32_t mode;  // a StencilWorks, or -1 for a drawing over columns [left, right)
        UINT left = 0, right = 0;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::string bands;
    };
    // Tracing "toggle": the first draw over 0..32 sets bands 0 and 1. The second draw over 16..48
    // clears band 1 and sets band 2. Mode 2 then shows red in bands 0 and 2, giving "R.R.".
    const Case cases[] = {
        {"set", {{3}, {-1, 0, 32}, {2}}, "RR.."},
        {"set then clear", {{3}, {-1, 0, 32}, {4}, {-1, 16, 48}, {2}}, "R..."},
        {"toggle", {{5}, {-1, 0, 32}, {-1, 16, 48}, {2}}, "R.R."},
        {"toggle, drawn where clear", {{5}, {-1, 0, 32}, {-1, 16, 48}, {1}}, ".R.R"},
    };
    openShow({5}, 0);
    for (const Case& c : cases) {
        beginFrame(0xFF0000FF);
        for (const Step& step : c.steps) {
            if (step.mode < 0) {
                drawColumns(step.left, step.right);
                continue;
            }
            // An empty mask name and threshold 0 select the unmasked path, so modes 3 and 5 clear
            // the stencil before marking.
            RegisteredEffect effect("StencilWorks", 0, stencilWorks(step.mode, "", 0.0f));
            effect->render(0);
        }
        // The red layer comes after the final step, so only the stencil state applied by that last
        // step decides where it shows.
        drawRedLayer();
        EXPECT_EQ(redBands(endFrame()), c.bands) << c.name;
    }
}

}  // namespace
