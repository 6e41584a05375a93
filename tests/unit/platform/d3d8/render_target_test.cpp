// Coverage, clears, viewports and render targets on the GL device.
#include <cstring>

#include "tests/unit/platform/d3d8/gl_device_fixture.h"

namespace d3d8test {
namespace {

// Helpers over GlDeviceTest's device that read the back buffer and check which pixels hold a
// colour; the tests index pixels as y * 64 + x, which matches a 64-pixel-wide back buffer.
class RenderTargetTest : public GlDeviceTest {
protected:
    // The back-buffer pixels, colour only, row 0 first.
    std::vector<DWORD> frame()
    {
        // GetBackBuffer hands out a counted reference, which is released as soon as the pixels
        // have been copied out.
        IDirect3DSurface8* back = nullptr;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        std::vector<DWORD> pixels = readSurface(back);
        back->Release();
        // The top byte is cleared so that only rgb is compared, and callers write expected colours
        // such as 0xFFFFFF without alpha.
        for (DWORD& p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }
    // Pixels of the frame equal to `colour` lie exactly inside [x0, x1) x [y0, y1).
    ::testing::AssertionResult coversExactly(DWORD colour, UINT x0, UINT y0, UINT x1, UINT y1)
    {
        // The frame is read once, then every pixel is checked; the check fails at the first pixel
        // whose colour match disagrees with its membership of the half-open rectangle, reporting
        // "missed" for an inside pixel of another colour and "covered" for an outside pixel of
        // this colour.
        const std::vector<DWORD> pixels = frame();
        for (UINT y = 0; y < params.BackBufferHeight; ++y)
            for (UINT x = 0; x < params.BackBufferWidth; ++x) {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                if ((pixels[y * params.BackBufferWidth + x] == colour) != inside)
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << (inside ? " missed" : " covered");
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(RenderTargetTest, ScreenSpaceQuadsCoverExactlyTheirPixels)
{
    struct Case {
        float x, y, w, h;
    };
    // A quad at (3, 5) of size 1 x 1 must light only pixel 3,5; {60, 0, 4, 64} runs to x1 = 64,
    // the right edge, so the right-hand column of pixels is tested too.
    const Case cases[] = {{0, 0, 64, 64}, {3, 5, 1, 1}, {10, 20, 7, 3}, {60, 0, 4, 64}};
    for (const Case& c : cases) {
        // Clearing to black before each quad keeps the previous case's white pixels from being
        // counted as covered.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(drawQuad(c.x, c.y, c.w, c.h, 0xFFFFFFFF), D3D_OK);
        EXPECT_TRUE(coversExactly(0xFFFFFF, UINT(c.x), UINT(c.y), UINT(c.x + c.w),
                                  UINT(c.y + c.h)));
    }
}

TEST_F(RenderTargetTest, ClearFillsRectanglesInsideTheViewport)
{
    // D3DRECT's right and bottom edges are exclusive: {2,3,6,5} fills x 2..5 and y 3..4, so (5,4)
    // is green and (5,5) is not; {10,10,12,20} stops at y 19, so (11,19) is green and (11,20) is
    // not.
    const D3DRECT rects[2] = {{2, 3, 6, 5}, {10, 10, 12, 20}};
    device->Clear(2, rects, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    const std::vector<DWORD> pixels = frame();
    EXPECT_EQ(pixels[3 * 64 + 2], 0x00FF00u);
    EXPECT_EQ(pixels[4 * 64 + 5], 0x00FF00u);
    EXPECT_EQ(pixels[5 * 64 + 5], 0u);
    EXPECT_EQ(pixels[19 * 64 + 11], 0x00FF00u);
    EXPECT_EQ(pixels[20 * 64 + 11], 0u);

    // With a viewport, a clear without rectangles fills the viewport only, and rectangles
    // are clipped to it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // The viewport starts at x 8, y 16 and is 20 x 10, which is why the blue clear is expected
    // over [8,28) x [16,26).
    const D3DVIEWPORT8 viewport{8, 16, 20, 10, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    EXPECT_TRUE(coversExactly(0x0000FF, 8, 16, 28, 26));
    // The rectangle spans rows 0..19 across the whole width; clipped to the viewport it leaves
    // [8,28) x [16,20), and the blue rows 20..25 are not red, so they count as outside.
    const D3DRECT wide{0, 0, 64, 20};
    device->Clear(1, &wide, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    EXPECT_TRUE(coversExactly(0xFF0000, 8, 16, 28, 20));
}

TEST_F(RenderTargetTest, ViewportClipsScreenSpaceDrawingWithoutMovingIt)
{
    // The viewport is [16,32) x [8,40); a full-screen quad may light only that region, and the 2 x
    // 2 quad at (20,10) must land at exactly those pixels, so the viewport origin clips
    // screen-space quads but does not shift them.
    const D3DVIEWPORT8 viewport{16, 8, 16, 32, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    drawQuad(0, 0, 64, 64, 0xFFFFFFFF);
    EXPECT_TRUE(coversExactly(0xFFFFFF, 16, 8, 32, 40));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    drawQuad(20, 10, 2, 2, 0xFFFFFFFF);
    EXPECT_TRUE(coversExactly(0xFFFFFF, 20, 10, 22, 12));
}

TEST_F(RenderTargetTest, BadViewportsAndClearsAreRefused)
{
    // In order: width 65 on a 64-wide target, x 60 + 8 past the right edge, zero width, MinZ
    // greater than MaxZ, and MinZ below 0.
    const D3DVIEWPORT8 bad[] = {{0, 0, 65, 64, 0, 1}, {60, 0, 8, 8, 0, 1}, {0, 0, 0, 8, 0, 1},
                                {0, 0, 8, 8, 0.5f, 0.2f}, {0, 0, 8, 8, -0.1f, 1}};
    for (const D3DVIEWPORT8& v : bad)
        EXPECT_EQ(device->SetViewport(&v), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetViewport(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    IDirect3DSurface8* back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    // Setting the target with no depth surface leaves nothing for D3DCLEAR_ZBUFFER, which is why
    // the Z clear below is expected to be refused.
    device->SetRenderTarget(back, nullptr);
    back->Release();
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(RenderTargetTest, RenderedTexturesSampleTheRightWayUp)
{
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface8* level = nullptr;
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* depth = nullptr;
    target->GetSurfaceLevel(0, &level);
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->GetDepthStencilSurface(&depth);
    // Switching to the 16 x 16 level resets the viewport to the new target's size, which the width
    // check below relies on.
    ASSERT_EQ(device->SetRenderTarget(level, nullptr), D3D_OK);
    D3DVIEWPORT8 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 16u);  // the viewport follows the new target
    // The red quad fills rows 0..3 and the green quad fills rows 4..15 of the level.
    drawQuad(0, 0, 16, 4, 0xFFFF0000);  // top rows red
    drawQuad(0, 4, 16, 12, 0xFF00FF00);
    // Row 0 of the locked level is the top row.
    const std::vector<DWORD> rows = readSurface(level);
    EXPECT_EQ(rows[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(rows[15 * 16] & 0xFFFFFF, 0x00FF00u);

    // The saved depth surface goes back with the back buffer before the texture is sampled.
    ASSERT_EQ(device->SetRenderTarget(back, depth), D3D_OK);
    device->SetTexture(0, target);
    // SELECTARG1 with TEXTURE outputs the texel alone, so drawQuad's white vertex colour does not
    // tint the result.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    drawQuad(0, 0, 64, 64, 0xFFFFFFFF);
    // The test expects y 2, near the top of the 64-pixel screen, to sample the red top rows and y
    // 60 to sample green, i.e. a rendered texture is not flipped vertically when it is sampled.
    EXPECT_EQ(pixel(32, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixel(32, 60) & 0xFFFFFF, 0x00FF00u);
    // The texture is unbound before its reference is dropped, and each Get call's counted
    // reference is released.
    device->SetTexture(0, nullptr);
    level->Release();
    back->Release();
    depth->Release();
    target->Release();
}

TEST_F(RenderTargetTest, FileTexturesSampleTheSameWayAsRenderedOnes)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    // Rows are written through Pitch, not a fixed stride, because a locked row may be wider than
    // its 4 bytes of texels.
    texture->LockRect(0, &locked, nullptr, 0);
    const DWORD rows[2] = {0xFFFF0000, 0xFF0000FF};  // row 0 red, row 1 blue
    std::memcpy(locked.pBits, &rows[0], 4);
    std::memcpy(static_cast<BYTE*>(locked.pBits) + locked.Pitch, &rows[1], 4);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    drawQuad(0, 0, 64, 64, 0xFFFFFFFF);
    // The row written first must appear at the top (y 5) and the second at the bottom (y 60),
    // matching the orientation of the rendered texture above.
    EXPECT_EQ(pixel(10, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixel(10, 60) & 0xFFFFFF, 0x0000FFu);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RenderTargetTest, CubeFacesAreRenderTargets)
{
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                        D3DPOOL_DEFAULT, &cube),
              D3D_OK);
    IDirect3DSurface8* face = nullptr;
    // Only the -Y face becomes the target, so clearing it must not reach the other faces.
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &face), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(face, nullptr), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    EXPECT_EQ(readSurface(face)[0] & 0xFFFFFF, 0x123456u);
    IDirect3DSurface8* other = nullptr;
    cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, &other);
    // The test expects the +X face, never rendered to, to read back as zero.
    EXPECT_EQ(readSurface(other)[0] & 0xFFFFFF, 0u);
    IDirect3DSurface8* back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->SetRenderTarget(back, nullptr);
    back->Release();
    other->Release();
    face->Release();
    cube->Release();
}

TEST_F(RenderTargetTest, RenderTargetsMustBeCompatible)
{
    IDirect3DTexture8* plain = solidTexture(0xFFFFFFFF);
    IDirect3DSurface8* notTarget = nullptr;
    // A level of a plain texture was not created as a render target and is refused.
    plain->GetSurfaceLevel(0, &notTarget);
    EXPECT_EQ(device->SetRenderTarget(notTarget, nullptr), D3DERR_INVALIDCALL);
    IDirect3DSurface8* big = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(128, 128, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &big),
              D3D_OK);
    IDirect3DSurface8* depth = nullptr;
    // A 64 x 64 depth surface cannot serve a 128 x 128 target, yet the same target is accepted
    // with no depth at all.
    device->GetDepthStencilSurface(&depth);  // 64x64: smaller than the target
    EXPECT_EQ(device->SetRenderTarget(big, depth), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(big, nullptr), D3D_OK);
    IDirect3DSurface8* current = nullptr;
    // GetRenderTarget returns a counted reference to the surface just set, which the test releases
    // after comparing it.
    device->GetRenderTarget(&current);
    EXPECT_EQ(current, big);
    current->Release();
    IDirect3DSurface8* back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->SetRenderTarget(back, depth);
    back->Release();
    depth->Release();
    big->Release();
    notTarget->Release();
    plain->Release();
}

TEST_F(RenderTargetTest, CopyRectsMovesPixelsBetweenSurfaces)
{
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(device->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &image), D3D_OK);
    D3DLOCKED_RECT locked{};
    image->LockRect(&locked, nullptr, 0);
    // Each texel's low bits hold its index, so the test expects the texel at column x, row y to
    // read as y * 4 + x.
    for (int i = 0; i < 16; ++i)
        static_cast<DWORD*>(locked.pBits)[i] = 0xFF000000u | DWORD(i);
    image->UnlockRect();
    IDirect3DSurface8* back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    // The source is the 2 x 2 block at (1,1)..(2,2), holding 5, 6, 9 and 10; placed at (10,20),
    // (10,20) reads 5 and (11,21) reads 10.
    const RECT source{1, 1, 3, 3};
    const POINT at{10, 20};
    ASSERT_EQ(device->CopyRects(image, &source, 1, back, &at), D3D_OK);
    EXPECT_EQ(pixel(10, 20) & 0xFFFFFF, 5u);
    EXPECT_EQ(pixel(11, 21) & 0xFFFFFF, 10u);
    // {2,2,5,5} runs past the 4 x 4 image, so the whole copy is refused.
    const RECT outside{2, 2, 5, 5};
    EXPECT_EQ(device->CopyRects(image, &outside, 1, back, &at), D3DERR_INVALIDCALL);
    back->Release();
    image->Release();
}

TEST_F(RenderTargetTest, IndexedDrawsReadOnlyTheDeclaredVertices)
{
    // Corners at -0.5 and 7.5 put the quad's edges on pixel boundaries, so exactly pixels 0..7 in
    // each direction are lit.
    const QuadVertex vertices[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                    {7.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                    {-0.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                    {7.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16,
                                             vertices, sizeof(QuadVertex)),
              D3D_OK);
    EXPECT_TRUE(coversExactly(0xFFFFFF, 0, 0, 8, 8));
    // With MinIndex 0 and NumVertices 4, index 4 falls outside the declared range and the draw is
    // refused.
    const WORD outOfRange[3] = {0, 1, 4};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, outOfRange,
                                             D3DFMT_INDEX16, vertices, sizeof(QuadVertex)),
              D3DERR_INVALIDCALL);
    // Null vertex data and a stride of 8, smaller than QuadVertex, are each expected to be
    // refused.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, sizeof(QuadVertex)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 8), D3DERR_INVALIDCALL);
}

TEST_F(RenderTargetTest, DrawsWithAShaderHandleAreRefused)
{
    const float vertex[9] = {};
    // The array holds nine floats, one triangle at a 12-byte stride, so only the handle can cause
    // the refusal.
    device->SetVertexShader(1);  // bit 0 set: a handle, and no shader was created
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertex, 12), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8test
