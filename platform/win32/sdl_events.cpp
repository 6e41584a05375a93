// SDL events become the window messages a Win32 program receives: keys, mouse buttons and
// motion, the close button, exposure, minimise/restore and focus.
#include "platform/win32/input.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/window_table.h"

#include <SDL.h>

namespace win32 {
namespace {

// Events that name no window (or a window of another module) go to the first visible
// top-level window.
WindowRecord* targetWindow(Uint32 sdlWindowId)
{
    // Events for a known SDL window go to its record. Otherwise the first live window that has an
    // SDL window and WS_VISIBLE takes them, in liveWindows order; null drops the event.
    if (WindowRecord* record = findWindowBySdlId(sdlWindowId))
        return record;
    for (HWND window : liveWindows()) {
        WindowRecord* record = findWindow(window);
        if (record->sdl && (record->style & WS_VISIBLE))
            return record;
    }
    return nullptr;
}

WPARAM modifierFlags(Uint32 buttons)
{
    WPARAM flags = 0;
    // Button flags come from the mask passed in; Shift and Ctrl are read from SDL's current
    // modifier state.
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    const SDL_Keymod modifiers = SDL_GetModState();
    if (modifiers & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (modifiers & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

LPARAM pointParameter(int x, int y)
{
    // Records the last mouse position for each posted button or move. Each coordinate keeps its
    // low 16 bits, so x = -1 is packed as 0xFFFF.
    setLastMousePosition(POINT{x, y});
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

void postKey(const SDL_KeyboardEvent& key)
{
    WindowRecord* record = targetWindow(key.windowID);
    const WPARAM virtualKey = virtualKeyFor(key.keysym.sym);
    // Keys with no virtual-key mapping are not posted.
    if (!record || virtualKey == 0)
        return;
    // lParam: repeat count 1, scan code in bits 16-23, previous state in bit 30, transition
    // in bit 31.
    DWORD bits = 1u | ((static_cast<DWORD>(key.keysym.scancode) & 0xFF) << 16);
    if (key.repeat)
        bits |= 1u << 30;
    // A key-up sets both bit 30 and bit 31: scan code 4 gives 0x00040001 on first press,
    // 0x40040001 on auto-repeat and 0xC0040001 on release.
    if (key.type == SDL_KEYUP)
        bits |= 3u << 30;
    postToQueue(record->handle, key.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, virtualKey, static_cast<LPARAM>(bits));
}

void postButton(const SDL_MouseButtonEvent& button)
{
    WindowRecord* record = targetWindow(button.windowID);
    if (!record)
        return;
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    UINT message = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    // Other buttons, such as SDL's X1 and X2, post nothing.
    default:
        return;
    }
    // The flags tell the buttons held after the event, as in Win32.
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    if (down)
        buttons |= SDL_BUTTON(button.button);
    else
        buttons &= ~SDL_BUTTON(button.button);
    postToQueue(record->handle, message, modifierFlags(buttons), pointParameter(button.x, button.y));
}

void postMotion(const SDL_MouseMotionEvent& motion)
{
    WindowRecord* record = targetWindow(motion.windowID);
    if (!record)
        return;
    const HWND window = record->handle;
    // The cursor is set (sent, not posted) before the move is queued, as Win32 does.
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // motion.state already holds the buttons pressed during the move.
    postToQueue(window, WM_MOUSEMOVE, modifierFlags(motion.state), pointParameter(motion.x, motion.y));
}

void setMinimized(WindowRecord& record, bool minimized)
{
    // Only a change of state notifies listeners, so repeated minimise or restore events call them
    // once per transition.
    if (record.minimized == minimized)
        return;
    record.minimized = minimized;
    notifyMinimizeListeners(record.handle, minimized);
}

void handleWindowEvent(const SDL_WindowEvent& event)
{
    // Unlike input events, window events for windows outside the table are ignored.
    WindowRecord* record = findWindowBySdlId(event.windowID);
    if (!record)
        return;
    const HWND window = record->handle;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        postToQueue(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // Painting is only flagged here; no message is posted.
        record->needsPaint = true;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Listeners run now, synchronously, while WM_SIZE waits in the queue, so they act before
        // the window procedure sees it.
        setMinimized(*record, true);
        postToQueue(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: {
        setMinimized(*record, false);
        int width = 0;
        int height = 0;
        // The current size is read from SDL rather than from the event.
        SDL_GetWindowSize(record->sdl, &width, &height);
        postToQueue(window, WM_SIZE, event.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
        record->needsPaint = true;
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Size changes while minimised post nothing; the later restore posts the size.
        if (!record->minimized) {
            postToQueue(window, WM_SIZE, SIZE_RESTORED,
                        MAKELPARAM(static_cast<WORD>(event.data1), static_cast<WORD>(event.data2)));
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Focus changes become WM_ACTIVATEAPP, with wParam TRUE on gain and FALSE on loss.
        postToQueue(window, WM_ACTIVATEAPP, TRUE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        postToQueue(window, WM_ACTIVATEAPP, FALSE, 0);
        break;
    default:
        break;
    }
}

void translateEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        postKey(event.key);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        postButton(event.button);
        break;
    case SDL_MOUSEMOTION:
        postMotion(event.motion);
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        break;
    default:
        break;
    }
}

}  // namespace

void pumpSdlEvents()
{
    // Before SDL video is started there is nothing to poll.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    // Drains every pending event, translating each in arrival order.
    while (SDL_PollEvent(&event))
        translateEvent(event);
}

void waitForSdlEvent(int timeoutMilliseconds)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    // Handles at most one event; on timeout nothing is posted and the call returns.
    if (SDL_WaitEventTimeout(&event, timeoutMilliseconds))
        translateEvent(event);
}

}  // namespace win32
