#pragma once
// The thread's message queue (platform-internal): what PostMessageA, the SDL event pump and
// TranslateMessage add, and what PeekMessageA hands out.
#include "platform/win32/message.h"

namespace win32 {

enum class QueueEnd { back, front };

void postToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam, QueueEnd end = QueueEnd::back);
// Turns every pending SDL event into messages (sdl_events.cpp).
void pumpSdlEvents();
// Blocks until SDL has an event (turned into messages) or the timeout passes.
void waitForSdlEvent(int timeoutMilliseconds);

}  // namespace win32
