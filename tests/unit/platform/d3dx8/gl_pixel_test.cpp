// D3DX work checked on the GL device through read-back pixels.
#include "image_fixtures.h"
#include "platform/d3dx8/font.h"
#include "platform/d3dx8/texture.h"
#include "tests/unit/platform/d3d8/gl_device_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using d3d8test::colourNear;

// Each test opens the GL-backed device with a 256x64 back buffer. The helpers read it back as one
// DWORD per pixel, row after row, with red in bits 16 to 23.
class D3dxPixelTest : public d3d8test::GlDeviceTest {
protected:
    void SetUp() override { open({256, 64}); }

    std::vector<DWORD> backBufferPixels()
    {
        IDirect3DSurface8* back = nullptr;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        auto pixels = readSurface(back);
        back->Release();
        return pixels;
    }

    // Uses the same LOGFONT as the font tests' Scroll font; the caller owns the returned reference
    // and must release it.
    ID3DXFont* scrollFont()
    {
        LOGFONT logFont{};
        logFont.lfHeight = 40;
        logFont.lfWeight = 400;
        logFont.lfCharSet = EASTEUROPE_CHARSET;
        std::strcpy(logFont.lfFaceName, "Verdana");
        ID3DXFont* font = nullptr;
        EXPECT_EQ(D3DXCreateFontIndirect(device, &logFont, &font), D3D_OK);
        return font;
    }

    // Pixels of the back buffer whose red channel is above 200.
    int litPixels()
    {
        int lit = 0;
        for (DWORD p : backBufferPixels())
            lit += (p >> 16 & 0xFF) > 200;
        return lit;
    }
};

TEST_F(D3dxPixelTest, DrawnTextAppearsInItsColourInsideItsBox)
{
    ID3DXFont* font = scrollFont();
    ASSERT_TRUE(font);

    RECT measured{0, 0, 0, 0};
    // The text is measured first so its expected box is known: centred across at (256 - width) / 2
    // and down at (64 - 40) / 2 = 12.
    font->DrawTextA("XO", -1, &measured, DT_CALCRECT | DT_SINGLELINE, 0);
    const int left = (256 - measured.right) / 2, top = (64 - 40) / 2;

    device->BeginScene();
    RECT box{0, 0, 256, 64};
    font->DrawTextA("XO", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0xFFFF0000);
    device->EndScene();

    const auto pixels = backBufferPixels();
    ASSERT_EQ(pixels.size(), 256u * 64u);
    int lit = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            const DWORD p = pixels[std::size_t(y) * 256 + x];
            const bool inside = x >= left && x < left + measured.right && y >= top && y < top + 40;
            if (!inside) {
                // Outside the text's cell the RGB channels must stay black; alpha is masked off.
                EXPECT_EQ(p & 0xFFFFFF, 0u) << "outside the text at " << x << "," << y;
                continue;
            }
            // Inside the cell, antialiased edges may show any level of red, but since the colour
            // is pure red, green and blue must stay zero.
            EXPECT_EQ(p & 0xFFFF, 0u) << "red text has no green or blue at " << x << "," << y;
            if ((p >> 16 & 0xFF) > 200)
                ++lit;
        }
    }
    EXPECT_GT(lit, 100) << "the strokes of two 40-pixel letters cover well over a hundred pixels";
    font->Release();
}

TEST_F(D3dxPixelTest, FontKeepsDrawingAfterTheDeviceIsReset)
{
    ID3DXFont* font = scrollFont();
    ASSERT_TRUE(font);
    RECT box{0, 0, 256, 64};
    device->BeginScene();
    font->DrawTextA("Reset", -1, &box, DT_SINGLELINE, 0xFFFF0000);
    device->EndScene();
    // The lit count before the reset becomes the reference, and the same text must light exactly
    // as many pixels afterwards.
    const int before = litPixels();
    ASSERT_GT(before, 100);

    // Reset refuses while default-pool resources live; the font holds none.
    font->OnLostDevice();
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    font->OnResetDevice();
    // Z testing is turned off and the target cleared to black before the second draw, so only the
    // text can light pixels.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    font->DrawTextA("Reset", -1, &box, DT_SINGLELINE, 0xFFFF0000);
    device->EndScene();
    EXPECT_EQ(litPixels(), before);
    font->Release();
}

TEST_F(D3dxPixelTest, TextureFromFileSamplesItsTexels)
{
    lf::d3dx::Image source(2, 2);
    // Texels in row order: red and green on the top row, blue and white on the bottom row.
    source.argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const auto png = lf::d3dx::test::writeStbFile(lf::d3dx::test::StbFile::Png, source, 4);
    IDirect3DTexture8* texture = nullptr;
    // D3DX_DEFAULT width and height take the image's 2x2 size, with one level in A8R8G8B8 and the
    // managed pool.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, png.data(), UINT(png.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1,
                                                  0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &texture),
              D3D_OK);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Point filtering turns each texel into a solid 32x32 block on the 64x64 quad, so each block's
    // centre samples exactly one texel.
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->BeginScene();
    drawQuad(0, 0, 64, 64, 0xFFFFFFFF);
    device->EndScene();
    device->SetTexture(0, nullptr);
    texture->Release();

    EXPECT_TRUE(colourNear(pixel(16, 16), 0xFFFF0000));
    EXPECT_TRUE(colourNear(pixel(48, 16), 0xFF00FF00));
    EXPECT_TRUE(colourNear(pixel(16, 48), 0xFF0000FF));
    EXPECT_TRUE(colourNear(pixel(48, 48), 0xFFFFFFFF));
}

TEST_F(D3dxPixelTest, RequirementsGiveTexturesTheDeviceCanCreate)
{
    // The Scroll effect's pages: 512 x 512 A4R4G4B4 render targets, as near as the device allows.
    const struct {
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    } cases[] = {
        {D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT},
        {D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT},
        {0, D3DFMT_L8, D3DPOOL_MANAGED},
        {0, D3DFMT_DXT1, D3DPOOL_MANAGED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        // Each request starts at 512x512 with one level. D3DXCheckTextureRequirements may adjust
        // the size, level count and format, and CreateTexture must then accept whatever it
        // returned.
        UINT width = 512, height = 512, levels = 1;
        D3DFORMAT format = c.format;
        ASSERT_EQ(D3DXCheckTextureRequirements(device, &width, &height, &levels, c.usage, &format, c.pool), D3D_OK);
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, levels, c.usage, format, c.pool, &texture), D3D_OK);
        if (texture)
            texture->Release();
    }
}

TEST_F(D3dxPixelTest, FilterTextureFillsTheLevelsOfADeviceTexture)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) {
            // (x + y) % 2 alternates black and white, so every 2x2 block averages to mid-grey.
            const DWORD texel = (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000; // a checkerboard
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
        }
    texture->UnlockRect(0);

    // Each lower level is filtered from the one above: 4x4 down to 2x2, then 1x1, all grey. A
    // tolerance of 1 allows 0x7F or 0x80 from rounding.
    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
    for (UINT level : {1u, 2u}) {
        IDirect3DSurface8* surface = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
        for (DWORD p : readSurface(surface))
            EXPECT_TRUE(colourNear(p, 0xFF808080, 1)) << "level " << level;
        surface->Release();
    }
    texture->Release();
}

} // namespace
