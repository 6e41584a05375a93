/*
 * Starts SDL's video subsystem with the hints the window layer needs and maps window handles to
 * SDL windows through the window table. Close requests become queued WM_SYSCOMMAND messages. It
 * also keeps a process-wide table of minimise listeners keyed by ids that only increase, so an id
 * is not reused within a process.
 */
#include "platform/win32/sdl_bridge.h"

#include "platform/win32/message.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_table.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace win32 {
namespace {

bool environmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

std::map<int, MinimizeListener>& minimizeListeners()
{
    static std::map<int, MinimizeListener> listeners;
    return listeners;
}

}  // namespace

bool initSdlVideo()
{
    // When video is already started, whether by this code or other code, the hints below are not
    // applied again.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (!environmentSet("SDL_VIDEODRIVER") && !environmentSet("DISPLAY") && !environmentSet("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // SIGINT and SIGTERM are the layer's own (termination.h), not quit events, and closing
    // the last window is the window procedure's business alone.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool hasDisplay()
{
    if (!initSdlVideo())
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // The dummy driver counts as no display as well.
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

SDL_Window* sdlWindow(HWND window)
{
    const WindowRecord* record = findWindow(window);
    return record ? record->sdl : nullptr;
}

void requestClose(HWND window)
{
    if (findWindow(window))
        postToQueue(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

int addMinimizeListener(MinimizeListener listener)
{
    // Ids start at 1 and increase by one per call.
    static int nextId = 1;
    const int id = nextId++;
    minimizeListeners().emplace(id, std::move(listener));
    return id;
}

void removeMinimizeListener(int id)
{
    minimizeListeners().erase(id);
}

void notifyMinimizeListeners(HWND window, bool minimized)
{
    // A copy, so a listener may remove itself.
    const auto listeners = minimizeListeners();
    // The map is ordered by id, so listeners run in registration order.
    for (const auto& [id, listener] : listeners)
        listener(window, minimized);
}

}  // namespace win32
