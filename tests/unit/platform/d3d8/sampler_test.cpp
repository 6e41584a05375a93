// Address modes, filters and shading of the GL device.
#include <cstring>

#include "tests/unit/platform/d3d8/gl_device_fixture.h"

namespace d3d8test {
namespace {

// SetUp binds a two-texel texture to stage 0 and passes the texture colour straight through, so
// each pixel shows the sampled texel. TearDown unbinds the texture, then releases it.
class SamplerTest : public GlDeviceTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, so the device exists before any resource is made.
        GlDeviceTest::SetUp();
        // Two texels: red on the left, blue on the right.
        ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        // The two texels are ARGB values; a 2 by 1 level is a single 8-byte row, so one copy fills
        // it.
        const DWORD texels[2] = {0xFFFF0000, 0xFF0000FF};
        std::memcpy(locked.pBits, texels, sizeof texels);
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }
    void TearDown() override
    {
        device->SetTexture(0, nullptr);
        texture->Release();
        GlDeviceTest::TearDown();
    }

    // A 64-pixel-wide quad whose u runs from 0 to `uMax`.
    void drawSpan(float uMax)
    {
        // x runs from -0.5 to 63.5, covering columns 0 to 63. v does not matter because the
        // texture is one texel high.
        const QuadVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                    {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, uMax, 0},
                                    {-0.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                    {63.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, uMax, 1}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)), D3D_OK);
    }

    IDirect3DTexture8* texture = nullptr;
};

TEST_F(SamplerTest, AddressModesDecideWhatLiesBeyondTheEdge)
{
    // u = 0..2 over 64 pixels: each texel spans 16 pixels; columns 4, 20, 36, 52 sample the
    // first, second, third and fourth texel-wide stretch.
    struct Case {
        // third and fourth are the RGB values expected at columns 36 and 52, where u lies between
        // 1 and 2.
        D3DTEXTUREADDRESS mode;
        DWORD third, fourth;
    };
    // Wrap repeats red then blue. Mirror reverses the texels to blue then red. Clamp holds the
    // edge texel, blue. Border gives the border colour.
    const Case cases[] = {{D3DTADDRESS_WRAP, 0xFF0000, 0x0000FF},
                          {D3DTADDRESS_MIRROR, 0x0000FF, 0xFF0000},
                          {D3DTADDRESS_CLAMP, 0x0000FF, 0x0000FF},
                          {D3DTADDRESS_BORDER, 0x00FF00, 0x00FF00}};
    // Green differs from both texels, so border results cannot be confused with a sampled texel.
    device->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF00FF00);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
        drawSpan(2.0f);
        // Columns 4 and 20 lie at u below 1, so every mode gives the same result there.
        EXPECT_EQ(pixel(4, 4) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(pixel(20, 4) & 0xFFFFFF, 0x0000FFu);
        EXPECT_EQ(pixel(36, 4) & 0xFFFFFF, c.third);
        EXPECT_EQ(pixel(52, 4) & 0xFFFFFF, c.fourth);
    }
}

TEST_F(SamplerTest, LinearFilteringBlendsNeighbouringTexels)
{
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    // With u running 0 to 1, each texel spans 32 pixels. The centre of column 31 is at u = 31.5 /
    // 64, about 0.492, just left of the texel boundary at 0.5, so point sampling gives red.
    drawSpan(1.0f);
    EXPECT_EQ(pixel(31, 4) & 0xFFFFFF, 0xFF0000u);  // point: the nearest texel
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    drawSpan(1.0f);
    // The texel centres are at u 0.25 and 0.75. At u 0.492, blue weighs about (0.492 - 0.25) / 0.5
    // = 0.484, giving about 123 (0x7B), and red weighs about 0.516, giving about 132 (0x84).
    EXPECT_TRUE(colourNear(pixel(31, 4) & 0xFFFFFF, 0x84007B, 8));  // the two texels mixed
    // Anisotropic magnification is expected to give the same blend as linear for this flat span.
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
    device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 4);
    drawSpan(1.0f);
    EXPECT_TRUE(colourNear(pixel(31, 4) & 0xFFFFFF, 0x84007B, 8));
}

TEST_F(SamplerTest, FlatShadingTakesTheFirstVertexColour)
{
    device->SetTexture(0, nullptr);
    // With no texture bound, stage 0 outputs the vertex colour.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    const QuadVertex triangle[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0},
                                    {63.5f, -0.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                                    {-0.5f, 63.5f, 0.5f, 1, 0xFF0000FF, 0, 0}};
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(QuadVertex));
    // Pixel (30, 2) lies near the top edge, between the red and green vertices. Flat shading gives
    // red; Gouraud shading blends in green, so the pixel differs from red.
    EXPECT_EQ(pixel(30, 2) & 0xFFFFFF, 0xFF0000u);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(QuadVertex));
    EXPECT_NE(pixel(30, 2) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(SamplerTest, WireframeDrawsOnlyTheEdges)
{
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    drawQuad(8, 8, 32, 32, 0xFFFFFFFF);
    // The point lies inside the quad yet away from its outline, so wireframe leaves it at the
    // cleared black.
    EXPECT_EQ(pixel(20, 30) & 0xFFFFFF, 0u);  // inside, off the diagonal
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    drawQuad(8, 8, 32, 32, 0xFFFFFFFF);
    EXPECT_EQ(pixel(20, 30) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace d3d8test
