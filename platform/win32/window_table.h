#pragma once
// The live windows of the process (platform-internal). A window handle is a number that is
// never reused, so a stale or made-up handle finds nothing instead of freed memory.
#include "platform/win32/window.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace win32 {

// State a control class keeps per window (combo-box items, button state, ...).
struct ControlState {
    virtual ~ControlState() = default;
};

struct WindowRecord {
    HWND handle = nullptr;
    std::string className;
    WNDPROC procedure = nullptr;
    HCURSOR classCursor = nullptr;
    HICON classIcon = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    // Dialogs have the three extra values at 0, 8 and 16: DWLP_MSGRESULT, DWLP_DLGPROC,
    // DWLP_USER (dialog.cpp).
    bool isDialog = false;
    LONG_PTR dialogLongs[3]{};
    bool destroying = false;
    RECT rect{};
    bool needsPaint = false;
    bool minimized = false;
    SDL_Window* sdl = nullptr;  // owned; null for child windows
    std::unique_ptr<ControlState> control;
};

// Takes ownership and returns the new handle (also stored in the record).
HWND addWindow(std::unique_ptr<WindowRecord> record);
// The live record of a handle, or null.
WindowRecord* findWindow(HWND window);
// Removes the record and returns it (null when unknown); the caller finishes destroying it.
std::unique_ptr<WindowRecord> removeWindow(HWND window);
// Handles of the live windows in creation order (a copy: callers may destroy windows).
std::vector<HWND> liveWindows();
// The window whose SDL window has this id, or null.
WindowRecord* findWindowBySdlId(std::uint32_t sdlWindowId);

// The window's extra value at a non-negative index (dialogs only), or null.
LONG_PTR* extraLong(WindowRecord& record, int index);

// Class procedures of the built-in controls are registered before the first lookup.
struct WindowClass {
    std::string name;
    WNDPROC procedure = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    ATOM atom = 0;
};
const WindowClass* findWindowClass(LPCSTR nameOrAtom);

}  // namespace win32
