// "Scroll": the text's layout, what each page holds and how page textures are made and reused
// on the recording device, and on the real one the text moving up the view with time.
#include "effects/scroll_ribbon.h"
#include "effects/scroll_text.h"
#include "platform/d3dx8/d3dx8.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

using lftest::RegisteredEffect;

CommandArguments scroll(const std::string& file, std::int32_t speed)
{
    return {textArgument(file), intArgument(speed), intArgument(7)};
}

lftest::ShowFile textFile(const std::string& name, const std::string& text)
{
    return {name, test::bytesOf(text)};
}

std::string repeated(const std::string& line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

// The scroll position of a frame at speed 512 (one page a second).
float positionAt(std::int32_t elapsed) { return float(elapsed * 512) * 1.953125e-6f - 1.05f; }

TEST(ScrollText, LinesEndAtEachKindOfBreakAndAreCentredOnThePage)
{
    auto* device = new lftest::TraceDevice();
    LOGFONT logFont{};
    logFont.lfHeight = 40;
    logFont.lfCharSet = EASTEUROPE_CHARSET;
    std::strcpy(logFont.lfFaceName, "Verdana");
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontIndirect(device, &logFont, &font), D3D_OK);
    auto width = [&](const std::string& text) {
        RECT rect{0, 0, 0, 0};
        font->DrawTextA(text.c_str(), -1, &rect, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
        return rect.right;
    };
    RECT x{0, 0, 0, 0};
    font->DrawTextA("X", -1, &x, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
    const LONG lineHeight = x.bottom;

    struct Line {
        std::string text;
        LONG row;  // in line heights from the top of the text
    };
    struct Case {
        std::string text;
        std::vector<Line> lines;
    };
    const std::string wide = repeated("W", 30);  // wider than the page
    const Case cases[] = {
        {"One\r\nTwo\nThree\rFour", {{"One", 0}, {"Two", 1}, {"Three", 2}, {"Four", 3}}},
        {"One\r\rTwo", {{"One", 0}, {"Two", 2}}},    // "\r\r" leaves an empty line
        {"One\n\rTwo", {{"One", 0}, {"Two", 2}}},    // so does "\n\r"
        {"\n\nOne\r\n", {{"One", 2}}},
        {wide + "\ni", {{wide, 0}, {"i", 1}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<ScrollLine> lines = layoutScrollText(*font, c.text);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LONG w = width(c.lines[i].text);
            const LONG left = LONG(std::floor((512.0 - double(w)) / 2.0));
            EXPECT_EQ(lines[i].text, c.lines[i].text);
            EXPECT_EQ((std::vector<LONG>{lines[i].rect.left, lines[i].rect.top, lines[i].rect.right,
                                         lines[i].rect.bottom}),
                      (std::vector<LONG>{left, c.lines[i].row * lineHeight, left + w, (c.lines[i].row + 1) * lineHeight}))
                << c.text << " line " << i;
        }
    }
    EXPECT_LT(layoutScrollText(*font, wide)[0].rect.left, 0);
    font->Release();
    device->Release();
}

class ScrollTrace : public lftest::EffectTraceTest {
protected:
    // The pages rendered by the last frame, in order: for each, the top edges of its glyph
    // draws (one draw per line) in page pixels.
    std::vector<std::vector<float>> renderedPages()
    {
        std::vector<std::vector<float>> pages;
        std::size_t draw = 0;
        bool onPage = false;
        for (const std::string& call : device().calls()) {
            if (call.rfind("SetRenderTarget(", 0) == 0) {
                onPage = call.find("backbuffer") == std::string::npos;
                if (onPage)
                    pages.emplace_back();
            } else if (call.rfind("DrawPrimitiveUP(", 0) == 0 || call.rfind("DrawIndexedPrimitiveUP(", 0) == 0) {
                const lftest::TraceDraw& traced = device().draws()[draw++];
                if (onPage)
                    pages.back().push_back(topOf(traced));
            }
        }
        return pages;
    }

    // The page textures the ribbons of the last frame were drawn with, in order.
    std::vector<std::string> ribbonTextures()
    {
        std::vector<std::string> textures;
        const auto& calls = device().calls();
        for (std::size_t i = 1; i < calls.size(); ++i)
            if (calls[i].rfind("DrawIndexedPrimitiveUP(", 0) == 0)
                textures.push_back(calls[i - 1]);
        return textures;
    }

    // The page surfaces rendered into, and the textures made, by the last frame.
    std::vector<std::string> callsNaming(const std::string& start)
    {
        std::vector<std::string> found;
        for (const std::string& call : device().calls())
            if (call.rfind(start, 0) == 0 && call.find("backbuffer") == std::string::npos)
                found.push_back(call);
        return found;
    }

private:
    static float topOf(const lftest::TraceDraw& draw)
    {
        // Glyph vertices: x, y, z, rhw, diffuse, u, v.
        float top = 1e9f;
        for (std::size_t at = 0; at + 28 <= draw.vertices.size(); at += 28) {
            float y;
            std::memcpy(&y, draw.vertices.data() + at + 4, 4);
            top = std::min(top, y);
        }
        return top;
    }
};

TEST_F(ScrollTrace, EachPageHoldsItsLinesAndALineAcrossAPageEdgeIsDrawnOnBoth)
{
    // Fourteen lines of 40 pixels: the thirteenth (480..520) crosses into page 1.
    openShow({5}, 1, {}, {textFile("credits.txt", repeated("X\n", 14))});
    RegisteredEffect effect("Scroll", 0, scroll("CREDITS.TXT", 512));
    // At 0.55 pages past the start pages -1, 0 and 1 are made.
    effect->render(600);
    const auto pages = renderedPages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[0].empty()) << "nothing lies above the text";
    ASSERT_EQ(pages[1].size(), 13u);
    const float glyphTop = pages[1][0];
    for (std::size_t i = 0; i < pages[1].size(); ++i)
        EXPECT_EQ(pages[1][i], glyphTop + 40.0f * float(i)) << "line " << i;
    EXPECT_EQ(pages[2], (std::vector<float>{glyphTop - 32.0f, glyphTop + 8.0f}));
}

TEST_F(ScrollTrace, MissingTextFileGivesEmptyPages)
{
    openShow({5}, 1);
    RegisteredEffect effect("Scroll", 0, scroll("absent.txt", 512));
    effect->render(600);
    EXPECT_EQ(renderedPages(), (std::vector<std::vector<float>>{{}, {}, {}}));
    EXPECT_EQ(ribbonTextures().size(), 3u);
}

TEST_F(ScrollTrace, PagesAreMadeAheadOfTheTextAndTheirTexturesReused)
{
    openShow({5}, 1, {}, {textFile("credits.txt", repeated("Line of the credits\n", 60))});
    RegisteredEffect effect("Scroll", 0, scroll("credits.txt", 512));
    device().clearCalls();
    effect->render(0);  // pages -2, -1 and 0
    const auto made = callsNaming("CreateTexture(");
    ASSERT_EQ(made.size(), 3u);
    std::vector<std::string> textures;
    for (const std::string& line : made) {
        EXPECT_EQ(line.substr(0, line.find(" ->")), "CreateTexture(512, 512, 1, 1, 26, 0)");
        textures.push_back(line.substr(line.find("-> ") + 3));
    }
    auto set = [](const std::string& texture) { return "SetTexture(0, " + texture + ")"; };
    EXPECT_EQ(ribbonTextures(), (std::vector<std::string>{set(textures[0]), set(textures[1]), set(textures[2])}));

    struct Frame {
        std::int32_t elapsed;
        std::vector<std::string> rendered;  // the textures rendered into, in order
        std::vector<std::string> drawn;
    };
    const Frame frames[] = {
        {500, {}, {textures[0], textures[1], textures[2]}},           // 1.45 pages past page -2
        {600, {textures[0]}, {textures[1], textures[2], textures[0]}}, // 1.55: page 1 replaces it
        {2000, {textures[1]}, {textures[2], textures[0], textures[1]}},
    };
    for (const Frame& frame : frames) {
        device().clearCalls();
        effect->render(frame.elapsed);
        std::vector<std::string> rendered, drawn;
        for (const std::string& texture : frame.rendered)
            rendered.push_back("SetRenderTarget(" + texture + ".level0, null)");
        for (const std::string& texture : frame.drawn)
            drawn.push_back(set(texture));
        EXPECT_TRUE(callsNaming("CreateTexture(").empty()) << frame.elapsed;
        EXPECT_EQ(callsNaming("SetRenderTarget("), rendered) << frame.elapsed;
        EXPECT_EQ(ribbonTextures(), drawn) << frame.elapsed;
    }

    // A jump far ahead renders three new pages into the same three textures.
    device().clearCalls();
    effect->render(10000);
    EXPECT_TRUE(callsNaming("CreateTexture(").empty());
    const std::vector<std::string> ribbons = ribbonTextures();
    const std::set<std::string> drawn(ribbons.begin(), ribbons.end());
    EXPECT_EQ(drawn, (std::set<std::string>{set(textures[0]), set(textures[1]), set(textures[2])}));
    EXPECT_EQ(renderedPages().size(), 3u);

    // Released (device reset): the next frame makes and renders its pages again.
    effect->release();
    device().clearCalls();
    effect->render(10000);
    EXPECT_EQ(callsNaming("CreateTexture(").size(), 3u);
    EXPECT_EQ(renderedPages().size(), 3u);
}

TEST_F(ScrollTrace, PageTexturesThatCannotBeMadeAreTriedAgainNextFrame)
{
    openShow({5}, 1, {}, {textFile("credits.txt", "Hello\n")});
    RegisteredEffect effect("Scroll", 0, scroll("credits.txt", 512));
    device().createResult = E_OUTOFMEMORY;
    device().clearCalls();
    effect->render(0);
    EXPECT_EQ(callsNaming("CreateTexture(").size(), 1u) << "one attempt per frame";
    EXPECT_TRUE(ribbonTextures().empty());

    device().createResult = D3D_OK;
    device().clearCalls();
    effect->render(16);
    EXPECT_EQ(callsNaming("CreateTexture(").size(), 3u);
    EXPECT_EQ(ribbonTextures().size(), 3u);
}

TEST_F(ScrollTrace, PagesWhoseSurfaceCannotBeGotAreDroppedAndMadeAgainNextFrame)
{
    openShow({5}, 1, {}, {textFile("credits.txt", repeated("Line of the credits\n", 60))});
    RegisteredEffect effect("Scroll", 0, scroll("credits.txt", 512));
    effect->render(0);
    // After a reset the pages are made again, here in a texture whose surface cannot be got:
    // nothing is rendered into it, nothing drawn with it, and no page is left in the list.
    effect->release();
    device().texturesWithoutSurfaces = true;
    device().clearCalls();
    effect->render(600);
    EXPECT_EQ(callsNaming("CreateTexture(").size(), 1u) << "one attempt per frame";
    EXPECT_TRUE(callsNaming("SetRenderTarget(").empty());
    EXPECT_TRUE(ribbonTextures().empty());

    device().texturesWithoutSurfaces = false;
    device().clearCalls();
    effect->render(616);
    EXPECT_EQ(callsNaming("CreateTexture(").size(), 3u);
    EXPECT_EQ(renderedPages().size(), 3u);
    EXPECT_EQ(ribbonTextures().size(), 3u);
}

TEST_F(ScrollTrace, PagesAreDrawnOnTwistedRibbonsInAPerspectiveView)
{
    openShow({5}, 1, {}, {textFile("credits.txt", "Hello\n")});
    RegisteredEffect effect("Scroll", 0, scroll("credits.txt", 512));
    device().clearCalls();
    effect->render(600);

    // The letterboxed 800 x 450 viewport sets the aspect.
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 0, 12), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovRH(&projection, 0.7853982f, 800.0f / 450.0f, 1.0f, 1000.0f);
    auto same = [](const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    EXPECT_TRUE(same(device().transform(D3DTS_VIEW), view));
    EXPECT_TRUE(same(device().transform(D3DTS_PROJECTION), projection));
    EXPECT_EQ(device().callsTo("Clear").back(), "Clear(0, null, 2, 0x00000000, 1, 0)");
    EXPECT_EQ(device().renderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(device().renderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));

    // The last page drawn is page 1; its top edge sits (position - 1) * 10 + 5 up the view.
    const float position = positionAt(600);
    const D3DMATRIX world = device().transform(D3DTS_WORLD);
    EXPECT_EQ((std::vector<float>{world._41, world._42, world._43}),
              (std::vector<float>{-5.0f, (position - 1.0f) * 10.0f + 5.0f, 0.0f}));

    const lftest::TraceDraw& ribbon = device().draws().back();
    EXPECT_EQ(ribbon.method, "DrawIndexedPrimitiveUP");
    EXPECT_EQ((std::vector<UINT>{UINT(ribbon.type), ribbon.primitiveCount, ribbon.stride, UINT(ribbon.vertexShader)}),
              (std::vector<UINT>{UINT(D3DPT_TRIANGLELIST), 162, 32, 0x112}));
    ASSERT_EQ(ribbon.indices.size(), 486u * 2);
    ASSERT_EQ(ribbon.vertices.size(), 100u * 32);
    std::vector<WORD> firstCell(6);
    std::memcpy(firstCell.data(), ribbon.indices.data(), 12);
    EXPECT_EQ(firstCell, (std::vector<WORD>{10, 0, 1, 10, 1, 11}));
    std::vector<RibbonVertex> vertices(100);
    std::memcpy(vertices.data(), ribbon.vertices.data(), ribbon.vertices.size());
    // Row 0 turns by 30 degrees times sin(75 degrees times (position + 1)), row 9 one step of
    // the wave further; the left edge swings about the centre line x = 5.
    for (const int row : {0, 9}) {
        const float phi = 0.5235988f * std::sin(1.3089969f * (float(row) / 9.0f + position + 1.0f));
        const RibbonVertex& left = vertices[std::size_t(row * 10)];
        EXPECT_NEAR(left.x, 5.0f - 5.0f * std::cos(phi), 1e-5f) << row;
        EXPECT_NEAR(left.y, -float(row) * 10.0f / 9.0f, 1e-5f) << row;
        EXPECT_NEAR(left.z, -5.0f * std::sin(phi), 1e-5f) << row;
        EXPECT_EQ((std::vector<float>{left.nz, left.u, left.v}), (std::vector<float>{1.0f, 0.0f, float(row) / 9.0f}));
    }
    EXPECT_EQ((std::vector<float>{vertices[99].u, vertices[99].v}), (std::vector<float>{1.0f, 1.0f}));
}

TEST_F(ScrollTrace, FontThatCannotBeMadeIsALoadFailure)
{
    openShow({5}, 1);
    device().createResult = E_OUTOFMEMORY;
    std::string message;
    try {
        RegisteredEffect effect("Scroll", 0, scroll("credits.txt", 512));
    } catch (const char* text) {
        message = text;
    }
    EXPECT_EQ(message, "Unable to create font");
}

TEST_F(ScrollTrace, TargetThatNamesNoSlotSkipsTheFrame)
{
    openShow({5}, 0, {}, {textFile("credits.txt", "Hello\n")});
    for (const std::int32_t target : {-1, 1, 5}) {
        RegisteredEffect effect("Scroll", target, scroll("credits.txt", 512));
        device().clearCalls();
        effect->render(600);
        EXPECT_TRUE(device().calls().empty()) << target;
    }
}

class ScrollPixels : public lftest::EffectPixelTest {
protected:
    // The rows of the frame where the middle half of the columns shows white text.
    static std::vector<UINT> textRows(const std::vector<DWORD>& pixels)
    {
        std::vector<UINT> rows;
        for (UINT y = 0; y < height; ++y) {
            bool lit = false;
            for (UINT x = width / 4; x < width * 3 / 4; ++x)
                lit = lit || (at(pixels, x, y) & 0xFF) > 0x60;
            if (lit)
                rows.push_back(y);
        }
        return rows;
    }
};

TEST_F(ScrollPixels, TextRisesThroughTheViewAtTheScrollSpeed)
{
    // One line, 40 of the page's 512 rows, at the top of page 0.
    openShow({5}, 0, {}, {textFile("credits.txt", "HHHHHHHH\n")});
    RegisteredEffect effect("Scroll", 0, scroll("credits.txt", 512));
    RegisteredEffect still("Scroll", 0, scroll("credits.txt", 0));
    // A world height h at the centre line lies h * 24 / (12 tan 22.5 degrees) rows above row 24.
    const float rowsPerUnit = 24.0f / (12.0f * std::tan(0.3926991f));
    for (const std::int32_t elapsed : {600, 800, 800}) {
        beginFrame(0xFF000000);
        effect->render(elapsed);
        const std::vector<UINT> rows = textRows(endFrame());
        const float top = (positionAt(elapsed) * 10.0f + 5.0f);
        const float firstRow = 24.0f - top * rowsPerUnit, lastRow = 24.0f - (top - 40.0f / 512.0f * 10.0f) * rowsPerUnit;
        ASSERT_FALSE(rows.empty()) << elapsed;
        EXPECT_GE(float(rows.front()), std::floor(firstRow) - 1.0f) << elapsed;
        EXPECT_LE(float(rows.back()), std::ceil(lastRow) + 1.0f) << elapsed;
        // The third frame follows a device reset.
        effect->release();
        StateBlockRegistry::instance().releaseAll();
    }

    // Standing still, the text waits below the view.
    beginFrame(0xFF000000);
    still->render(5000);
    EXPECT_TRUE(textRows(endFrame()).empty());
}

}  // namespace
