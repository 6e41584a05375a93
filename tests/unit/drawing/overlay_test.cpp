/*
 * Tests the overlay drawing helpers against a recording device. Each test creates an
 * InstalledDevice, whose calls() logs every device call as text and whose draws() keeps each
 * DrawPrimitiveUP's type, count, stride, shader and raw vertex bytes. The tests check four things:
 * the blend-mode table, frame rectangles drawn as strips, the first-use recording of the
 * OverlayStates blocks, and the opacity rules of textured quads. Block ids returned by
 * EndStateBlock reappear in later ApplyStateBlock calls, so expected logs name blocks by those
 * ids.
 */
#include "drawing/overlay.h"

#include "tests/support/installed_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using lftest::InstalledDevice;

// Copies the recorded vertex bytes into Vertex structs; memcpy avoids aliasing and alignment
// issues, and integer division drops any trailing bytes that do not make a whole vertex.
template <class Vertex>
std::vector<Vertex> verticesOf(const lftest::TraceDraw& draw)
{
    std::vector<Vertex> vertices(draw.vertices.size() / sizeof(Vertex));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex));
    return vertices;
}

// rfind with start position 0 can only match at the beginning, so this is a starts-with test on
// each logged call.
bool madeCall(const lftest::TraceDevice& device, const std::string& prefix)
{
    const auto& calls = device.calls();
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

TEST(SetBlendMode, SetsOperationAndFactorsFromTheModeTable)
{
    struct Case {
        bool useAlpha;
        int mode;
        DWORD op, source, destination;
    };
    // Each case expects exactly three calls in this order: operation, source factor, destination
    // factor. Without alpha, the colour factors replace the alpha ones.
    const Case cases[] = {
        {true, 1, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {true, 2, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {true, 3, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {true, 4, D3DBLENDOP_SUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {true, 5, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
        {true, 6, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ZERO},
        {false, 2, D3DBLENDOP_ADD, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR},
        {false, 5, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},
    };
    for (const Case& c : cases) {
        // A fresh device per case keeps each case's log to its own three calls.
        InstalledDevice installed;
        setBlendMode(c.useAlpha, c.mode);
        EXPECT_EQ(installed.device->calls(),
                  (std::vector<std::string>{
                      "SetRenderState(171, " + std::to_string(c.op) + ")",
                      "SetRenderState(19, " + std::to_string(c.source) + ")",
                      "SetRenderState(20, " + std::to_string(c.destination) + ")"}))
            << "mode " << c.mode << " alpha " << c.useAlpha;
    }
}

TEST(SetBlendMode, OtherModesLeaveTheStatesAlone)
{
    InstalledDevice installed;
    // Modes outside 1 to 6 are ignored even with alpha on, so no render state is touched.
    for (const int mode : {0, 7, -1, 1000})
        setBlendMode(true, mode);
    EXPECT_TRUE(installed.device->calls().empty());
}

TEST(DrawFrameRect, DrawsFourOnePixelStripsInsideTheRectangleBetweenOverlayBlocks)
{
    InstalledDevice installed;
    // A one-pixel-high rectangle. Edges are shifted by half a pixel, so left 10 gives 9.5 and the
    // exclusive right 30 gives a last column spanning 28.5 to 29.5.
    drawFrameRect(RECT{10, 20, 30, 21}, 0xFF112233);

    const auto& calls = installed.device->calls();
    ASSERT_GE(calls.size(), 5u);
    // Only the final five calls are compared, so earlier calls, such as the first-use block
    // recording, do not affect the result.
    const std::vector<std::string> tail(calls.end() - 5, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ApplyStateBlock(1)", "SetTexture(0, null)",
                                              "SetVertexShader(0x00000044)",
                                              "DrawPrimitiveUP(4, 8, data, 20)",
                                              "ApplyStateBlock(2)"}));
    ASSERT_EQ(installed.device->draws().size(), 1u);
    const lftest::TraceDraw& draw = installed.device->draws()[0];
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    // Four strips of two triangles each make 8 primitives and 24 vertices. The stride of 20 holds
    // four floats plus one colour DWORD.
    EXPECT_EQ(draw.primitiveCount, 8u);
    EXPECT_EQ(draw.stride, 20u);
    EXPECT_EQ(draw.vertexShader, DWORD(0x44));
    const auto vertices = verticesOf<ColouredScreenVertex>(draw);
    ASSERT_EQ(vertices.size(), 24u);
    // Each strip's corners: (left, top) and (right, bottom) of its six vertices.
    struct Strip {
        float left, top, right, bottom;
    };
    // A rectangle one pixel high: top and bottom strips lie on the same row.
    const Strip expected[] = {{9.5f, 19.5f, 29.5f, 20.5f},
                              {9.5f, 19.5f, 10.5f, 20.5f},
                              {9.5f, 19.5f, 29.5f, 20.5f},
                              {28.5f, 19.5f, 29.5f, 20.5f}};
    for (int s = 0; s < 4; ++s) {
        // The bounds start far outside any coordinate, so the first vertex replaces them.
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (int v = 0; v < 6; ++v) {
            const ColouredScreenVertex& vertex = vertices[s * 6 + v];
            minX = std::min(minX, vertex.x);
            maxX = std::max(maxX, vertex.x);
            minY = std::min(minY, vertex.y);
            maxY = std::max(maxY, vertex.y);
            // Pretransformed screen vertices: every one has z and rhw at 1 and carries the
            // requested colour.
            EXPECT_EQ(vertex.z, 1.0f);
            EXPECT_EQ(vertex.rhw, 1.0f);
            EXPECT_EQ(vertex.colour, 0xFF112233u);
        }
        EXPECT_EQ(minX, expected[s].left) << "strip " << s;
        EXPECT_EQ(minY, expected[s].top) << "strip " << s;
        EXPECT_EQ(maxX, expected[s].right) << "strip " << s;
        EXPECT_EQ(maxY, expected[s].bottom) << "strip " << s;
    }
}

TEST(OverlayStates, RecordsItsThreeBlocksOnFirstUse)
{
    InstalledDevice installed;
    // On first use the three blocks are recorded as ids 1, 2 and 3. Index 2 then applies id 3.
    OverlayStates::instance().apply(2);
    EXPECT_EQ(installed.device->calls(),
              (std::vector<std::string>{
                  "BeginStateBlock()", "SetRenderState(7, 0)", "SetRenderState(14, 0)",
                  "SetRenderState(137, 0)", "EndStateBlock() -> 1", "BeginStateBlock()",
                  "SetRenderState(7, 1)", "SetRenderState(14, 1)", "SetRenderState(137, 1)",
                  "SetRenderState(27, 0)", "SetRenderState(15, 0)", "SetRenderState(171, 1)",
                  "SetTextureStageState(0, 4, 2)", "SetTextureStageState(0, 6, 1)",
                  "EndStateBlock() -> 2", "BeginStateBlock()", "SetRenderState(7, 0)",
                  "SetRenderState(14, 0)", "SetRenderState(137, 0)", "SetRenderState(27, 1)",
                  "SetTextureStageState(0, 4, 4)", "SetTextureStageState(0, 6, 3)",
                  "EndStateBlock() -> 3", "ApplyStateBlock(3)"}));
}

TEST(DrawTexturedQuad, BlendedQuadSetsAlphaTestFactorAndTextureThenDraws)
{
    InstalledDevice installed;
    OverlayStates::instance().apply(0);
    // apply(0) forces the recording first; clearing afterwards leaves only the quad's own calls.
    installed.device->clearCalls();

    // Opacity 128 shifted into the top byte gives the factor 128 << 24 = 2147483648. The alpha
    // reference 40 is written as state 24, and mode 2 uses the same operation and factors as the
    // table test.
    drawTexturedQuad(nullptr, 128, 2, 40, RECT{0, 0, 64, 32});
    EXPECT_EQ(installed.device->calls(),
              (std::vector<std::string>{
                  "ApplyStateBlock(3)", "SetRenderState(171, 1)", "SetRenderState(19, 5)",
                  "SetRenderState(20, 6)", "SetRenderState(15, 1)", "SetRenderState(24, 40)",
                  "SetRenderState(60, 2147483648)", "SetTexture(0, null)",
                  "SetVertexShader(0x00000104)", "DrawPrimitiveUP(5, 2, data, 24)",
                  "ApplyStateBlock(2)"}));
    ASSERT_EQ(installed.device->draws().size(), 1u);
    const lftest::TraceDraw& draw = installed.device->draws()[0];
    EXPECT_EQ(draw.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.stride, 24u);
    const auto v = verticesOf<TexturedScreenVertex>(draw);
    ASSERT_EQ(v.size(), 4u);
    // The strip runs top-left, top-right, bottom-left, bottom-right. The 64 by 32 rectangle maps
    // to -0.5 through 63.5 and 31.5, with uv spanning 0 to 1.
    EXPECT_EQ((std::vector<float>{v[0].x, v[0].y, v[0].u, v[0].v, v[3].x, v[3].y, v[3].u, v[3].v}),
              (std::vector<float>{-0.5f, -0.5f, 0.0f, 0.0f, 63.5f, 31.5f, 1.0f, 1.0f}));
    EXPECT_EQ((std::vector<float>{v[1].x, v[1].y, v[1].u, v[1].v, v[2].x, v[2].y, v[2].u, v[2].v}),
              (std::vector<float>{63.5f, -0.5f, 1.0f, 0.0f, -0.5f, 31.5f, 0.0f, 1.0f}));
}

TEST(DrawTexturedQuad, OpacityRules)
{
    struct Case {
        int opacity, mode, alphaReference;
        bool draws, setsFactor, setsAlphaTest;
    };
    // A nonzero alphaReference turns the alpha test on, while 0 leaves it off. Opacity 256 still
    // draws but writes no factor.
    const Case cases[] = {
        {0, 2, 0, false, false, false},     // blended and invisible: nothing at all
        {0, 0, 0, true, false, false},      // opaque: opacity is not read
        {255, 1, 0, true, true, false},
        {256, 1, 0, true, false, false},    // out of range: the factor stays as it was
        {100, 0, 1, true, false, true},
    };
    for (const Case& c : cases) {
        InstalledDevice installed;
        drawTexturedQuad(nullptr, c.opacity, c.mode, c.alphaReference, RECT{0, 0, 8, 8});
        EXPECT_EQ(installed.device->draws().size(), c.draws ? 1u : 0u) << c.opacity;
        // The prefix matches a factor write of any value.
        EXPECT_EQ(madeCall(*installed.device, "SetRenderState(60, "), c.setsFactor)
            << c.opacity << " " << c.mode;
        EXPECT_EQ(madeCall(*installed.device, "SetRenderState(15, 1)"), c.setsAlphaTest)
            << c.opacity << " " << c.mode;
    }
}

}  // namespace
