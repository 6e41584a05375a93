/*
 * Tests the D3DX font against a TraceDevice that records device calls, draws and states.
 * createFont builds the font from the Scroll effect's LOGFONT, and DrawTextA is then either
 * measured with DT_CALCRECT or drawn, with the recorded vertex bytes decoded into Vertex records
 * by verticesOf. Expected widths come from advanceOf, which opens a separate GlyphRasterizer with
 * the same face and sums per-byte advances after mapping through character set 238, so the font's
 * layout must match that rasterizer exactly. The tests cover clipping, restoring the caller's
 * states, surviving a Reset and refusing bad arguments.
 */
#include "platform/d3dx8/font.h"

#include "platform/d3dx8/code_page.h"
#include "platform/d3dx8/glyph_rasterizer.h"
#include "tests/support/trace_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using lftest::TraceDevice;

// Deleter for both smart pointers: it drops a COM reference instead of deleting. Because locals
// are destroyed in reverse order, each font is released before its device.
struct Released {
    void operator()(IUnknown* object) const { object->Release(); }
};
using DevicePtr = std::unique_ptr<TraceDevice, Released>;
using FontPtr = std::unique_ptr<ID3DXFont, Released>;

// The Scroll effect's font: "Verdana", 40 high, weight 400, character set 238.
LOGFONT scrollLogFont(BYTE charSet = EASTEUROPE_CHARSET)
{
    LOGFONT logFont{};
    logFont.lfHeight = 40;
    logFont.lfWeight = 400;
    logFont.lfCharSet = charSet;
    std::strcpy(logFont.lfFaceName, "Verdana");
    return logFont;
}

FontPtr createFont(IDirect3DDevice8* device, const LOGFONT& logFont)
{
    ID3DXFont* font = nullptr;
    EXPECT_EQ(D3DXCreateFontIndirect(device, &logFont, &font), D3D_OK);
    return FontPtr(font);
}

// Must match the font's vertex bytes exactly: a transformed position with rhw, one diffuse colour
// and one texture coordinate pair. This is the XYZRHW | DIFFUSE | TEX1 format checked below, and
// draw.stride is compared with its size.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

std::vector<Vertex> verticesOf(const lftest::TraceDraw& draw)
{
    // Integer division drops any trailing bytes that fall short of a whole Vertex.
    std::vector<Vertex> vertices(draw.vertices.size() / sizeof(Vertex));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex));
    return vertices;
}

int advanceOf(const char* text)
{
    // Opened with the same face, height and weight as scrollLogFont, so its advances are the ones
    // the font should use.
    auto rasterizer = lf::d3dx::GlyphRasterizer::open({"Verdana", 40, 400, false});
    int width = 0;
    for (const char* p = text; *p; ++p)
        width += rasterizer->advance(lf::d3dx::toUnicode(std::uint8_t(*p), 238));
    return width;
}

TEST(Font, CalcRectMeasuresWithoutDrawing)
{
    DevicePtr device(new TraceDevice());
    auto font = createFont(device.get(), scrollLogFont());
    ASSERT_TRUE(font);
    // Creating the font already issues device calls such as making the atlas texture. Clearing
    // them leaves only DrawTextA's own calls, and for DT_CALCRECT there must be none.
    device->clearCalls();

    RECT x{0, 0, 0, 0};
    // DT_CALCRECT returns the measured height, here one 40-pixel line.
    EXPECT_EQ(font->DrawTextA("X", -1, &x, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF), 40);
    EXPECT_EQ(x.left, 0);
    EXPECT_EQ(x.top, 0);
    EXPECT_EQ(x.right, advanceOf("X"));
    EXPECT_EQ(x.bottom, 40) << "the line height is the LOGFONT's cell height";

    // A longer line measures the sum of its advances, wherever the rectangle starts.
    const char* line = "Greetings to everybody in the hall";
    RECT wide{17, 30, 17, 30};
    // The rectangle keeps its left and top and grows by the measured size, so the bottom becomes
    // 30 + 40 = 70.
    EXPECT_EQ(font->DrawTextA(line, -1, &wide, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF), 40);
    EXPECT_EQ(wide.right - wide.left, advanceOf(line));
    EXPECT_GT(wide.right - wide.left, 300);
    EXPECT_EQ(wide.left, 17);
    EXPECT_EQ(wide.bottom, 70);

    RECT partial{0, 0, 0, 0};
    font->DrawTextA("XXXX", 2, &partial, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
    EXPECT_EQ(partial.right, 2 * advanceOf("X")) << "count limits the bytes read";
    RECT beyond{0, 0, 0, 0};
    font->DrawTextA("XX", 1000, &beyond, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
    EXPECT_EQ(beyond.right, 2 * advanceOf("X")) << "a count past the end stops at the terminator";

    RECT lines{0, 0, 0, 0};
    // Two lines give a height of 80, and the width is that of the longer second line, "XX".
    EXPECT_EQ(font->DrawTextA("X\nXX", -1, &lines, DT_CALCRECT, 0xFFFFFFFF), 80);
    EXPECT_EQ(lines.right, 2 * advanceOf("X"));
    EXPECT_TRUE(device->draws().empty());
}

TEST(Font, ReadsCharacterSet238AsCentralEuropeanText)
{
    DevicePtr device(new TraceDevice());
    auto eastern = createFont(device.get(), scrollLogFont(EASTEUROPE_CHARSET));
    auto western = createFont(device.get(), scrollLogFont(ANSI_CHARSET));
    // Byte 0xB9 is a with ogonek in Windows-1250, superscript one in Windows-1252.
    RECT a{0, 0, 0, 0}, one{0, 0, 0, 0};
    eastern->DrawTextA("\xB9", -1, &a, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
    western->DrawTextA("\xB9", -1, &one, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
    auto rasterizer = lf::d3dx::GlyphRasterizer::open({"Verdana", 40, 400, false});
    EXPECT_EQ(a.right, rasterizer->advance(U'\u0105'));
    EXPECT_EQ(one.right, rasterizer->advance(U'\u00B9'));
}

TEST(Font, DrawsColouredQuadsInsideTheRectangleAndRestoresStates)
{
    DevicePtr device(new TraceDevice());
    auto font = createFont(device.get(), scrollLogFont());
    ASSERT_TRUE(font);
    ASSERT_EQ(device->callsTo("CreateTexture").size(), 1u);
    EXPECT_NE(device->callsTo("CreateTexture")[0].find(", 21, 1)"), std::string::npos)
        << "the atlas is an A8R8G8B8 texture in the managed pool, which survives Reset";

    // The caller sets non-default states before drawing. DrawTextA changes these for its own quads
    // and must put each one back, as the end of the test checks.
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetVertexShader(0x112);
    device->clearCalls();

    RECT box{0, 0, 512, 100};
    const int height = font->DrawTextA("Hi", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0x80FF2040);
    // With a box 100 high and text 40 high, DT_VCENTER puts the top at (100 - 40) / 2 = 30, so the
    // result is 30 + 40 = 70. This is also why every vertex y lies between 29.5 and 69.5.
    EXPECT_EQ(height, (100 - 40) / 2 + 40) << "with DT_VCENTER: from the rectangle's top to the text's bottom";
    ASSERT_EQ(device->draws().size(), 1u);
    const auto& draw = device->draws()[0];
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.primitiveCount, 4u) << "two triangles for each of two glyphs";
    EXPECT_EQ(draw.vertexShader, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(draw.stride, sizeof(Vertex));

    const auto vertices = verticesOf(draw);
    float minX = 1e9f, maxX = -1e9f;
    for (const Vertex& v : vertices) {
        EXPECT_EQ(v.diffuse, 0x80FF2040u);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.x - std::floor(v.x), 0.5f) << "corners sit on pixel edges minus 0.5";
        EXPECT_GE(v.y, 30.0f - 0.5f);
        EXPECT_LE(v.y, 70.0f - 0.5f);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    const int width = advanceOf("Hi");
    // DT_CENTER starts the line at (512 - width) / 2. Quads may begin no earlier than that and may
    // end at most 2 pixels past the summed advance.
    EXPECT_GE(minX, float((512 - width) / 2) - 0.5f);
    EXPECT_LE(maxX, float((512 - width) / 2 + width) + 2.0f);

    // The caller's states are back.
    EXPECT_EQ(device->renderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(device->renderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(device->textureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(device->vertexShader(), 0x112u);
    // The atlas is unbound from stage 0 again after the draw.
    EXPECT_EQ(device->texture(0), nullptr);
}

TEST(Font, DrawsWithItsAtlasOnStageZero)
{
    DevicePtr device(new TraceDevice());
    auto font = createFont(device.get(), scrollLogFont());
    IDirect3DDevice8* owner = nullptr;
    // GetDevice hands out a reference, which the test releases at once.
    ASSERT_EQ(font->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device.get());
    owner->Release();

    RECT box{0, 0, 200, 60};
    font->DrawTextA("I I", -1, &box, DT_SINGLELINE, 0xFFFFFFFF);
    ASSERT_EQ(device->draws().size(), 1u);
    EXPECT_EQ(device->draws()[0].primitiveCount, 4u) << "the space takes room but draws nothing";
    const std::string created = device->callsTo("CreateTexture")[0];
    // The CreateTexture trace line ends with "-> " and the new texture, so this suffix is the
    // atlas as later SetTexture traces print it.
    const std::string atlas = created.substr(created.find("-> ") + 3);
    const auto binds = device->callsTo("SetTexture");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0], "SetTexture(0, " + atlas + ")");
    EXPECT_EQ(binds[1], "SetTexture(0, null)");
    const auto vertices = verticesOf(device->draws()[0]);
    // With six vertices per two-triangle quad, vertices 0 and 6 are the first corners of the two
    // "I" quads.
    EXPECT_EQ(vertices[0].u, vertices[6].u) << "both letters sample the one cached glyph";
}

TEST(Font, ClipsToTheRectangleUnlessNoClip)
{
    DevicePtr device(new TraceDevice());
    auto font = createFont(device.get(), scrollLogFont());
    RECT narrow{10, 10, 40, 30};
    // The 30x20 rectangle is smaller than one 40-high line of W. Clipping must keep every corner
    // within 9.5..39.5 by 9.5..29.5, which is the rectangle's pixel edges minus 0.5.
    font->DrawTextA("WWWW", -1, &narrow, DT_SINGLELINE, 0xFFFFFFFF);
    font->DrawTextA("WWWW", -1, &narrow, DT_SINGLELINE | DT_NOCLIP, 0xFFFFFFFF);
    ASSERT_EQ(device->draws().size(), 2u);
    for (const Vertex& v : verticesOf(device->draws()[0])) {
        EXPECT_GE(v.x, 9.5f);
        EXPECT_LE(v.x, 39.5f);
        EXPECT_GE(v.y, 9.5f);
        EXPECT_LE(v.y, 29.5f);
    }
    const auto unclipped = verticesOf(device->draws()[1]);
    // Without clipping, four Ws starting at x 10 reach past x 100.
    EXPECT_GT(std::max_element(unclipped.begin(), unclipped.end(), [](auto& a, auto& b) { return a.x < b.x; })->x, 100.0f);
}

TEST(Font, KeepsDrawingAfterAResetWithoutNewResources)
{
    DevicePtr device(new TraceDevice());
    auto font = createFont(device.get(), scrollLogFont());
    RECT box{0, 0, 300, 50};
    font->DrawTextA("Before", -1, &box, DT_SINGLELINE, 0xFFFFFFFF);
    // OnLostDevice is called before Reset and OnResetDevice after it. The atlas lives in the
    // managed pool, so the next draw creates no texture and still issues exactly one
    // DrawPrimitiveUP.
    EXPECT_EQ(font->OnLostDevice(), D3D_OK);
    D3DPRESENT_PARAMETERS parameters{};
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(font->OnResetDevice(), D3D_OK);
    device->clearCalls();
    font->DrawTextA("After", -1, &box, DT_SINGLELINE, 0xFFFFFFFF);
    EXPECT_TRUE(device->callsTo("CreateTexture").empty());
    EXPECT_EQ(device->callsTo("DrawPrimitiveUP").size(), 1u);
}

TEST(Font, RefusesMissingArguments)
{
    DevicePtr device(new TraceDevice());
    const LOGFONT logFont = scrollLogFont();
    // The output starts as a non-null pointer so the test can see a failed creation set it to
    // null.
    ID3DXFont* font = reinterpret_cast<ID3DXFont*>(device.get());
    EXPECT_EQ(D3DXCreateFontIndirect(nullptr, &logFont, &font), D3DERR_INVALIDCALL);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(D3DXCreateFontIndirect(device.get(), nullptr, &font), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateFontIndirect(device.get(), &logFont, nullptr), D3DERR_INVALIDCALL);

    // With createResult set to E_OUTOFMEMORY, font creation must return that code and leave the
    // output null.
    device->createResult = E_OUTOFMEMORY;
    EXPECT_EQ(D3DXCreateFontIndirect(device.get(), &logFont, &font), E_OUTOFMEMORY);
    EXPECT_EQ(font, nullptr);

    device->createResult = D3D_OK;
    auto made = createFont(device.get(), logFont);
    RECT box{0, 0, 10, 10};
    // A null text or a null rectangle draws nothing and returns a height of 0.
    EXPECT_EQ(made->DrawTextA(nullptr, -1, &box, 0, 0), 0);
    EXPECT_EQ(made->DrawTextA("X", -1, nullptr, 0, 0), 0);
    LOGFONT back{};
    // GetLogFont gives back the LOGFONT used at creation, including face name and character set.
    ASSERT_EQ(made->GetLogFont(&back), D3D_OK);
    EXPECT_STREQ(back.lfFaceName, "Verdana");
    EXPECT_EQ(back.lfCharSet, EASTEUROPE_CHARSET);
}

} // namespace
