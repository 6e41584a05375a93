// Device loss, Reset's rule on D3DPOOL_DEFAULT resources, frame capture, the frame limit,
// frame statistics and multisampled back buffers.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/message.h"
#include "platform/win32/sdl_bridge.h"
#include "tests/unit/platform/d3d8/gl_device_fixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace d3d8test {
namespace {

// Sets an environment variable for one test and restores its absence afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { unsetenv(name_); }

private:
    const char* name_;
};

std::filesystem::path scratchDirectory(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lf_d3d8_" + std::string(name) + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

// 0x00RRGGBB of a pixel of a PNG file; 0xFFFFFFFF when it cannot be read.
DWORD pngPixel(const std::filesystem::path& file, int x, int y, int* width = nullptr)
{
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
    if (!data || x >= w || y >= h) {
        stbi_image_free(data);
        return 0xFFFFFFFF;
    }
    const unsigned char* p = data + (std::size_t(y) * w + x) * 3;
    const DWORD rgb = (DWORD(p[0]) << 16) | (DWORD(p[1]) << 8) | p[2];
    if (width)
        *width = w;
    stbi_image_free(data);
    return rgb;
}

class DeviceLifeTest : public GlDeviceTest {
protected:
    void SetUp() override {}  // each test opens its device after setting the environment

    // A frame of the show: what was drawn since the last present, inside a scene.
    HRESULT presentScene()
    {
        device->BeginScene();
        device->EndScene();
        return device->Present(nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(DeviceLifeTest, FaultHookLosesTheDeviceEveryNFrames)
{
    ScopedEnv lose("LUMENFORGE_LOSE_DEVICE_EVERY", "2");
    open(DeviceSetup{});
    EXPECT_EQ(presentScene(), D3D_OK);
    // A present without a scene only flips cleared buffers: it is no frame of the count.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(presentScene(), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(presentScene(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Drawing and clearing on a lost device are accepted and dropped.
    EXPECT_EQ(drawQuad(0, 0, 4, 4, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(presentScene(), D3D_OK);
}

TEST_F(DeviceLifeTest, ResetFailsWhileDefaultPoolResourcesLive)
{
    open(DeviceSetup{});
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DTexture8* managed = solidTexture(0xFF336699);
    device->SetTexture(0, target);  // the device's own binding does not count
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);

    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    target->Release();
    IDirect3DSurface8* back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);  // the back buffer is still held
    back->Release();
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    // Reset restores the default state; managed textures keep their contents.
    DWORD factor = 0;
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
    EXPECT_EQ(factor, 0xFFFFFFFFu);
    IDirect3DBaseTexture8* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<DWORD*>(locked.pBits), 0xFF336699u);
    managed->UnlockRect(0);
    managed->Release();
}

TEST_F(DeviceLifeTest, MinimisingAFullScreenWindowLosesTheDevice)
{
    open(DeviceSetup{});
    win32::notifyMinimizeListeners(window, true);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);  // for as long as it stays so
    EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST);
    win32::notifyMinimizeListeners(window, false);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&params), D3D_OK);

    DeviceSetup windowed;
    windowed.windowed = TRUE;
    open(windowed);
    win32::notifyMinimizeListeners(window, true);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(DeviceLifeTest, CaptureSavesEachFrameAndTheFrameLimitClosesTheWindow)
{
    const auto dir = scratchDirectory("capture");
    ScopedEnv capture("LUMENFORGE_CAPTURE", dir.string());
    ScopedEnv frames("LUMENFORGE_MAX_FRAMES", "2");
    DeviceSetup setup;
    setup.width = 32;
    setup.height = 16;
    open(setup);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    drawQuad(0, 0, 4, 2, 0xFFFF0000);  // top-left corner red
    ASSERT_EQ(presentScene(), D3D_OK);
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    // Blanking the buffers between frames is shown, but neither saved nor counted.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_NOREMOVE));
    ASSERT_EQ(presentScene(), D3D_OK);

    int width = 0;
    EXPECT_EQ(pngPixel(dir / "frame_000000.png", 0, 0, &width), 0xFF0000u);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(pngPixel(dir / "frame_000000.png", 0, 15), 0x0000FFu);
    EXPECT_TRUE(std::filesystem::exists(dir / "frame_000001.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_000002.png"));

    bool closeRequested = false;
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE))
        closeRequested |= message.message == WM_SYSCOMMAND && message.wParam == SC_CLOSE;
    EXPECT_TRUE(closeRequested);
    close();
    std::filesystem::remove_all(dir);
}

// Fragments are counted over every pass of a frame (two quads here, one drawn over the other),
// and the blanking present between frames counts as no frame.
TEST_F(DeviceLifeTest, FrameStatsCountFragmentsAndDrawsPerPresentedFrame)
{
    ScopedEnv stats("LUMENFORGE_FRAME_STATS", "1");
    DeviceSetup setup;
    setup.width = 32;
    setup.height = 16;
    open(setup);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        drawQuad(0, 0, 32, 16, 0xFFFF0000);
        drawQuad(0, 0, 8, 4, 0xFF00FF00);
        ASSERT_EQ(presentScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "d3d8: frame stats: 3 frames, 544 fragments per frame (peak 544), "
              "2.0 draws per frame\n");
}

// The frame log alone turns the counting on and gives each presented frame its own line.
TEST_F(DeviceLifeTest, FrameLogHasALinePerFrameWithItsTimeFragmentsAndDraws)
{
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "lf_frame_log_test.txt";
    ScopedEnv logSetting("LUMENFORGE_FRAME_LOG", log.c_str());
    DeviceSetup setup;
    setup.width = 32;
    setup.height = 16;
    open(setup);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        for (int quad = 0; quad <= frame; ++quad)
            drawQuad(0, 0, 8, 4, 0xFF00FF00);
        ASSERT_EQ(presentScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    close();
    testing::internal::GetCapturedStderr();
    std::ifstream in(log);
    for (unsigned frame = 0; frame < 3; ++frame) {
        unsigned index = 0, fragments = 0, draws = 0;
        double milliseconds = -1;
        ASSERT_TRUE(in >> index >> milliseconds >> fragments >> draws) << frame;
        EXPECT_EQ(index, frame);
        EXPECT_GE(milliseconds, 0.0);
        EXPECT_EQ(fragments, 32u * (frame + 1));
        EXPECT_EQ(draws, frame + 1);
    }
    std::string rest;
    EXPECT_FALSE(in >> rest);
    std::filesystem::remove(log);
}

// LUMENFORGE_SIZE: the adapter offers the size, and the back buffer takes it whatever the
// application asked, with the parameters written back so that it sizes everything by it.
TEST_F(DeviceLifeTest, ImposedSizeJoinsTheModesAndSizesTheBackBuffer)
{
    const struct {
        const char* setting;
        UINT width, height;
    } cases[] = {
        {"24x12", 24, 12}, {"64x64", 64, 64}, {"24x", 64, 64}, {"0x12", 64, 64},
        {"24x12x", 64, 64}, {"9000x12", 64, 64}, {"", 64, 64},
    };
    for (const auto& c : cases) {
        ScopedEnv size("LUMENFORGE_SIZE", c.setting);
        open(DeviceSetup{});
        EXPECT_EQ(params.BackBufferWidth, c.width) << c.setting;
        EXPECT_EQ(params.BackBufferHeight, c.height) << c.setting;
        IDirect3DSurface8* back = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        back->Release();
        EXPECT_EQ(desc.Width, c.width) << c.setting;
        EXPECT_EQ(desc.Height, c.height) << c.setting;

        int offered = 0;
        for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
            D3DDISPLAYMODE mode{};
            d3d->EnumAdapterModes(0, i, &mode);
            offered += mode.Width == 24 && mode.Height == 12 && mode.RefreshRate == 60;
        }
        // Once in each display format, and only when asked.
        EXPECT_EQ(offered, c.width == 24 ? 2 : 0) << c.setting;
    }
}

TEST_F(DeviceLifeTest, MultisampledBackBufferIsResolvedWhenPresented)
{
    const auto dir = scratchDirectory("msaa");
    ScopedEnv capture("LUMENFORGE_CAPTURE", dir.string());
    DeviceSetup setup;
    setup.width = 16;
    setup.height = 16;
    setup.multiSample = D3DMULTISAMPLE_4_SAMPLES;
    open(setup);
    IDirect3DSurface8* back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    back->Release();

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // A triangle whose hypotenuse crosses pixel centres leaves partly covered pixels grey.
    const QuadVertex triangle[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                    {16, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                    {0, 16, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(QuadVertex));
    ASSERT_EQ(presentScene(), D3D_OK);
    EXPECT_EQ(pngPixel(dir / "frame_000000.png", 2, 2), 0xFFFFFFu);
    EXPECT_EQ(pngPixel(dir / "frame_000000.png", 14, 14), 0u);
    int partial = 0;
    for (int i = 1; i < 16; ++i) {
        const DWORD p = pngPixel(dir / "frame_000000.png", i, 16 - i);
        partial += p != 0 && p != 0xFFFFFF;
    }
    EXPECT_GT(partial, 0);
    close();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace d3d8test
