#pragma once
// What the other platform modules (d3d8, audio) need from the window layer. The system's code
// never includes this header.
#include "platform/win32/win32_types.h"

#include <functional>

struct SDL_Window;

namespace win32 {

// Starts SDL's video subsystem once per process. With neither DISPLAY nor WAYLAND_DISPLAY
// set (and no SDL_VIDEODRIVER chosen by the user) it selects SDL's offscreen driver, so
// windows and GL contexts exist without a display. False when SDL cannot start.
bool initSdlVideo();

// True when a real display is present (the offscreen driver was not chosen).
bool hasDisplay();

// The SDL window behind a window handle made by CreateWindowExA; null for other handles.
SDL_Window* sdlWindow(HWND window);

// Asks the window to close as if the user had pressed its close button (the message pump
// delivers WM_SYSCOMMAND/SC_CLOSE, then WM_CLOSE, to the window procedure).
void requestClose(HWND window);

// Minimise and restore as the Direct3D layer needs them to lose and regain its device: the
// listener runs inside the message pump when a window becomes minimised (true) or leaves that
// state (false), before the window procedure sees the matching WM_SIZE. Returns an id for
// removeMinimizeListener.
using MinimizeListener = std::function<void(HWND window, bool minimized)>;
int addMinimizeListener(MinimizeListener listener);
void removeMinimizeListener(int id);
// Runs every listener (the event pump calls it).
void notifyMinimizeListeners(HWND window, bool minimized);

}  // namespace win32
