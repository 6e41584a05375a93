// Points on the GL device: their size in pixels from POINTSIZE, the vertex's own size and point
// scaling within the size clamps, and point sprites spreading every stage's texture across the
// sprite. Expected sizes are worked out from Direct3D 8's point-size equation in each case.
#include <cstring>
#include <utility>
#include <vector>

#include "tests/unit/platform/d3d8/gl_device_fixture.h"
#include "tests/unit/platform/d3d8/pixel_shader_tokens.h"

namespace d3d8test {
namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;

DWORD bits(float value)
{
    DWORD b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

class PointTest : public GlDeviceTest {
protected:
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Camera space is clip space but for z: a point at depth 2 lands at clip depth 0.5.
        D3DMATRIX projection{};
        projection._11 = projection._22 = projection._44 = 1.0f;
        projection._33 = 0.25f;
        device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // Lit pixels of the back buffer along row 32 and along column 32.
    std::pair<UINT, UINT> litSpans()
    {
        IDirect3DSurface8* back = nullptr;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        const std::vector<DWORD> pixels = readSurface(back);
        back->Release();
        UINT across = 0, down = 0;
        for (UINT i = 0; i < 64; ++i) {
            across += (pixels[32 * 64 + i] & 0xFFFFFF) != 0;
            down += (pixels[i * 64 + 32] & 0xFFFFFF) != 0;
        }
        return {across, down};
    }
};

// A white point at camera-space distance 2 on a 64-pixel-high viewport: with scaling its size
// is 64 x size x sqrt(1 / (A + 2B + 4C)).
TEST_F(PointTest, SizeFollowsTheSizeStatesTheVertexAndScaling)
{
    D3DCAPS8 caps{};
    device->GetDeviceCaps(&caps);
    ASSERT_GE(caps.MaxPointSize, 20.0f);
    EXPECT_TRUE(caps.FVFCaps & D3DFVFCAPS_PSIZE);
    struct SizedVertex {
        float x, y, z, size;
        D3DCOLOR diffuse;
    };
    struct PlainVertex {
        float x, y, z;
        D3DCOLOR diffuse;
    };
    struct Case {
        const char* name;
        float vertexSize;  // 0: the vertex carries none
        float size;
        BOOL scale;
        float a, b, c, min, max;
        UINT pixels;
    } const cases[] = {
        {"POINTSIZE", 0, 6, FALSE, 1, 0, 0, 0, 64, 6},
        {"the vertex's size", 9, 6, FALSE, 1, 0, 0, 0, 64, 9},
        {"scaled by C", 0, 0.25f, TRUE, 0, 0, 1, 0, 64, 8},
        {"scaled by A and B", 0, 0.375f, TRUE, 2, 1, 0, 0, 64, 12},
        {"the vertex's size scaled", 0.5f, 6, TRUE, 0, 0, 1, 0, 64, 16},
        {"raised to POINTSIZE_MIN", 0, 0.25f, TRUE, 0, 0, 1, 14, 64, 14},
        {"lowered to POINTSIZE_MAX", 0, 20, FALSE, 1, 0, 0, 0, 10, 10},
        {"unbounded scale takes the maximum", 0, 1, TRUE, 0, 0, 0, 0, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetRenderState(D3DRS_POINTSIZE, bits(c.size));
        device->SetRenderState(D3DRS_POINTSCALEENABLE, c.scale);
        device->SetRenderState(D3DRS_POINTSCALE_A, bits(c.a));
        device->SetRenderState(D3DRS_POINTSCALE_B, bits(c.b));
        device->SetRenderState(D3DRS_POINTSCALE_C, bits(c.c));
        device->SetRenderState(D3DRS_POINTSIZE_MIN, bits(c.min));
        device->SetRenderState(D3DRS_POINTSIZE_MAX, bits(c.max));
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        if (c.vertexSize > 0) {
            const SizedVertex v{0.0f, 0.0f, 2.0f, c.vertexSize, 0xFFFFFFFF};
            device->SetVertexShader(D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
        } else {
            const PlainVertex v{0.0f, 0.0f, 2.0f, 0xFFFFFFFF};
            device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
        }
        EXPECT_EQ(litSpans(), std::make_pair(c.pixels, c.pixels));
    }
}

// Pre-transformed points have no camera-space distance: POINTSIZE is their size in pixels.
TEST_F(PointTest, PreTransformedPointsAreNotScaled)
{
    device->SetRenderState(D3DRS_POINTSIZE, bits(5.0f));
    device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALE_A, bits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, bits(1.0f));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    const QuadVertex v{32.0f, 32.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f};
    device->SetVertexShader(kQuadFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
    EXPECT_EQ(litSpans(), std::make_pair(5u, 5u));
}

// An 8-pixel point centred on pixel 32 covers pixels 28-35. The texture is 2 x 2: red, green on
// the top row, blue, white below, point sampled; the vertex's own coordinates name the white
// texel.
class PointSpriteTest : public PointTest {
protected:
    void SetUp() override
    {
        PointTest::SetUp();
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        const DWORD texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels[y], 8);
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetRenderState(D3DRS_POINTSIZE, bits(8.0f));
    }
    void TearDown() override
    {
        device->SetTexture(0, nullptr);
        texture->Release();
        PointTest::TearDown();
    }

    // Top-left, top-right, bottom-left and bottom-right of the point.
    void expectCorners(const DWORD (&expected)[4])
    {
        const UINT at[4][2] = {{29, 29}, {34, 29}, {29, 34}, {34, 34}};
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(colourNear(pixel(at[i][0], at[i][1]), expected[i])) << "corner " << i;
    }

    IDirect3DTexture8* texture = nullptr;
};

TEST_F(PointSpriteTest, SpritesRunTheTextureFromTopLeftToBottomRight)
{
    const DWORD spread[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const DWORD white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    struct TexturedPoint {
        float x, y, z;
        float u, v;
    };
    const TexturedPoint transformed{0.0f, 0.0f, 2.0f, 0.75f, 0.75f};
    const QuadVertex screen{32.0f, 32.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0.75f, 0.75f};
    DWORD shader = 0;
    using namespace pstok;
    const Tokens texturing = ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::Mov, {rD(0), t(0)})});
    ASSERT_EQ(device->CreatePixelShader(texturing.data(), &shader), D3D_OK);
    struct Case {
        const char* name;
        BOOL sprites;
        bool preTransformed;
        DWORD pixelShader;
        const DWORD (&expected)[4];
    } const cases[] = {
        {"no sprites: the vertex's texel", FALSE, true, 0, white},
        {"pre-transformed", TRUE, true, 0, spread},
        {"transformed", TRUE, false, 0, spread},
        {"pixel shader", TRUE, true, shader, spread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetRenderState(D3DRS_POINTSPRITEENABLE, c.sprites);
        device->SetPixelShader(c.pixelShader);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        if (c.preTransformed) {
            device->SetVertexShader(kQuadFvf);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &screen, sizeof screen), D3D_OK);
        } else {
            device->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &transformed, sizeof transformed),
                      D3D_OK);
        }
        expectCorners(c.expected);
    }
    device->SetPixelShader(0);
    device->DeletePixelShader(shader);
}

// POINTSPRITEENABLE shapes only points: triangles drawn under it keep their own coordinates.
TEST_F(PointSpriteTest, TrianglesKeepTheirCoordinatesWhileSpritesAreOn)
{
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetVertexShader(kQuadFvf);
    const QuadVertex point{32.0f, 32.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0.75f, 0.75f};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
    QuadVertex quad[4];
    const float corners[4][2] = {{-0.5f, -0.5f}, {63.5f, -0.5f}, {-0.5f, 63.5f}, {63.5f, 63.5f}};
    for (int i = 0; i < 4; ++i)
        quad[i] = QuadVertex{corners[i][0], corners[i][1], 0.5f, 1.0f, 0xFFFFFFFF, 0.75f, 0.75f};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    const DWORD white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    expectCorners(white);
}

}  // namespace
}  // namespace d3d8test
