// A program built on the player's entry: its WinMain acts out the ends a run can have.
#include "platform/win32/windows.h"

#include <cstdio>
#include <cstring>

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand)
{
    std::printf("[%s] %d %d %d\n", commandLine, instance != nullptr, previousInstance == nullptr,
                showCommand == SW_SHOWDEFAULT);
    if (std::strcmp(commandLine, "error") == 0) {
        MessageBoxA(nullptr, "Data file is corrupt", "Error!", MB_SYSTEMMODAL | MB_ICONERROR);
        return 0;
    }
    if (std::strcmp(commandLine, "window") == 0) {
        // A window left open is closed by the entry after WinMain.
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = "Probe";
        RegisterClassA(&windowClass);
        return CreateWindowExA(0, "Probe", "Probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                               nullptr, instance, nullptr)
                   ? 0
                   : 2;
    }
    if (std::strcmp(commandLine, "code") == 0)
        return 7;
    return 0;
}
