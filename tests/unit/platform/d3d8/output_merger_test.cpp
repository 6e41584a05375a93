// Blending, alpha test, stencil, colour write and depth on the GL device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/unit/platform/d3d8/gl_device_fixture.h"

namespace d3d8test {
namespace {

// Drawing into an A8R8G8B8 render-target texture, so destination alpha is real.
class OutputMergerTest : public GlDeviceTest {
protected:
    // Binds level 0 of a new 8x8 A8R8G8B8 render-target texture, so every test in this class draws
    // into a target whose alpha channel is stored and read back.
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &target),
                  D3D_OK);
        // GetSurfaceLevel adds a reference to the surface; `level` holds it until TearDown
        // releases it.
        target->GetSurfaceLevel(0, &level);
        // Passing nullptr leaves no depth-stencil surface bound, so depth and stencil states
        // cannot affect results on this target.
        ASSERT_EQ(device->SetRenderTarget(level, nullptr), D3D_OK);
    }
    // Rebinds the back buffer and the device's depth surface before releasing the target, so the
    // texture is no longer the bound render target when its references go. GetBackBuffer and
    // GetDepthStencilSurface each add a reference, released right after. The depth surface can be
    // null, hence the check.
    void TearDown() override
    {
        IDirect3DSurface8* back = nullptr;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        IDirect3DSurface8* depth = nullptr;
        device->GetDepthStencilSurface(&depth);
        device->SetRenderTarget(back, depth);
        back->Release();
        if (depth)
            depth->Release();
        level->Release();
        target->Release();
        GlDeviceTest::TearDown();
    }

    // Reads the whole target and indexes it as rows of 8 pixels, the target's width; pixel (3, 3)
    // is element 27.
    DWORD targetPixel(UINT x, UINT y) { return readSurface(level)[y * 8 + x]; }

    IDirect3DTexture8* target = nullptr;
    IDirect3DSurface8* level = nullptr;
};

// Both alphas lie strictly between 0 and 1 (0x60 is about 0.376, 0xA0 about 0.627). So every
// alpha-based factor gives a result different from ONE or ZERO.
constexpr D3DCOLOR kSource = 0x60C08040;
constexpr D3DCOLOR kDest = 0xA04080C0;

// Maps the 8-bit channel at `shift` to [0, 1]. For example, unit(kSource, 24) is 0x60 / 255 = 96 /
// 255, about 0.376. Shifts 16, 8 and 0 give red, green and blue.
float unit(D3DCOLOR c, int shift) { return float((c >> shift) & 0xFF) / 255.0f; }

// One row of the blend table: the SRCBLEND, DESTBLEND and BLENDOP states to set, and the
// per-channel formula the result is checked against.
struct BlendCase {
    const char* name;
    D3DBLEND src, dst;
    D3DBLENDOP op;
    // Result of one channel from source s, destination d and the two alphas.
    std::function<float(float s, float d, float sa, float da)> expected;
};

// Each row clears the target to kDest, sets its factors and operation, draws a kSource quad over
// the whole 8x8 target, and compares pixel (3, 3) with the colour its formula predicts. Worked
// example for SRCALPHA INVSRCALPHA, red channel: 0.753 * 0.376 + 0.251 * 0.624 = 0.440, which
// times 255 rounds to 112, 0x70.
TEST_F(OutputMergerTest, BlendFactorsAndOperationsCombineSourceAndDestination)
{
    // The BOTHSRCALPHA and BOTHINVSRCALPHA rows set DESTBLEND to ONE, which their formulas ignore,
    // so a match shows the destination factor was replaced. MIN and MAX set both factors to ZERO;
    // applied factors would give zero, so a match with min or max shows the factors are skipped.
    const BlendCase cases[] = {
        {"ONE ZERO", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD,
         [](float s, float, float, float) { return s; }},
        {"SRCALPHA INVSRCALPHA", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD,
         [](float s, float d, float sa, float) { return s * sa + d * (1 - sa); }},
        {"DESTALPHA INVDESTALPHA", D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLENDOP_ADD,
         [](float s, float d, float, float da) { return s * da + d * (1 - da); }},
        {"SRCCOLOR INVSRCCOLOR", D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD,
         [](float s, float d, float, float) { return s * s + d * (1 - s); }},
        {"DESTCOLOR INVDESTCOLOR", D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD,
         [](float s, float d, float, float) { return s * d + d * (1 - d); }},
        {"BOTHSRCALPHA overrides the destination factor", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE,
         D3DBLENDOP_ADD, [](float s, float d, float sa, float) { return s * sa + d * (1 - sa); }},
        {"BOTHINVSRCALPHA", D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD,
         [](float s, float d, float sa, float) { return s * (1 - sa) + d * sa; }},
        {"SRCALPHASAT", D3DBLEND_SRCALPHASAT, D3DBLEND_ZERO, D3DBLENDOP_ADD,
         [](float s, float, float sa, float da) { return s * std::min(sa, 1 - da); }},
        {"ONE ONE ADD", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD,
         [](float s, float d, float, float) { return s + d; }},
        {"SUBTRACT", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT,
         [](float s, float d, float, float) { return s - d; }},
        {"REVSUBTRACT", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT,
         [](float s, float d, float, float) { return d - s; }},
        {"MIN ignores the factors", D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MIN,
         [](float s, float d, float, float) { return std::min(s, d); }},
        {"MAX", D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX,
         [](float s, float d, float, float) { return std::max(s, d); }},
    };
    // Render states persist across iterations. Each row overwrites all three blend states, so no
    // row depends on the previous one.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const BlendCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Resetting the target to kDest before every draw keeps the rows independent; otherwise
        // each blend would read the previous row's result as its destination.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kDest, 1.0f, 0);
        device->SetRenderState(D3DRS_SRCBLEND, row.src);
        device->SetRenderState(D3DRS_DESTBLEND, row.dst);
        device->SetRenderState(D3DRS_BLENDOP, row.op);
        ASSERT_EQ(drawQuad(0, 0, 8, 8, kSource), D3D_OK);
        DWORD expected = 0;
        // Builds the expected value channel by channel, starting with alpha. The formula always
        // receives both alphas from bit 24, whichever channel is being computed.
        for (int shift : {24, 16, 8, 0}) {
            const float v = row.expected(unit(kSource, shift), unit(kDest, shift),
                                         unit(kSource, 24), unit(kDest, 24));
            // The clamp matches the target's [0, 1] range. ONE ONE ADD on red gives (0xC0 + 0x40)
            // / 255, above 1, stored as 0xFF. SUBTRACT on alpha gives (0x60 - 0xA0) / 255, below
            // 0, stored as 0.
            expected |= DWORD(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)) << shift;
        }
        // The alpha channel goes through the same factors, except SRCALPHASAT's alpha factor,
        // which is one.
        if (row.src == D3DBLEND_SRCALPHASAT)
            expected = (expected & 0xFFFFFF) | (kSource & 0xFF000000);
        // Any pixel would do, since the quad covers the whole target; (3, 3) lies inside it.
        EXPECT_TRUE(colourNear(targetPixel(3, 3), expected));
    }
}

// Three quads two pixels wide put alpha 0x7F, 0x80 and 0x81 in columns 0-1, 2-3 and 4-5. The
// target is cleared to 0 first, so a non-zero pixel means that column passed the test; columns 6
// and 7 are never drawn.
TEST_F(OutputMergerTest, AlphaTestComparesWithTheReference)
{
    struct AlphaCase {
        D3DCMPFUNC func;
        bool passBelow, passEqual, passAbove;  // alpha 0x7F, 0x80, 0x81 against 0x80
    };
    const AlphaCase cases[] = {
        {D3DCMP_NEVER, false, false, false},   {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},    {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},  {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
    };
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The reference equals the middle quad's alpha, which separates EQUAL, LESSEQUAL and
    // GREATEREQUAL from LESS and GREATER.
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    for (const AlphaCase& row : cases) {
        // The trace shows the comparison function as its numeric value.
        SCOPED_TRACE(row.func);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetRenderState(D3DRS_ALPHAFUNC, row.func);
        drawQuad(0, 0, 2, 8, 0x7F00FF00);
        drawQuad(2, 0, 2, 8, 0x8000FF00);
        drawQuad(4, 0, 2, 8, 0x8100FF00);
        // Pixels 0, 2 and 4 of row 0 each sample one column.
        EXPECT_EQ(targetPixel(0, 0) != 0, row.passBelow);
        EXPECT_EQ(targetPixel(2, 0) != 0, row.passEqual);
        EXPECT_EQ(targetPixel(4, 0) != 0, row.passAbove);
    }
}

// After the clear, writing only red and alpha takes 0xAA and 0xBB from the quad and keeps green
// 0x33 and blue 0x44 from the clear, giving 0xAABB3344. The mask is still set for the second
// Clear, which the next check shows does not apply it.
TEST_F(OutputMergerTest, ColourWriteEnableMasksChannels)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344, 1.0f, 0);
    device->SetRenderState(D3DRS_COLORWRITEENABLE,
                           D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
    drawQuad(0, 0, 8, 8, 0xAABBCCDD);
    EXPECT_EQ(targetPixel(1, 1), 0xAABB3344u);
    // Clear writes every channel whatever the mask.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x01020304, 1.0f, 0);
    EXPECT_EQ(targetPixel(1, 1), 0x01020304u);
}

// Stencil and depth need the depth surface, so these run on the back buffer.
class DepthStencilTest : public GlDeviceTest {};

// Each row takes two passes. The first uses STENCILFUNC ALWAYS and reference 7, applies the row's
// operation to a stencil cleared to row.clear, and draws black. The second keeps the stencil and
// draws green only where it EQUALs row.expected. In an 8-bit stencil, INVERT on 5 gives 250. INCR
// and DECR wrap at 255 and 0, where INCRSAT and DECRSAT stay put.
TEST_F(DepthStencilTest, StencilOperationsWriteTheExpectedValue)
{
    struct StencilCase {
        const char* name;
        DWORD clear;
        D3DSTENCILOP op;
        DWORD expected;
    };
    const StencilCase cases[] = {
        {"KEEP", 5, D3DSTENCILOP_KEEP, 5},         {"ZERO", 5, D3DSTENCILOP_ZERO, 0},
        {"REPLACE", 5, D3DSTENCILOP_REPLACE, 7},   {"INCRSAT", 5, D3DSTENCILOP_INCRSAT, 6},
        {"INCRSAT at 255", 255, D3DSTENCILOP_INCRSAT, 255},
        {"DECRSAT", 5, D3DSTENCILOP_DECRSAT, 4},   {"DECRSAT at 0", 0, D3DSTENCILOP_DECRSAT, 0},
        {"INVERT", 5, D3DSTENCILOP_INVERT, 250},   {"INCR wraps", 255, D3DSTENCILOP_INCR, 0},
        {"DECR wraps", 0, D3DSTENCILOP_DECR, 255},
    };
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    for (const StencilCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The colour is cleared to 0 along with the stencil, so a pixel that fails the second pass
        // stays black.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0, 1.0f, row.clear);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILPASS, row.op);
        device->SetRenderState(D3DRS_STENCILREF, 7);
        // Black RGB, so the first pass alone cannot produce the green the check looks for.
        drawQuad(0, 0, 8, 8, 0xFF000000);
        // Only pixels whose stencil equals the expected value turn green.
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRS_STENCILREF, row.expected);
        drawQuad(0, 0, 8, 8, 0xFF00FF00);
        // Only RGB is compared; the back buffer's alpha is left out of the check.
        EXPECT_EQ(pixel(4, 4) & 0xFFFFFF, 0x00FF00u);
    }
}

// The stencil is cleared to 0x15 each row, and the test compares (ref & mask) with (stencil &
// mask), reference on the left. LESS with ref 0x14 passes because 0x14 < 0x15. EQUAL with ref 0x05
// passes only under mask 0x0F, where 0x15 & 0x0F is 0x05.
TEST_F(DepthStencilTest, StencilFunctionUsesReferenceAndMask)
{
    struct FuncCase {
        D3DCMPFUNC func;
        DWORD ref, mask;
        bool passes;  // stencil holds 0x15
    };
    const FuncCase cases[] = {
        {D3DCMP_EQUAL, 0x15, 0xFF, true},  {D3DCMP_EQUAL, 0x05, 0xFF, false},
        {D3DCMP_EQUAL, 0x05, 0x0F, true},  {D3DCMP_LESS, 0x14, 0xFF, true},
        {D3DCMP_LESS, 0x15, 0xFF, false},  {D3DCMP_GREATER, 0x16, 0xFF, true},
        {D3DCMP_NEVER, 0x15, 0xFF, false}, {D3DCMP_NOTEQUAL, 0x15, 0xFF, false},
    };
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    for (const FuncCase& row : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0, 1.0f, 0x15);
        device->SetRenderState(D3DRS_STENCILFUNC, row.func);
        device->SetRenderState(D3DRS_STENCILREF, row.ref);
        device->SetRenderState(D3DRS_STENCILMASK, row.mask);
        // A white quad over a black clear, so any non-zero RGB at (4, 4) means the stencil test
        // passed.
        drawQuad(0, 0, 8, 8, 0xFFFFFFFF);
        EXPECT_EQ((pixel(4, 4) & 0xFFFFFF) != 0, row.passes) << row.func << " ref " << row.ref;
    }
}

TEST_F(DepthStencilTest, DepthTestAndWriteFollowTheirStates)
{
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    drawQuad(0, 0, 8, 8, 0xFFFF0000, 0.5f);
    drawQuad(0, 0, 8, 8, 0xFF00FF00, 0.7f);  // behind: rejected
    EXPECT_EQ(pixel(4, 4) & 0xFFFFFF, 0xFF0000u);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    drawQuad(0, 0, 8, 8, 0xFF0000FF, 0.2f);  // in front, but leaves depth at 0.5
    drawQuad(0, 0, 8, 8, 0xFF00FF00, 0.4f);
    EXPECT_EQ(pixel(4, 4) & 0xFFFFFF, 0x00FF00u);
}

// The vertices run top-left, top-right, bottom-left with y growing downwards, which is clockwise
// on screen; pixel (1, 1) lies inside the triangle. The target is cleared to 0 each time, so a
// non-zero RGB means the triangle was drawn.
TEST_F(DepthStencilTest, CullModeFollowsScreenWinding)
{
    // A triangle clockwise on screen: culled by CW, kept by CCW and NONE.
    const QuadVertex clockwise[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                     {7.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                     {-0.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    const std::pair<D3DCULL, bool> cases[] = {
        {D3DCULL_NONE, true}, {D3DCULL_CW, false}, {D3DCULL_CCW, true}};
    for (const auto& [mode, drawn] : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, mode);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(QuadVertex));
        EXPECT_EQ((pixel(1, 1) & 0xFFFFFF) != 0, drawn) << mode;
    }
}

class FogTest : public GlDeviceTest {};

// Table fog, LINEAR from 0 to 4, at depth 2 keeps (4 - 2) / 4 = 0.5 of the red quad and adds half
// the blue fog colour, about 0x800080. Vertex fog then takes its factor from the specular alpha,
// 0x40 (about 0.25): red becomes 0xFF * 0.25 = 0x40 and blue 0xFF * 0.75 = 0xBF.
TEST_F(FogTest, TableFogUsesTheVertexDepthAndVertexFogTheSpecularAlpha)
{
    // Float render states such as FOGSTART take the float's bit pattern as their DWORD; memcpy
    // copies the bits without a numeric conversion.
    const auto floatBits = [](float f) {
        DWORD bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    };
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGSTART, floatBits(0.0f));
    device->SetRenderState(D3DRS_FOGEND, floatBits(4.0f));
    // rhw 0.5 puts the quad at depth 2: half way into the fog.
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 0},
                                {7.5f, -0.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 0},
                                {-0.5f, 7.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 0},
                                {7.5f, 7.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 0}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
    EXPECT_TRUE(colourNear(pixel(4, 4) & 0xFFFFFF, 0x800080));

    struct SpecularVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    // Table fog must be set to NONE, because it takes precedence over vertex fog whenever both are
    // set.
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // This FVF adds a specular colour after the diffuse one, matching SpecularVertex's field
    // order.
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    const SpecularVertex fogged[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0x40000000},
                                      {7.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0x40000000},
                                      {-0.5f, 7.5f, 0.5f, 1, 0xFFFF0000, 0x40000000},
                                      {7.5f, 7.5f, 0.5f, 1, 0xFFFF0000, 0x40000000}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, fogged, sizeof(SpecularVertex));
    EXPECT_TRUE(colourNear(pixel(4, 4) & 0xFFFFFF, 0x4000BF));  // a quarter of the colour left
}

}  // namespace
}  // namespace d3d8test
