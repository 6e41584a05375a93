// The preview's keys in a whole headless run on the virtual clock: key messages posted to the
// show's window before the run are taken by the first pass, and the seeks they ask for move
// demo time and the music together; Space, Esc, F5 and a click do what the help says, and
// music.txt is read as a packed show holds it. Each case is a run of its own, from opening the display
// to shutdown, on a show folder made here (a long fade and a ramp of music whose every sound
// frame tells its position). A run registers the show's window class, which a process does
// once, as the player does; so each run happens in a child process of its own.
#include "preview_session.h"

#include "audio/music_player.h"
#include "display/display_context.h"
#include "platform/win32/termination.h"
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

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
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
    int pausedForMs = 0;      // when above 0, the run is asked to end (SIGTERM) once it has been paused this long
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
    char title[400] = {};     // the window's title at the end
};

// One preview run with the keys posted before it starts.
RunResult runPreview(const KeyCase& c)
{
    PreviewOptions options;
    options.show = "show";
    options.from = c.from;
    options.width = 320;
    options.height = 200;
    options.windowed = true;
    CommandList commands;
    RunResult result;
    if (!openDisplay(previewPlacement(options)))
        return result;
    for (const auto& [message, key] : c.keys)
        PostMessageA(displayContext->window, message, key, 0);
    if (c.pausedForMs > 0) {
        // A paused show presents no frames, so the frame limit never ends it. The watcher only
        // reads the pause flag (set once by the first pass, which then draws its frame); a run
        // that never pauses ends at the frame limit instead.
        win32::installTerminationHandlers();
        std::thread([&clock = demoClock(), after = c.pausedForMs] {
            while (!clock.isPaused())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(after));
            kill(getpid(), SIGTERM);
        }).detach();
    }
    {
        PreviewSession session(options, commands, demoClock());
        result.last = session.run();
        result.music = musicPlayer->position();
        GetWindowTextA(displayContext->window, result.title, sizeof result.title);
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
    const auto [last, music, title] = runInChild(c);
    // The same show started at the seek's target, with no keys, for the frames it draws.
    const auto [direct, directMusic, directTitle] = runInChild(KeyCase{c.name, c.seekTarget, {}, c.seekTarget});
    ASSERT_GE(direct, c.seekTarget);
    ASSERT_EQ(directMusic, direct + frameMs);

    // The keys were taken by the first pass, which drew at `from`; from the next frame on,
    // the show ran as if started at the target: one frame behind the direct run.
    EXPECT_EQ(last, direct - frameMs);
    // The music has played on from the target to the end of the last frame's time.
    EXPECT_EQ(music, last + frameMs);
}

// Keys that do not seek: Space pauses the clock and the music, Esc quits after the pass that
// took it, F5 reloads everything and plays on, and a click (a preview is an editor's window)
// changes nothing.
TEST_F(PreviewKeysTest, SpaceEscF5AndAClick)
{
    constexpr std::int32_t from = 5000;
    const RunResult plain = runInChild(KeyCase{"plain", from, {}, from});
    ASSERT_GT(plain.last, from + 30 * frameMs);
    EXPECT_STREQ(plain.title, "lf-preview show: loaded");

    // Paused from the first pass on for half a second of real time: demo time and music stand.
    // (The first pass takes the key before it draws, so its frame is the only one.)
    const RunResult paused = runInChild(KeyCase{"space", from, {{WM_KEYDOWN, VK_SPACE}}, from, 500});
    EXPECT_EQ(paused.last, from);
    EXPECT_LE(paused.music, from + frameMs);
    EXPECT_GE(paused.music, from);

    // Esc is taken at the start of the first pass, which then draws nothing.
    const RunResult quit = runInChild(KeyCase{"esc", from, {{WM_CHAR, 27}}, from});
    EXPECT_EQ(quit.last, -1);

    const RunResult reloaded = runInChild(KeyCase{"f5", from, {{WM_KEYDOWN, VK_F1 + 4}}, from});
    EXPECT_STREQ(reloaded.title, "lf-preview show: reloaded");
    // The reload continues at the same time: the frame it drew again is all it costs.
    EXPECT_EQ(reloaded.last, plain.last - frameMs);
    EXPECT_EQ(reloaded.music, reloaded.last + frameMs);

    const RunResult clicked = runInChild(KeyCase{"click", from, {{WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}}, from});
    EXPECT_EQ(clicked.last, plain.last);
}

// music.txt as an editor saves it, with a line end: the music plays as in the packed show,
// which stores the name alone. A name that cannot be loaded is said in the title.
TEST_F(PreviewKeysTest, MusicTxtWithALineEndPlaysAndMissingMusicIsSaid)
{
    std::ofstream("show/music.txt", std::ios::trunc) << "song.wav\r\n";
    const RunResult played = runInChild(KeyCase{"lineEnd", 5000, {}, 5000});
    ASSERT_GT(played.last, 5000);
    EXPECT_EQ(played.music, played.last + frameMs);
    EXPECT_STREQ(played.title, "lf-preview show: loaded");

    std::ofstream("show/music.txt", std::ios::trunc) << "gone.wav\n";
    const RunResult silent = runInChild(KeyCase{"missing", 5000, {}, 5000});
    EXPECT_EQ(silent.music, -1);
    EXPECT_EQ(std::string(silent.title),
              "lf-preview show: loaded; music \"gone.wav\" not loaded (it is looked for in the current directory, " +
                  fs::current_path().string() + "): playing without music");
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
