/*
 * Fills the Win32 version record from uname's kernel release and system name, and gives the
 * executable a module handle.
 */
#include "platform/win32/system_info.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>
#include <sys/utsname.h>

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return FALSE;
    utsname name{};
    if (uname(&name) != 0)
        return FALSE;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    // Fields not parsed stay 0: the release "6.8.0-45-generic" gives 6, 8 and 0, and "6.8-rc1"
    // gives 6, 8 and 0.
    std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // Cut to the record's 127 characters when longer.
    const std::string text = std::string(name.sysname) + " " + name.release;
    const std::size_t count = std::min(text.size(), sizeof info->szCSDVersion - 1);
    std::memcpy(info->szCSDVersion, text.data(), count);
    info->szCSDVersion[count] = '\0';
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    // The address of a function-local static gives a stable, non-null handle.
    static char executableModule;
    return moduleName ? nullptr : &executableModule;
}
