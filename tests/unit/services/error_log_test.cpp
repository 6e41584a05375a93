/*
 * Checks ErrorLog and the failedResult and failedFmod helpers against an installed test device. A
 * log's first report writes a machine description (adapter identifier, then the device caps) and
 * then each report as one CRLF-ended line, also echoed to stderr. A file that cannot be created
 * drops every report without output, an FMOD report needs the sound back end's error function, and
 * success codes produce no file at all. Files are read back whole and split on CRLF so exact lines
 * can be compared.
 */
#include "services/error_log.h"

#include "platform/d3d8/d3d8.h"
#include "tests/support/fresh_directory.h"
#include "tests/support/installed_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using lftest::InstalledDevice;

// Registered during static initialisation, so it exists before any test runs; gtest takes
// ownership of the environment object.
const auto* freshDirectory = ::testing::AddGlobalTestEnvironment(new lftest::FreshDirectory);

// Opened binary so the CRLF line ends reach splitLines unchanged.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns only lines ended by CRLF: text after the last CRLF is dropped and "a\r\n\r\nb" gives "a"
// and "". An empty input gives no lines.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(ErrorLog, FirstReportWritesTheMachineDescriptionThenItsLineAndTheSecondOnlyItsLine)
{
    InstalledDevice installed;
    // Caps start zeroed, so every member not set below prints as zero.
    installed.context.caps = D3DCAPS8{};
    std::snprintf(installed.context.adapterInfo.Description,
                  sizeof installed.context.adapterInfo.Description, "Test adapter");
    // Each 32-bit half holds two 16-bit fields: high part 0x00060005 prints as product 6 and
    // version 5, low part 0x00040003 as subversion 4 and build 3.
    installed.context.adapterInfo.DriverVersion.u.HighPart = 0x00060005;
    installed.context.adapterInfo.DriverVersion.u.LowPart = 0x00040003;
    installed.context.caps.MaxTextureBlendStages = 8;
    installed.context.caps.GuardBandLeft = -2048.5f;
    // With an empty sound back end the description starts with the adapter block, which is why the
    // header sits at lines[0].
    ErrorLog::setSoundBackEnd({});
    {
        // The inner scope destroys the log before the file is read back.
        ErrorLog log("first.txt");
        ::testing::internal::CaptureStderr();
        log.reportResult("CreateTexture", D3DERR_INVALIDCALL);
        log.reportResult("SetRenderTarget", D3DERR_NOTAVAILABLE);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "CreateTexture failed with error D3DERR_INVALIDCALL\r\n"
                  "SetRenderTarget failed with error D3DERR_NOTAVAILABLE\r\n");
    }
    const std::vector<std::string> lines = splitLines(readFile("first.txt"));
    // At least the thirteen description lines before the caps block plus one more.
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[0], "D3DADAPTER_IDENTIFIER8");
    EXPECT_EQ(lines[2], "   Description               Test adapter");
    EXPECT_EQ(lines[3], "   DriverVersion.Product     00000006");
    EXPECT_EQ(lines[4], "   DriverVersion.Version     00000005");
    EXPECT_EQ(lines[5], "   DriverVersion.SubVersion  00000004");
    EXPECT_EQ(lines[6], "   DriverVersion.Build       00000003");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], "D3DCAPS8");

    // 53 members, each value in column 30, then an empty line and the two report lines.
    std::vector<std::string> caps(lines.begin() + 13, lines.end());
    // 53 caps members, the empty separator line, then the two report lines.
    ASSERT_EQ(caps.size(), 53u + 3u);
    for (std::size_t i = 0; i < 53; ++i) {
        EXPECT_EQ(caps[i].substr(0, 3), "   ") << caps[i];
        // Names are padded so that each value starts at column 29 (counting from 0): integers
        // print as eight hex digits, floats in decimal as in GuardBandLeft.
        EXPECT_EQ(caps[i][28], ' ') << caps[i];
        EXPECT_NE(caps[i][29], ' ') << caps[i];
    }
    EXPECT_EQ(caps[0], "   DeviceType                00000000");
    EXPECT_EQ(caps[29], "   GuardBandLeft             -2048.5");
    EXPECT_EQ(caps[37], "   MaxTextureBlendStages     00000008");
    EXPECT_EQ(caps[52], "   MaxPixelShaderValue       0");
    EXPECT_EQ(caps[53], "");
    EXPECT_EQ(caps[54], "CreateTexture failed with error D3DERR_INVALIDCALL");
    EXPECT_EQ(caps[55], "SetRenderTarget failed with error D3DERR_NOTAVAILABLE");
}

TEST(ErrorLog, UnknownResultCodesAreNamedWithTheirHexadecimalValue)
{
    InstalledDevice installed;
    {
        ErrorLog log("unknown.txt");
        ::testing::internal::CaptureStderr();
        // A code with no known name still produces a line, with its value in hexadecimal somewhere
        // after the fixed prefix.
        log.reportResult("Frobnicate", static_cast<HRESULT>(0x8BADF00Du));
        const std::string line = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(line.rfind("Frobnicate failed with error ", 0), 0u) << line;
        EXPECT_NE(line.find("8BADF00D"), std::string::npos) << line;
    }
}

TEST(ErrorLog, FmodFailuresNeedTheFmodErrorFunction)
{
    InstalledDevice installed;
    ErrorLog::setSoundBackEnd({});
    {
        ErrorLog log("fmod.txt");
        ::testing::internal::CaptureStderr();
        // Nothing reaches stderr, and per the file check below the report line is not written
        // either.
        log.reportFmod("FSOUND_Init");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // Without FMOD's error function only the machine description was written, and it starts
    // with the adapter (no BASS lines).
    const std::string text = readFile("fmod.txt");
    EXPECT_EQ(text.rfind("D3DADAPTER_IDENTIFIER8\r\n", 0), 0u);
    EXPECT_EQ(text.find("failed with error"), std::string::npos);
}

TEST(ErrorLog, AFileThatCannotBeCreatedDropsEveryReportSilently)
{
    InstalledDevice installed;
    // The directory does not exist, so the file cannot be created; both kinds of report are then
    // dropped with no output.
    ErrorLog log("no/such/directory/error_log.txt");
    ::testing::internal::CaptureStderr();
    log.reportResult("CreateDevice", D3DERR_INVALIDCALL);
    log.reportFmod("FSOUND_Init");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(ErrorLog, NoReportMeansNoFile)
{
    // The process-wide log is made on first use only; a run without reports leaves an
    // earlier file alone.
    std::ofstream("error_log.txt") << "earlier run";
    // S_OK and S_FALSE both count as success, as does a true FMOD result, so none of them creates
    // the process-wide log or overwrites the earlier file.
    EXPECT_FALSE(failedResult(S_OK, "Present"));
    EXPECT_FALSE(failedResult(S_FALSE, "Present"));
    EXPECT_FALSE(failedFmod(true, "FSOUND_Init"));
    EXPECT_EQ(readFile("error_log.txt"), "earlier run");
}

}  // namespace
