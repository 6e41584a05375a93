// Cursor and icon handles. Cursors are the standard ones (the arrow); an icon is one of the
// executable's registered icon resources or a standard icon.
#include "platform/win32/gdi_objects.h"
#include "platform/win32/resources.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/window.h"

#include <SDL.h>

namespace win32 {
namespace {

// Standard cursor and icon handles are the resource numbers themselves, offset so that they
// never collide with the executable's icons (which use the resource number plus 1).
constexpr std::uintptr_t kStandardBase = 0x100000;

struct CursorState {
    int displayCount = 0;
    HCURSOR current = nullptr;
    bool currentSet = false;
};

CursorState& cursorState()
{
    static CursorState state;
    return state;
}

HCURSOR standardHandle(LPCSTR name)
{
    return reinterpret_cast<HCURSOR>(kStandardBase + reinterpret_cast<std::uintptr_t>(name));
}

// The cursor shows while the display count is not negative and a cursor is set.
void applyCursorVisibility()
{
    const CursorState& state = cursorState();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    const bool visible = state.displayCount >= 0 && (!state.currentSet || state.current);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

std::optional<WORD> resourceIconId(HICON icon)
{
    const auto handle = reinterpret_cast<std::uintptr_t>(icon);
    if (handle == 0 || handle > 0x10000)
        return std::nullopt;
    return static_cast<WORD>(handle - 1);
}

}  // namespace win32

int ShowCursor(BOOL show)
{
    win32::CursorState& state = win32::cursorState();
    state.displayCount += show ? 1 : -1;
    win32::applyCursorVisibility();
    return state.displayCount;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    win32::CursorState& state = win32::cursorState();
    const HCURSOR previous = state.current;
    state.current = cursor;
    state.currentSet = true;
    win32::applyCursorVisibility();
    return previous;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Only the standard cursors exist: a null instance and a standard number.
    if (instance || !name || !IS_INTRESOURCE(name) || name != IDC_ARROW)
        return nullptr;
    return win32::standardHandle(name);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    if (!instance)
        return name == IDI_APPLICATION ? win32::standardHandle(name) : nullptr;
    const WORD id = LOWORD(reinterpret_cast<std::uintptr_t>(name));
    if (win32::findResource(win32::ResourceKind::icon, id).empty())
        return nullptr;
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(id) + 1);
}
