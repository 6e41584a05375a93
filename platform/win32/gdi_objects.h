#pragma once
// Device contexts of windows (platform-internal): BeginPaint and the dialog host draw through
// them into the window's own surface.
#include "platform/win32/win32_types.h"

namespace win32 {

// A device context that draws into the window's surface; released by releaseWindowDc.
HDC createWindowDc(HWND window);
void releaseWindowDc(HDC dc);
// Frees the surface a window's drawing has used (DestroyWindow).
void releaseWindowSurface(HWND window);

}  // namespace win32
