// Debug output, message boxes, the exit status and the version report.
#include "platform/win32/exit_status.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(DebugOutput, WritesBytesUnchanged)
{
    // OutputDebugStringA writes to stderr here, so capturing stderr shows exactly the bytes
    // passed.
    testing::internal::CaptureStderr();
    OutputDebugStringA("Lumenforge: Init stage 1/4 - Decompressing archive\r\n");
    OutputDebugStringA("no line end");
    // Empty and null strings write nothing, and no line end is ever added, so the two writes join
    // as one line.
    OutputDebugStringA("");
    OutputDebugStringA(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Lumenforge: Init stage 1/4 - Decompressing archive\r\nno line end");
}

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no display variables set, message boxes take the headless path and print to stderr.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        // Resets the recorded error box that processExitStatus reads, so each test starts with no
        // error recorded.
        win32::resetErrorBoxForTests();
    }
    void TearDown() override { win32::resetErrorBoxForTests(); }
};

TEST_F(MessageBoxes, HeadlessBoxWritesTitleAndTextAndAnswersTheDefaultButton)
{
    struct Case {
        UINT type;
        int answer;
    };
    // The answer is the button named by MB_DEFBUTTONn. For example, MB_YESNO with MB_DEFBUTTON2
    // answers IDNO.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_SYSTEMMODAL | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third button: the first is default
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Data file is corrupt", "Error!", c.type), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error!: Data file is corrupt\n");
    }
}

TEST_F(MessageBoxes, OnlyErrorBoxesSetTheExitStatus)
{
    testing::internal::CaptureStderr();
    // Neither this box nor the warning carries MB_ICONERROR, so the status stays 0 even with the
    // title "Error!".
    MessageBoxA(nullptr, "No valid modes found on this adapter.\r\nPlease try to upgrade your driver.", "Error!", MB_OK);
    MessageBoxA(nullptr, "careful", "Note", MB_ICONWARNING);
    EXPECT_EQ(win32::processExitStatus(0), 0);
    MessageBoxA(nullptr, "DirectX 8 not available!", "Error", MB_SYSTEMMODAL | MB_ICONERROR);
    const std::string written = testing::internal::GetCapturedStderr();
    // rfind picks the last box written, since the two earlier boxes were captured too.
    EXPECT_EQ(written.substr(written.rfind("Error: ")), "Error: DirectX 8 not available!\n");
    EXPECT_EQ(win32::processExitStatus(0), 1);
    // A program's own non-zero result is kept.
    EXPECT_EQ(win32::processExitStatus(3), 3);
}

TEST_F(MessageBoxes, NullTextsAreTolerated)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);
    // A null title prints as "Error", and a null text prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: \n");
}

TEST(SystemInfo, VersionNeedsTheRecordSize)
{
    OSVERSIONINFOA info{};
    // The size field must be set first. A zeroed record and a null pointer both fail.
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_FALSE(GetVersionExA(nullptr));
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_GT(info.dwMajorVersion, 0u);
    // szCSDVersion must be NUL-terminated inside its own array.
    EXPECT_LT(std::string(info.szCSDVersion).size(), sizeof info.szCSDVersion);
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

}  // namespace
