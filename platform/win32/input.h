#pragma once
// Keyboard and mouse state shared by the SDL event pump and TranslateMessage
// (platform-internal).
#include "platform/win32/win32_types.h"

namespace win32 {

// The virtual-key code of an SDL key code; 0 for keys that have none here.
WPARAM virtualKeyFor(std::int32_t sdlKeycode);
// The character TranslateMessage makes of a key with the current modifier keys, or -1.
int characterForKey(WPARAM virtualKey);
// Client coordinates of the last mouse event.
POINT lastMousePosition();
void setLastMousePosition(POINT position);

}  // namespace win32
