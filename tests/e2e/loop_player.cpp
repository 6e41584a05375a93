// lumenforge_loop: the player for long-run tests only. Start-up, main loop and shutdown are the
// player's (src/shell/win_main.cpp), except that the end of the show starts it again from
// 0:00:000 instead of quitting: the channels emptied, the commands rewound, the render
// targets' clearing as start-up left it, the clock and the music back at the start. After each
// loop the figures line of loop_figures.h (the frames counted as the passes that drew one)
// goes to the debug output as
// "lumenforge_loop: loop N: ..."; LUMENFORGE_LOOPS=N (default 3) ends the run after N loops
// as closing the window would. Packed with a show by lf-pack like the player.
#include "audio/music_player.h"
#include "display/display_context.h"
#include "platform/win32/windows.h"
#include "resources/render_target_library.h"
#include "services/demo_clock.h"
#include "services/singletons.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "timeline/channel.h"
#include "timeline/command_list.h"
#include "tools/lf-preview/loop_figures.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

CommandList commandList;

void fail(const char* text)
{
    destroyAll(commandList);
    MessageBoxA(nullptr, text, "Error!", MB_SYSTEMMODAL | MB_ICONERROR);
}

int loopsWanted()
{
    const char* text = std::getenv("LUMENFORGE_LOOPS");
    const int loops = text ? std::atoi(text) : 0;
    return loops > 0 ? loops : 3;
}

std::vector<bool> clearFlags()
{
    std::vector<bool> flags;
    for (std::size_t i = 0; renderTargetLibrary && i < renderTargetLibrary->count(); ++i)
        flags.push_back(renderTargetLibrary->entry(i).clearEnabled);
    return flags;
}

void startAgain(const std::vector<bool>& flags, MainLoop& loop)
{
    resetChannels();
    commandList.rewind();
    for (std::size_t i = 0; i < flags.size() && i < renderTargetLibrary->count(); ++i)
        renderTargetLibrary->entry(i).clearEnabled = flags[i];
    // The music first, as lf-preview seeks: a sync that moving it lets fire cannot pull the
    // clock away from the start afterwards.
    musicPlayer->seekTo(0);
    demoClock().seek(0);
    loop.lastFrameTime = -1;
    displayContext->redrawRequested = true;
}

void play(MainLoop& loop)
{
    const std::vector<bool> flags = clearFlags();
    const int wanted = loopsWanted();
    auto loopStart = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (int loops = 0;;) {
        if (showFinished(commandList)) {
            const auto end = std::chrono::steady_clock::now();
            const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(end - loopStart);
            const std::string line = loopFiguresLine(++loops, measureLoop(wall.count(), frames));
            OutputDebugStringA(("lumenforge_loop: " + line + "\r\n").c_str());
            if (loops == wanted)
                return;
            startAgain(flags, loop);
            loopStart = end;
            frames = 0;
        }
        const std::int32_t before = loop.lastFrameTime;
        if (!loop.pass())
            return;
        frames += loop.lastFrameTime != before;
    }
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try {
        if (!startUp(commandList, demoClock()))
            return 0;
        MainLoop loop(commandList, demoClock());
        play(loop);
        shutDown(commandList, loop.lastFrameTime);
    } catch (const char* text) {
        fail(text);
    } catch (const std::string& text) {
        fail(text.c_str());
    }
    return 0;
}
