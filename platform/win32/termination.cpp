#include "platform/win32/termination.h"

#include "platform/win32/sdl_bridge.h"
#include "platform/win32/window_table.h"

#include <SDL.h>

#include <csignal>

namespace win32 {
namespace {

volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void noteTermination(int)
{
    terminationRequested = 1;
}

void handle(int signal)
{
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = noteTermination;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on (loading reads on); the handler is then back to the default, so
    // a second signal ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

HWND showWindow()
{
    for (HWND window : liveWindows()) {
        const WindowRecord* record = findWindow(window);
        if (record->sdl && !record->parent && (record->style & WS_VISIBLE))
            return window;
    }
    return nullptr;
}

}  // namespace

void installTerminationHandlers()
{
    // The signals are ours alone: SDL would otherwise turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    handle(SIGINT);
    handle(SIGTERM);
}

void deliverTerminationRequest()
{
    if (!terminationRequested)
        return;
    const HWND window = showWindow();
    if (!window)
        return;
    terminationRequested = 0;
    requestClose(window);
}

}  // namespace win32
