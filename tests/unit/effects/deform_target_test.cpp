// "DeformTarget": the grid's shape per target and formula, its calls on the recording device,
// and the deformed picture on the real one.
#include "effects/deform_grid.h"
#include "shell/main_loop.h"
#include "tests/support/installed_device.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using lftest::constantCurve;
using lftest::RegisteredEffect;

CommandArguments deform(std::int32_t source, std::int32_t mode, std::int32_t columns, float amplitude,
                        std::int32_t period = 1000, float wavelength = 0.5f)
{
    return {intArgument(source), intArgument(mode),   intArgument(columns),    floatArgument(1.0f),
            constantCurve(amplitude), intArgument(period), floatArgument(wavelength), floatArgument(0.0f),
            floatArgument(0.0f)};
}

std::vector<TexturedScreenVertex> verticesOf(const lftest::TraceDraw& draw)
{
    std::vector<TexturedScreenVertex> vertices(draw.vertices.size() / sizeof(TexturedScreenVertex));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(TexturedScreenVertex));
    return vertices;
}

// A show on a recording device of the given back-buffer size.
struct TraceScreen {
    TraceScreen(UINT width, UINT height, std::vector<std::int32_t> kinds, std::int32_t cinemascope)
        : installed(width, height)
    {
        installed.context.presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
        installed.context.presentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
        installed.context.renderTargetLevels = 1;
        show.emplace(std::move(kinds), cinemascope);
        installed.device->clearCalls();
    }
    lftest::InstalledDevice installed;
    std::optional<lftest::ShowResources> show;
};

TEST(DeformTargetTrace, RowsFollowTheTargetAspectAndTheBorderSitsOnTheViewportEdges)
{
    struct Case {
        UINT width, height;
        std::int32_t cinemascope;
        std::int32_t target;  // slot 0, or slot 2 of kind 3 (512 x 512)
        std::int32_t rows;
        float left, top, right, bottom;  // the viewport's pixel edges minus 0.5
    };
    const Case cases[] = {
        {640, 480, 0, 0, 11, -0.5f, -0.5f, 639.5f, 479.5f},  // 16 ÷ 1.3333334 = 11.9999996
        {800, 600, 1, 0, 8, -0.5f, 74.5f, 799.5f, 524.5f},   // letterboxed 800 x 450
        {800, 600, 0, 2, 16, -0.5f, -0.5f, 511.5f, 511.5f},
    };
    for (const Case& c : cases) {
        TraceScreen screen(c.width, c.height, {5, 5, 3}, c.cinemascope);
        // Waves of a large amplitude push every inner vertex about; the border stays.
        RegisteredEffect effect("DeformTarget", c.target, deform(1, 0, 16, 0.3f));
        effect->render(250);
        const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height) + " target " +
                                  std::to_string(c.target);
        const lftest::TraceDevice& device = *screen.installed.device;
        const std::size_t vertexCount = std::size_t(16 * c.rows);
        ASSERT_EQ(device.callsTo("DrawIndexedPrimitiveUP"),
                  (std::vector<std::string>{"DrawIndexedPrimitiveUP(4, 0, " + std::to_string(vertexCount) + ", " +
                                            std::to_string(15 * (c.rows - 1) * 2) + ", data, 101, data, 24)"}))
            << label;
        const std::vector<TexturedScreenVertex> grid = verticesOf(device.draws()[0]);
        ASSERT_EQ(grid.size(), vertexCount) << label;
        // The source's picture part: slot 1 is letterboxed on the 800 x 450 screen.
        const TextureFraction fraction = renderTargetLibrary->textureFraction(1);
        for (std::int32_t i = 0; i < c.rows; ++i) {
            for (std::int32_t j = 0; j < 16; ++j) {
                const TexturedScreenVertex& v = grid[std::size_t(i * 16 + j)];
                if (j == 0 || j == 15) {
                    EXPECT_EQ(v.x, j == 0 ? c.left : c.right) << label << " (" << i << ", " << j << ")";
                }
                if (i == 0 || i == c.rows - 1) {
                    EXPECT_EQ(v.y, i == 0 ? c.top : c.bottom) << label << " (" << i << ", " << j << ")";
                }
                EXPECT_TRUE(v.x >= c.left && v.x <= c.right && v.y >= c.top && v.y <= c.bottom) << label;
                // Each vertex keeps the texture coordinate of its undeformed place.
                EXPECT_FLOAT_EQ(v.u, float(j) / 15.0f) << label;
                EXPECT_FLOAT_EQ(v.v, float(i) / float(c.rows - 1) * fraction.v) << label;
            }
        }
    }
}

TEST(DeformTargetTrace, DrawsTheSourceTextureBetweenItsBlocksAndSkipsWhatItCannotDraw)
{
    TraceScreen screen(800, 600, {5, 6, 0, 3}, 1);
    lftest::TraceDevice& device = *screen.installed.device;
    {
        RegisteredEffect effect("DeformTarget", 0, deform(1, 2, 4, 30.0f));
        effect->render(0);
        const TargetEntry& source = screen.show->target(1);
        const std::vector<std::string> expected{
            "SetRenderTarget(backbuffer, autodepth)", "SetViewport({0 75 800 450 0 1})",
            "SetTexture(0, " + lftest::resourceName(source.texture) + ")", "BeginStateBlock()",
            "SetRenderState(7, 0)", "SetRenderState(14, 0)", "SetRenderState(137, 0)", "SetRenderState(22, 1)",
            "SetVertexShader(0x00000104)", "EndStateBlock() -> 1", "BeginStateBlock()", "SetRenderState(7, 1)",
            "SetRenderState(14, 1)", "SetRenderState(137, 1)", "SetRenderState(22, 3)", "SetTexture(0, null)",
            "EndStateBlock() -> 2", "ApplyStateBlock(1)", "DrawIndexedPrimitiveUP(4, 0, 8, 6, data, 101, data, 24)",
            "ApplyStateBlock(2)"};
        EXPECT_EQ(device.calls(), expected);
        // Slot 1 is letterboxed (400 x 225 in 400 x 300): the last row reads v = 0.75.
        EXPECT_FLOAT_EQ(verticesOf(device.draws()[0]).back().v, 0.75f);
    }

    struct Case {
        std::int32_t target, source, mode, columns, period;
        float wavelength;
    };
    const Case skipped[] = {
        {0, 2, 2, 16, 1000, 0.5f},      // slot 2 has no texture
        {0, 5, 2, 16, 1000, 0.5f},      // no slot 5
        {-1, 1, 2, 16, 1000, 0.5f},     // no target slot
        {2, 1, 2, 16, 1000, 0.5f},      // slot 2, a gap in the list, has no surface
        {0, 1, 2, 1, 1000, 0.5f},       // one column
        {0, 1, 2, 2, 1000, 0.5f},       // two columns give one row at 16:9
        {0, 1, 0, 16, 1000, 0.0f},      // waves without a wavelength
        {0, 1, 2, 100000, 1000, 0.5f},  // more vertices than 16-bit indices reach
    };
    for (const Case& c : skipped) {
        device.clearCalls();
        RegisteredEffect effect("DeformTarget", c.target, deform(c.source, c.mode, c.columns, 1.0f, c.period, c.wavelength));
        effect->render(100);
        EXPECT_TRUE(device.draws().empty()) << c.target << " " << c.source << " columns " << c.columns;
    }
}

// The grid of one shape on a 512 x 512 viewport at (10, 20).
struct Shaped {
    DeformGrid grid;
    bool built = false;
    Shaped(std::int32_t mode, std::int32_t columns, float amplitude, std::int32_t elapsed = 0,
           std::int32_t period = 1000, float wavelength = 0.5f)
    {
        DeformShape shape;
        shape.mode = mode;
        shape.columns = columns;
        shape.period = period;
        shape.wavelength = wavelength;
        built = grid.build(shape, D3DVIEWPORT8{10, 20, 512, 512, 0.0f, 1.0f}, {1.0f, 1.0f}, amplitude, elapsed);
    }
    // Vertex (i, j) relative to the viewport's centre, in viewport units.
    std::pair<double, double> fromCentre(std::int32_t i, std::int32_t j) const
    {
        const TexturedScreenVertex& v = grid.vertices()[std::size_t(i * grid.columns() + j)];
        return {(v.x + 0.5 - 10.0) / 512.0 - 0.5, (v.y + 0.5 - 20.0) / 512.0 - 0.5};
    }
};

TEST(DeformGrid, RestingFormulasLeaveEveryVertexInItsPlaceAndTheCentreNeverMovesOrBreaks)
{
    struct Case {
        std::int32_t mode;
        float amplitude;
    };
    // Amplitude 0 rests every formula; unknown modes rest whatever the amplitude.
    for (const Case c : {Case{0, 0.0f}, Case{1, 0.0f}, Case{2, 0.0f}, Case{3, 0.0f}, Case{4, 0.2f}, Case{-1, 0.2f}}) {
        const Shaped shaped(c.mode, 9, c.amplitude);
        ASSERT_TRUE(shaped.built);
        for (std::int32_t i = 0; i < 9; ++i) {
            for (std::int32_t j = 0; j < 9; ++j) {
                const auto [x, y] = shaped.fromCentre(i, j);
                EXPECT_NEAR(x, j / 8.0 - 0.5, 1e-6) << "mode " << c.mode << " (" << i << ", " << j << ")";
                EXPECT_NEAR(y, i / 8.0 - 0.5, 1e-6) << "mode " << c.mode << " (" << i << ", " << j << ")";
            }
        }
    }
    // Odd grids put a vertex exactly on the centre, where ripple and lens divide by r = 0:
    // it stays there.
    for (const std::int32_t mode : {1, 2, 3}) {
        const Shaped moved(mode, 9, 0.2f, 300);
        const auto [x, y] = moved.fromCentre(4, 4);
        EXPECT_EQ(x, 0.0) << "mode " << mode;
        EXPECT_EQ(y, 0.0) << "mode " << mode;
    }
}

TEST(DeformGrid, TwirlTurnsEachRingByItsShareOfTheAmplitudeAndLeavesTheOuterRingsAlone)
{
    const Shaped twirl(2, 17, 90.0f);
    ASSERT_TRUE(twirl.built);
    for (std::int32_t i = 1; i < 16; ++i) {
        for (std::int32_t j = 1; j < 16; ++j) {
            const double cx = j / 16.0 - 0.5, cy = i / 16.0 - 0.5;
            const double r = std::hypot(cx, cy);
            const auto [x, y] = twirl.fromCentre(i, j);
            // The distance from the centre is kept; the turn is (1 - 2r) quarter turns.
            EXPECT_NEAR(std::hypot(x, y), r, 1e-5) << i << ", " << j;
            if (r < 1e-9)
                continue;
            const double turn = std::max(0.0, 1.0 - 2.0 * r) * M_PI / 2.0;
            const double expectedX = cx * std::cos(turn) - cy * std::sin(turn);
            const double expectedY = cx * std::sin(turn) + cy * std::cos(turn);
            EXPECT_NEAR(x, expectedX, 1e-5) << i << ", " << j;
            EXPECT_NEAR(y, expectedY, 1e-5) << i << ", " << j;
        }
    }
}

TEST(DeformGrid, WavesTravelWithTimeOverOnePeriodAndStandStillWithoutOne)
{
    struct Case {
        std::int32_t elapsed, period;
        double sign;  // of the displacement against elapsed 0
    };
    const Shaped start(0, 9, 0.02f, 0);
    for (const Case c : {Case{1000, 1000, 1.0}, Case{500, 1000, -1.0}, Case{-3000, 1000, 1.0}, Case{777, 0, 1.0}}) {
        const Shaped later(0, 9, 0.02f, c.elapsed, c.period);
        ASSERT_TRUE(later.built);
        for (std::int32_t i = 1; i < 8; ++i) {
            for (std::int32_t j = 1; j < 8; ++j) {
                const auto [x0, y0] = start.fromCentre(i, j);
                const auto [x1, y1] = later.fromCentre(i, j);
                const double restX = j / 8.0 - 0.5, restY = i / 8.0 - 0.5;
                EXPECT_NEAR(x1 - restX, c.sign * (x0 - restX), 1e-4) << c.elapsed << " (" << i << ", " << j << ")";
                EXPECT_NEAR(y1 - restY, c.sign * (y0 - restY), 1e-4) << c.elapsed << " (" << i << ", " << j << ")";
            }
        }
    }
}

// Slot 1, the size of the 64 x 48 screen, holds a picture of four quadrants; slot 2 is a
// 128 x 128 square (kind 1) for the twirl.
class DeformTargetPixels : public lftest::EffectPixelTest {
protected:
    static constexpr D3DCOLOR topLeft = 0xFF0000, topRight = 0x00FF00, bottomLeft = 0x0000FF,
                              bottomRight = 0xFFFFFF;

    void SetUp() override
    {
        EffectPixelTest::SetUp();
        openShow({5, 5, 1}, 0);
    }

    void drawQuadrants(std::int32_t slot)
    {
        const TargetEntry& source = show->target(std::size_t(slot));
        const LONG w = LONG(source.viewport.Width), h = LONG(source.viewport.Height);
        device->SetRenderTarget(source.colourSurface, source.depthSurface);
        const D3DRECT quadrants[4] = {{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
        const D3DCOLOR colours[4] = {topLeft, topRight, bottomLeft, bottomRight};
        for (int q = 0; q < 4; ++q)
            device->Clear(1, &quadrants[q], D3DCLEAR_TARGET, 0xFF000000 | colours[q], 1.0f, 0);
        device->SetRenderTarget(show->target(0).colourSurface, show->target(0).depthSurface);
    }

    static D3DCOLOR quadrantAt(UINT x, UINT y, UINT w, UINT h)
    {
        if (y < h / 2)
            return x < w / 2 ? topLeft : topRight;
        return x < w / 2 ? bottomLeft : bottomRight;
    }

    // The effect samples with the frame's filter; llvmpipe's anisotropic filter (the frame
    // default there) softens texel edges even at one texel per pixel, so these frames sample
    // bilinearly.
    std::vector<DWORD> frame(Effect& effect)
    {
        beginFrame(0xFF000000);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        effect.render(0);
        return endFrame();
    }
};

TEST_F(DeformTargetPixels, AtRestTheTargetShowsTheSourceUnchangedAndAgainAfterALostDevice)
{
    drawQuadrants(1);
    for (const std::int32_t mode : {0, 1, 3, 9}) {
        RegisteredEffect effect("DeformTarget", 0, deform(1, mode, 17, 0.0f));
        const std::vector<DWORD> pixels = frame(*effect.effect);
        ASSERT_EQ(pixels.size(), std::size_t(width) * height);
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                ASSERT_TRUE(d3d8test::colourNear(at(pixels, x, y) & 0xFFFFFF, quadrantAt(x, y, width, height)))
                    << "mode " << mode << " (" << x << ", " << y << ")";
            }
        }
    }

    RegisteredEffect waves("DeformTarget", 0, deform(1, 0, 17, 0.05f));
    const std::vector<DWORD> before = frame(*waves.effect);
    restoreDevice(0);
    drawQuadrants(1);
    EXPECT_EQ(frame(*waves.effect), before);
}

TEST_F(DeformTargetPixels, TwirlTurnsTheCentreAQuarterAndLeavesTheCorners)
{
    drawQuadrants(1);
    RegisteredEffect twirl("DeformTarget", 2, deform(1, 2, 65, 90.0f));
    beginFrame(0xFF000000);
    twirl->render(0);
    device->EndScene();
    const std::vector<DWORD> pixels = readSurface(show->target(2).colourSurface);
    ASSERT_EQ(pixels.size(), 128u * 128u);
    const auto pixel = [&](UINT x, UINT y) { return pixels[y * 128 + x] & 0xFFFFFF; };
    struct Probe {
        UINT x, y;
        D3DCOLOR colour;
    };
    // Near the centre the picture turns a quarter clockwise: each quadrant shows what the one
    // before it (counter-clockwise) held. The corners lie outside the twirl.
    const Probe probes[] = {
        {61, 61, bottomLeft}, {66, 61, topLeft},  {66, 66, topRight}, {61, 66, bottomRight},
        {2, 2, topLeft},      {125, 2, topRight}, {2, 125, bottomLeft}, {125, 125, bottomRight},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(d3d8test::colourNear(pixel(p.x, p.y), p.colour)) << "(" << p.x << ", " << p.y << ")";
}

}  // namespace
