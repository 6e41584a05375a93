/*
 * Drives DisplayContext and its free helpers against a TraceDevice that records each device call
 * as text. Every test compares the exact call list or output line with what the given caps,
 * present parameters or window messages should produce. Cases are tables run in a loop. Each
 * device case gets a fresh InstalledDevice, so recorded calls never carry over between cases. The
 * window procedure tests read the thread's message queue to see whether a quit was posted.
 */
#include "display/display_context.h"

#include "tests/support/installed_device.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

using lftest::InstalledDevice;

std::string stageLine(DWORD type, DWORD value)
{
    // Builds the text a TraceDevice records for a texture-stage state set on stage 1, the stage
    // every case below passes to setTextureFiltering.
    return "SetTextureStageState(1, " + std::to_string(type) + ", " + std::to_string(value) + ")";
}

TEST(SetTextureFiltering, PicksTheBestFilterEachCapsWordOffers)
{
    constexpr DWORD everything = D3DPTFILTERCAPS_MAGFANISOTROPIC | D3DPTFILTERCAPS_MAGFLINEAR |
                                 D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFANISOTROPIC |
                                 D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFPOINT |
                                 D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MIPFPOINT;
    constexpr DWORD linearOnly = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR |
                                 D3DPTFILTERCAPS_MIPFPOINT;
    struct Case {
        bool filtered, cube;
        DWORD textureCaps, cubeCaps, maxAnisotropy;
        std::vector<std::string> calls;
    };
    // Each case lists the magnification, minification and mip filter states in that order. A
    // fourth state, the anisotropy level, appears only in the second case: filtering is on, the
    // full caps word is offered and MaxAnisotropy is 16.
    const Case cases[] = {
        {false, false, everything, everything, 16,
         {stageLine(16, 1), stageLine(17, 1), stageLine(18, 0)}},
        {true, false, everything, 0, 16,
         {stageLine(16, 3), stageLine(17, 3), stageLine(18, 2), stageLine(21, 16)}},
        {true, false, linearOnly, everything, 1,
         {stageLine(16, 2), stageLine(17, 2), stageLine(18, 1)}},
        // Cube textures read their own caps word.
        {true, true, everything, D3DPTFILTERCAPS_MAGFPOINT, 1,
         {stageLine(16, 1), stageLine(17, 0), stageLine(18, 0)}},
    };
    for (const Case& c : cases) {
        InstalledDevice installed;
        installed.context.caps.TextureFilterCaps = c.textureCaps;
        installed.context.caps.CubeTextureFilterCaps = c.cubeCaps;
        installed.context.caps.MaxAnisotropy = c.maxAnisotropy;
        // The case's caps words are written into the context before the call, so they alone decide
        // which filters are picked.
        installed.context.setTextureFiltering(1, c.filtered, c.cube);
        EXPECT_EQ(installed.device->calls(), c.calls);
    }
}

std::string floatState(DWORD state, float value)
{
    // Float render states travel as their bit pattern in a DWORD, so the expected text uses
    // std::bit_cast of the float; for example, 0.5f becomes 1056964608.
    return "SetRenderState(" + std::to_string(state) + ", " +
           std::to_string(std::bit_cast<DWORD>(value)) + ")";
}

TEST(SetFog, ChoosesTableVertexOrNoFogAndTheMatchingRange)
{
    struct Case {
        DWORD rasterCaps;
        DWORD vertexMode, tableMode;
        float start, end;
        BOOL enabled;
    };
    const Case cases[] = {
        // Table fog with w-fog: the range is in view-space units.
        {D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_FOGVERTEX, D3DFOG_NONE,
         D3DFOG_LINEAR, 25.75f, 100.0f, TRUE},
        // Table fog without w-fog works on depth.
        {D3DPRASTERCAPS_FOGTABLE, D3DFOG_NONE, D3DFOG_LINEAR, 0.25f, 1.0f, TRUE},
        {D3DPRASTERCAPS_FOGVERTEX, D3DFOG_LINEAR, D3DFOG_NONE, 25.75f, 100.0f, TRUE},
        {0, D3DFOG_NONE, D3DFOG_NONE, 25.75f, 100.0f, FALSE},
    };
    // All four cases expect the same six render states in the same order. Even with no fog
    // available, the modes, range and density are still written before fog is switched off.
    for (const Case& c : cases) {
        InstalledDevice installed;
        installed.context.caps.RasterCaps = c.rasterCaps;
        // Only RasterCaps changes between cases, so the choice of table fog, vertex fog or none,
        // and the range units, follow from those bits alone.
        installed.context.setFog(D3DFOG_LINEAR, 25, 100.0f, 0.5f);
        EXPECT_EQ(installed.device->calls(),
                  (std::vector<std::string>{
                      "SetRenderState(140, " + std::to_string(c.vertexMode) + ")",
                      "SetRenderState(35, " + std::to_string(c.tableMode) + ")",
                      floatState(36, c.start), floatState(37, c.end), floatState(38, 0.5f),
                      "SetRenderState(28, " + std::to_string(c.enabled) + ")"}))
            << "raster caps " << c.rasterCaps;
    }
}

TEST(DeviceSettingsLine, NamesRefreshVSyncAntialiasingAnisotropyAndVertexProcessing)
{
    struct Case {
        UINT refresh;
        UINT interval;
        D3DMULTISAMPLE_TYPE samples;
        DWORD anisotropy;
        DWORD behaviour;
        const char* line;
    };
    // Refresh 0 prints as <Default>, and an anisotropy of 0 or 1 prints as N/A. The behaviour
    // flags pick the vertex processing tag, with PUREDEVICE adding the Pure prefix to hardware
    // processing.
    const Case cases[] = {
        {0, D3DPRESENT_INTERVAL_ONE, D3DMULTISAMPLE_NONE, 1, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         "Lumenforge: RefreshRate <Default>, VSync 1, FSAA Off, AF N/A, SWVP\r\n"},
        {85, D3DPRESENT_INTERVAL_IMMEDIATE, static_cast<D3DMULTISAMPLE_TYPE>(4), 16,
         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
         "Lumenforge: RefreshRate 85Hz, VSync Off, FSAA 4x, AF 16x, Pure HWVP\r\n"},
        {60, D3DPRESENT_INTERVAL_THREE, static_cast<D3DMULTISAMPLE_TYPE>(2), 2,
         D3DCREATE_HARDWARE_VERTEXPROCESSING,
         "Lumenforge: RefreshRate 60Hz, VSync 3, FSAA 2x, AF 2x, HWVP\r\n"},
        {75, D3DPRESENT_INTERVAL_FOUR, D3DMULTISAMPLE_NONE, 0, D3DCREATE_MIXED_VERTEXPROCESSING,
         "Lumenforge: RefreshRate 75Hz, VSync 4, FSAA Off, AF N/A, MixedVP\r\n"},
    };
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS params{};
        params.FullScreen_RefreshRateInHz = c.refresh;
        params.FullScreen_PresentationInterval = c.interval;
        params.MultiSampleType = c.samples;
        D3DCAPS8 caps{};
        caps.MaxAnisotropy = c.anisotropy;
        EXPECT_EQ(deviceSettingsLine(params, caps, c.behaviour), c.line);
    }
}

TEST(OperatingSystemLine, NamesTheWindowsFamilyAndRelease)
{
    struct Case {
        DWORD platform, major, minor;
        const char* name;
    };
    const Case cases[] = {
        {VER_PLATFORM_WIN32s, 3, 10, "31 with Win32s"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "95"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "98"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, "ME"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 20, "?? (95-class)"},
        {VER_PLATFORM_WIN32_NT, 3, 51, "NT 3.51"},
        {VER_PLATFORM_WIN32_NT, 4, 0, "NT 4.0"},
        {VER_PLATFORM_WIN32_NT, 5, 0, "2K"},
        {VER_PLATFORM_WIN32_NT, 5, 1, "XP"},
        {VER_PLATFORM_WIN32_NT, 6, 1, "?? (NT-class)"},
        {7, 1, 0, ""},
    };
    for (const Case& c : cases) {
        OSVERSIONINFOA version{};
        version.dwPlatformId = c.platform;
        version.dwMajorVersion = c.major;
        version.dwMinorVersion = c.minor;
        // Build and service pack are fixed, so only the family name and the version vary between
        // cases.
        version.dwBuildNumber = 2600;
        std::strcpy(version.szCSDVersion, "Service Pack 2");
        EXPECT_EQ(operatingSystemLine(version),
                  "Operating System: Win" + std::string(c.name) + " Version " +
                      std::to_string(c.major) + "." + std::to_string(c.minor) +
                      ".2600 Service Pack 2\r\n");
    }
}

TEST(ChooseVertexProcessing, FallsBackToSoftwareForWhatTheHardwareCannotTransform)
{
    constexpr DWORD sw = D3DUSAGE_SOFTWAREPROCESSING;
    constexpr DWORD tnl = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    constexpr DWORD vs11 = 0xFFFE0101;
    struct Case {
        const char* what;
        DWORD devCaps, blendMatrices, vertexShaderVersion;
        VertexProcessing expected;
    };
    // Expected fields are in the order behaviour, usageVP, usageVP2, usageVP4, usageShaderVP.
    // Without hardware T&L every usage is software, even on a pure device. With it, fewer than
    // four blend matrices or no shader version 1.1 mark just the affected usages as software and
    // switch to mixed processing.
    const Case cases[] = {
        {"no hardware T&L", D3DDEVCAPS_PUREDEVICE, 4, vs11,
         {D3DCREATE_SOFTWARE_VERTEXPROCESSING, sw, sw, sw, sw}},
        {"pure hardware", tnl | D3DDEVCAPS_PUREDEVICE, 4, vs11,
         {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, 0, 0, 0, 0}},
        {"hardware, not pure", tnl, 4, vs11, {D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0, 0, 0}},
        {"two blend matrices", tnl | D3DDEVCAPS_PUREDEVICE, 2, vs11,
         {D3DCREATE_MIXED_VERTEXPROCESSING, 0, 0, sw, 0}},
        {"one blend matrix", tnl | D3DDEVCAPS_PUREDEVICE, 1, vs11,
         {D3DCREATE_MIXED_VERTEXPROCESSING, 0, sw, sw, 0}},
        {"no vertex shaders", tnl, 4, 0xFFFE0000,
         {D3DCREATE_MIXED_VERTEXPROCESSING, 0, 0, 0, sw}},
    };
    for (const Case& c : cases) {
        D3DCAPS8 caps{};
        caps.DevCaps = c.devCaps;
        caps.MaxVertexBlendMatrices = c.blendMatrices;
        caps.VertexShaderVersion = c.vertexShaderVersion;
        const VertexProcessing chosen = chooseVertexProcessing(caps);
        // Packing the fields into vectors makes a failing case print all five values at once.
        EXPECT_EQ((std::vector<DWORD>{chosen.behaviour, chosen.usageVP, chosen.usageVP2,
                                      chosen.usageVP4, chosen.usageShaderVP}),
                  (std::vector<DWORD>{c.expected.behaviour, c.expected.usageVP,
                                      c.expected.usageVP2, c.expected.usageVP4,
                                      c.expected.usageShaderVP}))
            << c.what;
    }
}

// Takes every queued message; true when WM_QUIT was among them.
bool quitPosted()
{
    bool quit = false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        quit = quit || message.message == WM_QUIT;
    return quit;
}

TEST(ShowWindowProcedure, EscapeLeftClickAndClosingQuit)
{
    struct Case {
        UINT message;
        WPARAM wParam;
        bool quits;
        LRESULT result;
    };
    const Case cases[] = {
        {WM_CREATE, 0, false, 0},        {WM_CLOSE, 0, true, 0},
        {WM_CHAR, 27, true, 0},          {WM_LBUTTONDOWN, 0, true, 0},
        {WM_SYSCOMMAND, SC_CLOSE, true, 0}, {WM_SETCURSOR, 0, false, TRUE},
    };
    // Drains anything already queued, so the first case sees only its own messages.
    quitPosted();
    for (const Case& c : cases) {
        // Escape (character 27), left click, WM_CLOSE and SC_CLOSE post a quit. WM_SETCURSOR
        // returns TRUE without quitting.
        EXPECT_EQ(showWindowProcedure(nullptr, c.message, c.wParam, 0), c.result) << c.message;
        EXPECT_EQ(quitPosted(), c.quits) << c.message;
    }
    // Other characters go to the default procedure and do not quit.
    showWindowProcedure(nullptr, WM_CHAR, 'a', 0);
    EXPECT_FALSE(quitPosted());
}

TEST(ShowWindowProcedure, PaintAsksForARedraw)
{
    InstalledDevice installed;
    // Cleared first, so a true read afterwards can only come from the WM_PAINT.
    installed.context.redrawRequested = false;
    EXPECT_EQ(showWindowProcedure(nullptr, WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(installed.context.redrawRequested);
}

}  // namespace
