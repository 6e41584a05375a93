// The player's entry point: start-up, the main loop and shutdown inside the one handler that
// catches the text failures (a C string or a standard string, nothing else), tears down what
// was made in reverse order and shows the text in the "Error!" box.
#include "platform/win32/windows.h"
#include "services/demo_clock.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "timeline/command_list.h"

#include <string>

namespace {

// The timeline's commands in file order; filled at start-up, emptied at shutdown.
CommandList commandList;

void fail(const char* text)
{
    destroyAll(commandList);
    MessageBoxA(nullptr, text, "Error!", MB_SYSTEMMODAL | MB_ICONERROR);
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try {
        if (!startUp(commandList, demoClock()))
            return 0;
        MainLoop loop(commandList, demoClock());
        loop.run();
        shutDown(commandList, loop.lastFrameTime);
    } catch (const char* text) {
        fail(text);
    } catch (const std::string& text) {
        fail(text.c_str());
    }
    return 0;
}
