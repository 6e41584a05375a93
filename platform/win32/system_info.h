#pragma once
// Operating-system version and module handles.
#include "platform/win32/win32_types.h"

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Reports the running kernel: an NT-class platform, the kernel release's first three numbers
// as major, minor and build, and "<system name> <release>" as the service-pack text. False
// when dwOSVersionInfoSize is not the record's size.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// The executable's own module (null name); other names are not looked up.
HMODULE GetModuleHandleA(LPCSTR moduleName);
