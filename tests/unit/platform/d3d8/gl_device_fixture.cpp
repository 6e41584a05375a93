/*
 * Opens a real Direct3D 8 device for each pixel test, which every helper then draws through or
 * reads from. open closes any earlier device and creates a window sized to the back buffer. It
 * then creates the device with an X8R8G8B8 back buffer and D24S8 depth-stencil, and sets state so
 * pre-transformed quads draw their vertex colour. close releases everything, and colourNear
 * compares the packed colours that the readback helpers return.
 */
#include "tests/unit/platform/d3d8/gl_device_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/window.h"

namespace d3d8test {
namespace {

LRESULT testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

const char* windowClass()
{
    // A static initialiser registers the class once per process; if registration fails, the name
    // is null and the window assertion in open stops the test.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = testWindowProc;
        wc.lpszClassName = "LumenforgeD3D8Test";
        return RegisterClassA(&wc) != 0;
    }();
    return registered ? "LumenforgeD3D8Test" : nullptr;
}

}  // namespace

void GlDeviceTest::open(const DeviceSetup& setup)
{
    // Closing first lets a test reopen with other settings without leaking the earlier device or
    // window.
    close();
    window = CreateWindowExA(0, windowClass(), "d3d8 test", WS_OVERLAPPEDWINDOW, 0, 0,
                             int(setup.width), int(setup.height), nullptr, nullptr, nullptr,
                             nullptr);
    // ASSERT returns from open on failure and leaves later members null, which close handles.
    ASSERT_NE(window, nullptr);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    params = D3DPRESENT_PARAMETERS{};
    params.BackBufferWidth = setup.width;
    params.BackBufferHeight = setup.height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.MultiSampleType = setup.multiSample;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = setup.windowed;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &params, &device),
              D3D_OK);
    // Stage 0 selects the diffuse colour and alpha, so an untextured quad shows exactly its vertex
    // colour, with culling and depth test off.
    device->SetVertexShader(kQuadFvf);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

void GlDeviceTest::close()
{
    // The device goes before the interface that made it, and the window goes last; nulling lets
    // close run again.
    if (device)
        device->Release();
    if (d3d)
        d3d->Release();
    if (window)
        DestroyWindow(window);
    device = nullptr;
    d3d = nullptr;
    window = nullptr;
}

HRESULT GlDeviceTest::drawQuad(float x, float y, float w, float h, D3DCOLOR colour, float z)
{
    // Pixel centres lie on integer coordinates, so x = 2, w = 3 spans 1.5 to 4.5 and covers pixels
    // 2, 3 and 4.
    const float l = x - 0.5f, t = y - 0.5f, r = x + w - 0.5f, b = y + h - 0.5f;
    const QuadVertex quad[4] = {{l, t, z, 1.0f, colour, 0.0f, 0.0f},
                                {r, t, z, 1.0f, colour, 1.0f, 0.0f},
                                {l, b, z, 1.0f, colour, 0.0f, 1.0f},
                                {r, b, z, 1.0f, colour, 1.0f, 1.0f}};
    return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
}

IDirect3DTexture8* GlDeviceTest::solidTexture(D3DCOLOR colour, UINT size)
{
    IDirect3DTexture8* texture = nullptr;
    // EXPECT, since ASSERT returns only from void functions; the caller releases the returned
    // texture.
    EXPECT_EQ(device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    if (!texture)
        return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &colour, 4);
    texture->UnlockRect(0);
    return texture;
}

std::vector<DWORD> GlDeviceTest::readSurface(IDirect3DSurface8* surface)
{
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    std::vector<DWORD> pixels(std::size_t(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked{};
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return {};
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&pixels[std::size_t(y) * desc.Width],
                    static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
    surface->UnlockRect();
    return pixels;
}

DWORD GlDeviceTest::pixel(UINT x, UINT y)
{
    IDirect3DSurface8* back = nullptr;
    // Each call locks and copies the whole back buffer to read one pixel, then drops the reference
    // GetBackBuffer added.
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    const std::vector<DWORD> pixels = readSurface(back);
    back->Release();
    return pixels.empty() ? 0xDEADBEEF : pixels[std::size_t(y) * params.BackBufferWidth + x];
}

::testing::AssertionResult colourNear(DWORD actual, DWORD expected, int tolerance)
{
    // All four bytes, alpha included, must be within tolerance: with a tolerance of 2, 0xFF808082
    // against 0xFF808080 passes.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%08X, expected 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace d3d8test
