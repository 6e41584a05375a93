// DisplayContext::initialise end to end on a fake adapter: the headless dialog host accepts the
// settings dialog, the window is real (SDL's offscreen driver), the device is a TraceDevice.
// The program runs in a fresh directory with a registry file of its own.
#include "display/display_context.h"

#include "services/singletons.h"
#include "tests/support/fresh_directory.h"
#include "tests/unit/display/fake_direct3d.h"

#include <gtest/gtest.h>

namespace {

using lftest::FakeDirect3D;

// Registered during static initialisation, so the fresh directory is set up once for the whole
// test program. Google Test takes ownership of the environment object.
const auto* freshDirectory = ::testing::AddGlobalTestEnvironment(new lftest::FreshDirectory);

// A display context on a fake adapter with a few usable modes, installed as the global.
class InitialiseTest : public ::testing::Test {
protected:
    InitialiseTest()
    {
        fake->modes = {D3DDISPLAYMODE{640, 480, 60, D3DFMT_X8R8G8B8},
                       D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8}};
        // The fixture keeps its own reference, so fake stays readable after the context is
        // deleted. The destructor drops that reference last.
        fake->AddRef();
        context = new DisplayContext(fake);
        displayContext = context;
    }
    ~InitialiseTest() override
    {
        // The context is deleted before the global pointer is cleared and before the fixture's
        // reference on the fake is dropped.
        delete context;
        displayContext = nullptr;
        fake->Release();
        // A process registers the window class once; each test here starts anew.
        UnregisterClassA("Lumenforge", GetModuleHandleA(nullptr));
    }

    // initialise with the debug output it wrote.
    bool initialise(std::string& output)
    {
        ::testing::internal::CaptureStderr();
        bool result = false;
        // Captured stderr must be collected even when initialise throws, or the capture would stay
        // open. The exception is then rethrown for the test to inspect.
        try {
            result = context->initialise();
        } catch (...) {
            output = ::testing::internal::GetCapturedStderr();
            throw;
        }
        output = ::testing::internal::GetCapturedStderr();
        return result;
    }

    FakeDirect3D* fake = new FakeDirect3D;
    DisplayContext* context = nullptr;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(InitialiseTest, CreatesWindowAndDeviceFromTheChosenModeAndLogsTheAdapter)
{
    std::string output;
    // With no saved settings, the expected present parameters are the larger of the fixture's two
    // modes at 60 Hz with 2 samples, the smaller count the fake accepts.
    ASSERT_TRUE(initialise(output));
    EXPECT_EQ(output.rfind("Operating System: Win", 0), 0u) << output;
    EXPECT_TRUE(contains(output, "\r\nDevice: Fake adapter\r\nDriver: fake.drv\r\nVersion: 1.2.3.4\r\n"))
        << output;
    EXPECT_TRUE(contains(output, "Lumenforge: RefreshRate 60Hz, VSync 1, FSAA 2x, AF ")) << output;

    EXPECT_NE(context->window, nullptr);
    ASSERT_NE(d3dDevice, nullptr);
    const D3DPRESENT_PARAMETERS& p = fake->presentParams;
    EXPECT_EQ((std::vector<UINT>{p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat,
                                 p.AutoDepthStencilFormat, p.FullScreen_RefreshRateInHz,
                                 static_cast<UINT>(p.MultiSampleType), p.SwapEffect,
                                 static_cast<UINT>(p.Windowed), static_cast<UINT>(p.EnableAutoDepthStencil)}),
              (std::vector<UINT>{1024, 768, D3DFMT_X8R8G8B8, D3DFMT_D24S8, 60, 2,
                                 D3DSWAPEFFECT_DISCARD, FALSE, TRUE}));
    // D24S8 is among the fake's depth formats. DXT1 and L8 are its only texture formats, so DXT3
    // and V8U8 come out unsupported.
    EXPECT_EQ(context->shadowDepthFormat, D3DFMT_D24S8);
    EXPECT_TRUE(context->supportsDXT1);
    EXPECT_FALSE(context->supportsDXT3);
    EXPECT_FALSE(context->supportsV8U8);
    EXPECT_TRUE(context->supportsL8);
    EXPECT_EQ(context->renderTargetLevels, 1u);
    // The screen starts black.
    auto* device = static_cast<lftest::TraceDevice*>(d3dDevice);
    EXPECT_EQ(device->calls(), (std::vector<std::string>{"Clear(0, null, 1, 0xFF000000, 0, 0)",
                                                         "Present(null, null, null, null)"}));
}

TEST_F(InitialiseTest, AnAdapterWithTwoBlendStagesIsRefusedBeforeAnyWindow)
{
    // Two blend stages make initialise throw the message string before it creates a window or a
    // device.
    fake->caps.MaxTextureBlendStages = 2;
    std::string output;
    try {
        initialise(output);
        FAIL() << "no failure raised";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Your graphics adapter does not fulfil basic requirements. Sorry");
    }
    EXPECT_EQ(context->window, nullptr);
    EXPECT_EQ(d3dDevice, nullptr);
}

TEST_F(InitialiseTest, WithoutADepthStencilFormatTheWindowGoesAndInitialiseSaysNo)
{
    // With no depth format, the failure is reported by a false return and a logged error rather
    // than a throw, and the window is gone afterwards.
    fake->depthFormats.clear();
    std::string output;
    EXPECT_FALSE(initialise(output));
    EXPECT_TRUE(contains(output, "Error: Unable to find appropriate depth/stencil buffer format\n"))
        << output;
    EXPECT_EQ(context->window, nullptr);
    EXPECT_EQ(d3dDevice, nullptr);
}

TEST_F(InitialiseTest, AFailedCreateDeviceIsLoggedAndRaised)
{
    // CreateDevice still records its arguments and then fails; the log names the error and
    // initialise throws.
    fake->createDeviceResult = D3DERR_NOTAVAILABLE;
    std::string output;
    try {
        initialise(output);
        FAIL() << "no failure raised";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Unable to create Direct3DDevice");
    }
    EXPECT_TRUE(contains(output, "CreateDevice failed with error D3DERR_NOTAVAILABLE\r\n")) << output;
    EXPECT_EQ(context->window, nullptr);
    EXPECT_EQ(d3dDevice, nullptr);
}

TEST_F(InitialiseTest, WithoutPresentIntervalOneThePresentationIsImmediate)
{
    // Only immediate presentation is offered, so the interval falls back to it and the settings
    // line shows VSync Off.
    fake->caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
    std::string output;
    ASSERT_TRUE(initialise(output));
    EXPECT_EQ(fake->presentParams.FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_TRUE(contains(output, ", VSync Off, ")) << output;
}

TEST(DisplayContextLifetime, WithoutDirect3DInitialiseEndsQuietly)
{
    // A null Direct3D object makes initialise return false without writing anything to stderr.
    DisplayContext context(nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(context.initialise());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
