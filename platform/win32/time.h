#pragma once
// Time services: the performance counter, the tick count and Sleep, on the monotonic clock.
// With LUMENFORGE_FIXED_FPS=N set, all of them read a virtual clock instead: it moves only
// when a frame is presented (by 1/N s) or when Sleep is called (by the milliseconds asked),
// so headless runs are repeatable and never wait for real time.
#include "platform/win32/win32_types.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
