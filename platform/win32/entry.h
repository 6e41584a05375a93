#pragma once
// The program's entry point. The process main (target lf_win32_entry, linked only into the
// player) calls WinMain with the executable's module, no previous instance, the command line
// after the program's path and SW_SHOWDEFAULT; the exit status is WinMain's result, or 1 when
// the run showed an error message box (MB_ICONERROR) and WinMain returned 0.
#include "platform/win32/win32_types.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
