#include "platform/win32/exit_status.h"

#include "platform/win32/window.h"
#include "platform/win32/window_table.h"

#include <SDL.h>

namespace win32 {
namespace {

bool errorShown = false;

}  // namespace

void noteErrorBoxShown()
{
    errorShown = true;
}

bool errorBoxShown()
{
    return errorShown;
}

int processExitStatus(int winMainResult)
{
    // The program returns 0 on every path, also after its error box; the box decides.
    if (winMainResult != 0)
        return winMainResult;
    return errorShown ? 1 : 0;
}

int endProcess(int winMainResult)
{
    for (HWND window : liveWindows()) {
        if (IsWindow(window) && !GetParent(window))
            DestroyWindow(window);
    }
    SDL_Quit();
    return processExitStatus(winMainResult);
}

void resetErrorBoxForTests()
{
    errorShown = false;
}

}  // namespace win32
