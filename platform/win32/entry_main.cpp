// The process entry of the player: hands over to WinMain and turns its end into the exit
// status of the headless contract.
#include "platform/win32/command_line.h"
#include "platform/win32/entry.h"
#include "platform/win32/exit_status.h"
#include "platform/win32/system_info.h"
#include "platform/win32/termination.h"
#include "platform/win32/window.h"

namespace {

// The arguments part of the command line: what follows the program token and its white space.
LPSTR argumentsOf(LPSTR line)
{
    char* cursor = line;
    if (*cursor == '"') {
        ++cursor;
        while (*cursor && *cursor != '"')
            ++cursor;
        if (*cursor == '"')
            ++cursor;
    } else {
        while (*cursor && *cursor != ' ' && *cursor != '\t')
            ++cursor;
    }
    while (*cursor == ' ' || *cursor == '\t')
        ++cursor;
    return cursor;
}

}  // namespace

int main()
{
    win32::installTerminationHandlers();
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, argumentsOf(GetCommandLineA()), SW_SHOWDEFAULT);
    return win32::endProcess(result);
}
