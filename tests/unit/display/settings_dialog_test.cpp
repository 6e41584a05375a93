/*
 * Tests the display mode helpers and the settings dialog procedure. The helpers decide which modes
 * are offered and which is chosen: bitsPerPixel rates formats, modeLess orders modes, and snapMode
 * picks the remembered or wanted mode from the list. The dialog tests run settingsDialogProc
 * through DialogBoxParamA, which the headless host accepts as if GO! were pressed, with a
 * FakeDirect3D installed as the global display context. Settings are read from and written back to
 * one registry key, whose values are emptied before each test.
 */
#include "display/settings_dialog.h"

#include "audio/music_player.h"
#include "display/display_context.h"
#include "platform/d3d8/d3d8.h"
#include "services/error_log.h"
#include "services/singletons.h"
#include "tests/unit/display/fake_direct3d.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

D3DDISPLAYMODE mode(UINT width, UINT height, UINT refresh, D3DFORMAT format)
{
    return D3DDISPLAYMODE{width, height, refresh, format};
}

std::string describe(const D3DDISPLAYMODE& m)
{
    // Prints every field so a failing comparison shows the whole mode, with the format as its
    // D3DFORMAT number.
    return std::to_string(m.Width) + "x" + std::to_string(m.Height) + "@" +
           std::to_string(m.RefreshRate) + "/" + std::to_string(m.Format);
}

TEST(BitsPerPixel, CountsTheRgbFormatsAndNothingElse)
{
    EXPECT_EQ(bitsPerPixel(D3DFMT_R8G8B8), 24);
    EXPECT_EQ(bitsPerPixel(D3DFMT_A8R8G8B8), 32);
    EXPECT_EQ(bitsPerPixel(D3DFMT_X8R8G8B8), 32);
    EXPECT_EQ(bitsPerPixel(D3DFMT_R5G6B5), 16);
    // Both 5-5-5 formats count as 15 bits. Formats outside the listed RGB ones, such as P8 and
    // A4R4G4B4, count as 0.
    EXPECT_EQ(bitsPerPixel(D3DFMT_X1R5G5B5), 15);
    EXPECT_EQ(bitsPerPixel(D3DFMT_A1R5G5B5), 15);
    EXPECT_EQ(bitsPerPixel(D3DFMT_P8), 0);
    EXPECT_EQ(bitsPerPixel(D3DFMT_A4R4G4B4), 0);
}

TEST(SnapMode, TakesTheEqualModeElseTheGreatestBelowElseTheFirst)
{
    const D3DDISPLAYMODE wanted = mode(1024, 768, 200, D3DFMT_X8R8G8B8);
    struct Case {
        const char* what;
        std::vector<D3DDISPLAYMODE> modes;
        D3DDISPLAYMODE expected;
    };
    // The wanted 1024x768 at 200 Hz in 32 bits matches a listed mode only in the first case.
    // There, the listed A8R8G8B8 counts as equal to X8R8G8B8 and its format replaces the wanted
    // one.
    const Case cases[] = {
        {"equal mode, format taken from the list",
         {mode(640, 480, 60, D3DFMT_R5G6B5), mode(1024, 768, 200, D3DFMT_A8R8G8B8),
          mode(1280, 1024, 60, D3DFMT_X8R8G8B8)},
         mode(1024, 768, 200, D3DFMT_A8R8G8B8)},
        {"list starts below: greatest mode below the wanted one",
         {mode(640, 480, 60, D3DFMT_X8R8G8B8), mode(1024, 768, 60, D3DFMT_X8R8G8B8),
          mode(800, 600, 85, D3DFMT_X8R8G8B8), mode(1280, 1024, 60, D3DFMT_X8R8G8B8)},
         mode(1024, 768, 60, D3DFMT_X8R8G8B8)},
        {"list starts above: the first mode",
         {mode(1280, 1024, 60, D3DFMT_X8R8G8B8), mode(800, 600, 60, D3DFMT_X8R8G8B8)},
         mode(1280, 1024, 60, D3DFMT_X8R8G8B8)},
        {"refresh rate before bits per pixel: a faster 16-bit mode wins",
         {mode(640, 480, 60, D3DFMT_X8R8G8B8), mode(1024, 768, 75, D3DFMT_X8R8G8B8),
          mode(1024, 768, 85, D3DFMT_R5G6B5)},
         mode(1024, 768, 85, D3DFMT_R5G6B5)},
        {"empty list leaves the wanted mode", {}, wanted},
    };
    // An empty list returns the wanted mode unchanged, the only case where the result is not taken
    // from the list.
    for (const Case& c : cases)
        EXPECT_EQ(describe(snapMode(wanted, c.modes)), describe(c.expected)) << c.what;
}

TEST(SnapMode, ARemembered32BitModeSnapsToTheListed32BitFormat)
{
    const std::vector<D3DDISPLAYMODE> modes{mode(800, 600, 60, D3DFMT_A8R8G8B8),
                                            mode(800, 600, 60, D3DFMT_R5G6B5)};
    // X8R8G8B8 and A8R8G8B8 are both 32 bits, so they compare equal and the listed A8R8G8B8 is
    // returned rather than the 16-bit mode of the same size.
    EXPECT_EQ(describe(snapMode(mode(800, 600, 60, D3DFMT_X8R8G8B8), modes)),
              describe(mode(800, 600, 60, D3DFMT_A8R8G8B8)));
}

TEST(ModeLess, ComparesWidthHeightRefreshThenDepth)
{
    // Width decides first even when the height goes the other way: 800x600 is less than 1024x480.
    EXPECT_TRUE(modeLess(mode(800, 600, 60, D3DFMT_X8R8G8B8), mode(1024, 480, 60, D3DFMT_R5G6B5)));
    EXPECT_TRUE(modeLess(mode(800, 480, 85, D3DFMT_X8R8G8B8), mode(800, 600, 60, D3DFMT_R5G6B5)));
    EXPECT_TRUE(modeLess(mode(800, 600, 60, D3DFMT_X8R8G8B8), mode(800, 600, 75, D3DFMT_R5G6B5)));
    EXPECT_TRUE(modeLess(mode(800, 600, 60, D3DFMT_R5G6B5), mode(800, 600, 60, D3DFMT_A8R8G8B8)));
    EXPECT_FALSE(modeLess(mode(800, 600, 60, D3DFMT_A8R8G8B8), mode(800, 600, 60, D3DFMT_X8R8G8B8)));
}

// The dialog procedure run by the headless dialog host, which accepts with GO!.
namespace dialog {

using lftest::FakeDirect3D;

// Every dialog value is read from and written to this key under HKEY_CURRENT_USER.
constexpr const char* settingsKey = "Software\\Quellmoor\\Demo Engine";

void writeValue(const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    // ASSERT_EQ needs a function returning void, and a failure here ends only this helper, not the
    // calling test.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

std::vector<BYTE> readValue(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    // 64 bytes covers the largest value read here, the 16-byte mode. A missing key or value gives
    // an empty vector.
    std::vector<BYTE> data(64);
    DWORD size = static_cast<DWORD>(data.size());
    if (RegQueryValueExA(key, name, nullptr, nullptr, data.data(), &size) != ERROR_SUCCESS)
        size = 0;
    RegCloseKey(key);
    data.resize(size);
    return data;
}

void deleteSettings()
{
    // Clearing the values is enough: the dialog reads only these five.
    for (const char* name : {"Last Adapter", "Last Mode", "Last Multisampling",
                             "Last Sound Device", "Reference Rasterizer"}) {
        const DWORD nothing = 0;
        // A zero-size DWORD leaves each value present but empty.
        writeValue(name, REG_DWORD, &nothing, 0);
    }
}

class SettingsDialogTest : public ::testing::Test {
protected:
    SettingsDialogTest()
    {
        // Settings are emptied before the context is created, so nothing remembered by an earlier
        // test reaches the dialog.
        deleteSettings();
        fake->AddRef();
        context = new DisplayContext(fake);
        displayContext = context;
    }
    ~SettingsDialogTest() override
    {
        delete context;
        displayContext = nullptr;
        fake->Release();
    }

    INT_PTR run(DisplaySettings& settings, std::string& output)
    {
        ::testing::internal::CaptureStderr();
        const INT_PTR result =
            DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), nullptr,
                            settingsDialogProc, reinterpret_cast<LPARAM>(&settings));
        output = ::testing::internal::GetCapturedStderr();
        return result;
    }

    FakeDirect3D* fake = new FakeDirect3D;
    DisplayContext* context = nullptr;
};

TEST_F(SettingsDialogTest, FirstStartSnapsTheWantedModeAndRemembersTheChoice)
{
    fake->modes = {
        mode(512, 384, 60, D3DFMT_X8R8G8B8),    // too small
        mode(1280, 1024, 60, D3DFMT_P8),        // palettised
        mode(640, 480, 60, D3DFMT_X8R8G8B8),
        mode(800, 600, 60, D3DFMT_X1R5G5B5),    // rejected by the driver
        mode(1024, 768, 75, D3DFMT_X8R8G8B8),
        mode(1024, 768, 85, D3DFMT_R5G6B5),
        mode(1600, 1200, 60, D3DFMT_X8R8G8B8),
    };
    // Of the seven modes, the 512x384 one is too small, the P8 one is palettised and the X1R5G5B5
    // one fails CheckDeviceType. That leaves the four counted below.
    fake->rejectedFormats = {D3DFMT_X1R5G5B5};
    fake->sampleCounts = {2, 4};
    DisplaySettings settings;
    std::string output;
    ASSERT_EQ(run(settings, output), IDOK);
    // Only the driver rejection is logged, with fmt as the D3DFORMAT number of X1R5G5B5. The too
    // small and palettised modes are dropped silently.
    EXPECT_EQ(output, "Driver rejected mode 800x600 fmt=24\r\n");
    // 1024 x 768 at 200 Hz and 32 bits does not exist; refresh rate counts before depth, so
    // the 85 Hz 16-bit mode is the greatest below it.
    EXPECT_EQ(describe(settings.mode), describe(mode(1024, 768, 85, D3DFMT_R5G6B5)));
    EXPECT_EQ(settings.modes.size(), 4u);
    // With no remembered count the choice is 2, the smaller of the fake's two sample counts.
    EXPECT_EQ(settings.multiSampleType, static_cast<D3DMULTISAMPLE_TYPE>(2));
    EXPECT_EQ(settings.deviceType, D3DDEVTYPE_HAL);

    // Holds the chosen mode in the same 16-byte layout the next test writes for Last Mode: width,
    // height, refresh rate and format as four DWORDs.
    EXPECT_EQ(readValue("Last Mode"),
              (std::vector<BYTE>{0, 4, 0, 0, 0, 3, 0, 0, 85, 0, 0, 0, 23, 0, 0, 0}));
    EXPECT_EQ(readValue("Last Multisampling"), (std::vector<BYTE>{2, 0, 0, 0}));
    EXPECT_EQ(readValue("Last Adapter"), (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST_F(SettingsDialogTest, RememberedValuesAreReadBackAndTheReferenceRasterizerSwitchHolds)
{
    fake->adapters = {"First", "Second"};
    fake->modes = {mode(640, 480, 60, D3DFMT_X8R8G8B8), mode(800, 600, 60, D3DFMT_A8R8G8B8),
                   mode(800, 600, 0, D3DFMT_A8R8G8B8)};
    // No sample count is accepted, so the remembered 4 cannot be kept.
    fake->sampleCounts = {};
    const DWORD adapter = 1;
    writeValue("Last Adapter", REG_DWORD, &adapter, 4);
    const DWORD remembered[4] = {800, 600, 0, D3DFMT_X8R8G8B8};
    writeValue("Last Mode", REG_BINARY, remembered, 16);
    const DWORD samples = 4;
    writeValue("Last Multisampling", REG_BINARY, &samples, 4);
    const BYTE reference = 1;
    // One nonzero byte turns the reference rasterizer on, giving D3DDEVTYPE_REF.
    writeValue("Reference Rasterizer", REG_BINARY, &reference, 1);

    DisplaySettings settings;
    std::string output;
    ASSERT_EQ(run(settings, output), IDOK);
    EXPECT_EQ(settings.adapter, 1u);
    EXPECT_EQ(settings.deviceType, D3DDEVTYPE_REF);
    // The remembered 32-bit "Default" mode snaps to the listed 32-bit format.
    EXPECT_EQ(describe(settings.mode), describe(mode(800, 600, 0, D3DFMT_A8R8G8B8)));
    // No sample count is supported: "None".
    EXPECT_EQ(settings.multiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(readValue("Last Adapter"), (std::vector<BYTE>{1, 0, 0, 0}));
}

TEST_F(SettingsDialogTest, AnAdapterIndexOutOfRangeIsIgnored)
{
    fake->modes = {mode(640, 480, 60, D3DFMT_X8R8G8B8)};
    const DWORD adapter = 7;
    // The fake has one adapter, so index 7 falls back to adapter 0 and its only mode.
    writeValue("Last Adapter", REG_DWORD, &adapter, 4);
    DisplaySettings settings;
    std::string output;
    ASSERT_EQ(run(settings, output), IDOK);
    EXPECT_EQ(settings.adapter, 0u);
    EXPECT_EQ(describe(settings.mode), describe(mode(640, 480, 60, D3DFMT_X8R8G8B8)));
}

TEST_F(SettingsDialogTest, TheErrorLogNamesTheSoundDeviceChosenOnGo)
{
    // A report made before the music loads (a device that cannot be created) names the device.
    fake->modes = {mode(640, 480, 60, D3DFMT_X8R8G8B8)};
    // The player is installed only while the dialog runs, and the global is cleared before any
    // assertion can end the test.
    const auto player = std::make_unique<MusicPlayer>();
    musicPlayer = player.get();
    DisplaySettings settings;
    std::string output;
    const INT_PTR result = run(settings, output);
    musicPlayer = nullptr;
    ASSERT_EQ(result, IDOK);

    const char* device = BASS_GetDeviceDescription(0);
    ASSERT_NE(device, nullptr) << "the dummy sound driver offers one device";
    const auto path = std::filesystem::temp_directory_path() /
                      ("lf-early-report-" + std::to_string(getpid()) + ".txt");
    {
        // The log is written in its own scope, so it is destroyed before the file is read back.
        ErrorLog log(path.c_str());
        testing::internal::CaptureStderr();
        log.reportResult("CreateDevice", D3DERR_NOTAVAILABLE);
        testing::internal::GetCapturedStderr();
    }
    std::ifstream in(path, std::ios::binary);
    std::string version, selected;
    std::getline(in, version);
    std::getline(in, selected);
    // Removed before the checks, so a failed expectation leaves no file behind.
    std::filesystem::remove(path);
    EXPECT_EQ(version.rfind("BASS version", 0), 0u) << version;
    // getline splits at the newline, so the carriage return of the log's CRLF line ending stays at
    // the end of the read line.
    EXPECT_EQ(selected, std::string("Selected sound device        ") + device + "\r");
}

}  // namespace dialog

}  // namespace
