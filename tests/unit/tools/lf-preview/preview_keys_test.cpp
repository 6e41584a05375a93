// The preview's keys in a whole headless run on the virtual clock: key messages posted to the
// show's window before the run are taken by the first pass, and the seeks they ask for move
// demo time and the music together. Each case is a run of its own, from opening the display
// to shutdown, on a show folder made here (a long fade and a ramp of music whose every sound
// frame tells its position). A run registers the show's window class, which a process does
// once, as the player does; so each run happens in a child process of its own.
#include "preview_session.h"

#include "audio/music_player.h"
#include "display/display_context.h"
#include "platform/win32/virtual_clock.h"
#include "platform/win32/windows.h"
#include "services/demo_clock.h"
#include "services/singletons.h"
#include "shell/startup.h"
#include "sound_fixtures.h"
#include "timeline/command_list.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int fps = 10;
constexpr std::int32_t frameMs = 1000 / fps;

struct KeyCase {
    const char* name;
    std::int32_t from;
    std::vector<std::pair<UINT, WPARAM>> keys;
    std::int32_t seekTarget;  // demo time the keys lead to
};

// Names the case in test output instead of a dump of its bytes.
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class PreviewKeysTest : public testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(folder.path());
        setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
        setenv("LUMENFORGE_FIXED_FPS", "10", 1);
        setenv("LUMENFORGE_MAX_FRAMES", "60", 1);
        win32::virtualClockResetForTests();
        fs::create_directory("show");
        fixtures::writeFile("song.wav", fixtures::makeRampWav(44100 * 90));
        std::ofstream("show/music.txt") << "song.wav";
        std::ofstream("show/timeline.lfs")
            << "0:00:000 Animate Fade 0 600000 0 0 0x000000 {\"$controller\": [[0, 1.0]]}\n";
    }

    void TearDown() override
    {
        unsetenv("LUMENFORGE_MAX_FRAMES");
        unsetenv("LUMENFORGE_FIXED_FPS");
        win32::virtualClockResetForTests();
        fs::current_path(previous);
    }

    fixtures::TempDir folder;
    fs::path previous;
};

struct RunResult {
    std::int32_t last = -1;   // demo time of the last frame
    std::int32_t music = -1;  // the music's position at the end
};

// One preview run with the keys posted before it starts.
RunResult runPreview(const KeyCase& c)
{
    PreviewOptions options;
    options.folder = "show";
    options.from = c.from;
    CommandList commands;
    RunResult result;
    if (!openDisplay({320, 200, true}))
        return result;
    for (const auto& [message, key] : c.keys)
        PostMessageA(displayContext->window, message, key, 0);
    {
        PreviewSession session(options, commands, demoClock());
        result.last = session.run();
        result.music = musicPlayer->position();
    }
    shutDown(commands, result.last);
    return result;
}

RunResult runInChild(const KeyCase& c)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const RunResult result = runPreview(c);
        const bool written = write(channel[1], &result, sizeof result) == sizeof result;
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    RunResult result;
    if (read(channel[0], &result, sizeof result) != sizeof result)
        result = {};
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return result;
}

TEST_P(PreviewKeysTest, SeeksMoveDemoTimeAndMusicTogether)
{
    const KeyCase& c = GetParam();
    const auto [last, music] = runInChild(c);
    // The same show started at the seek's target, with no keys, for the frames it draws.
    const auto [direct, directMusic] = runInChild(KeyCase{c.name, c.seekTarget, {}, c.seekTarget});
    ASSERT_GE(direct, c.seekTarget);
    ASSERT_EQ(directMusic, direct + frameMs);

    // The keys were taken by the first pass, which drew at `from`; from the next frame on,
    // the show ran as if started at the target: one frame behind the direct run.
    EXPECT_EQ(last, direct - frameMs);
    // The music has played on from the target to the end of the last frame's time.
    EXPECT_EQ(music, last + frameMs);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PreviewKeysTest,
    testing::Values(KeyCase{"right", 5000, {{WM_KEYDOWN, VK_RIGHT}}, 6000},
                    KeyCase{"shiftRightThenLeft",
                            5000,
                            {{WM_KEYDOWN, VK_SHIFT},
                             {WM_KEYDOWN, VK_RIGHT},
                             {WM_KEYDOWN, VK_RIGHT},
                             {WM_KEYUP, VK_SHIFT},
                             {WM_KEYDOWN, VK_LEFT}},
                            24000},
                    KeyCase{"leftStopsAtZero", 500, {{WM_KEYDOWN, VK_LEFT}}, 0},
                    KeyCase{"shiftLeftBackwards", 30000, {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_LEFT}}, 20000},
                    KeyCase{"homeAfterRight", 5000, {{WM_KEYDOWN, VK_RIGHT}, {WM_KEYDOWN, VK_HOME}}, 5000}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

} // namespace
