/*
 * Checks formatDemoTime and DemoClock on a virtual clock whose time moves only through Sleep. Each
 * DemoClockTest starts its clock 123456 ms into the virtual counter with a RecordingMusic
 * attached, so reads count from the start call, not from counter zero. Pause toggles freeze the
 * clock at the value last read and pass each new state to the music. Resync compares the clock
 * with a music position: drift up to 100 ms is kept, larger drift rebases the clock onto the music
 * and writes one line to stderr.
 */
#include "services/demo_clock.h"

#include "platform/win32/time.h"
#include "platform/win32/virtual_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Minutes, seconds and three-digit milliseconds come from truncating division, so a negative input
// carries its sign into every field: -61001 is -1 min, remainder -1001, so -1 s and -1 ms;
// INT32_MIN gives -35791 min, remainder -23648, so -23 s and -648 ms.
TEST(FormatDemoTime, MinutesSecondsMilliseconds)
{
    struct Case {
        std::int32_t ms;
        const char* text;
    };
    for (const Case c : {Case{83456, "1:23:456"}, Case{-1, "0:00:-01"}, Case{3600000, "60:00:000"},
                         Case{0, "0:00:000"}, Case{12000, "0:12:000"}, Case{-61001, "-1:-1:-01"},
                         Case{INT32_MIN, "-35791:-23:-648"}}) {
        EXPECT_EQ(formatDemoTime(c.ms), c.text) << c.ms;
    }
}

// Records each setPaused argument in call order, so a test can check both how often and in which
// direction the clock paused the music.
class RecordingMusic : public PausableMusic {
public:
    void setPaused(bool paused) override { calls.push_back(paused); }
    std::vector<bool> calls;
};

// Time moves only through Sleep, on the virtual clock.
class DemoClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("LUMENFORGE_FIXED_FPS", "50", 1);
        win32::virtualClockResetForTests();
        // The counter is moved ahead before start so that a read of 0 right after start shows the
        // clock counts from its own start point.
        Sleep(123456);
        clock.setMusic(&music);
        clock.start();
    }
    void TearDown() override
    {
        unsetenv("LUMENFORGE_FIXED_FPS");
        win32::virtualClockResetForTests();
    }

    // Captures stderr across exactly one resync and returns whatever it logged, empty when the
    // drift was tolerated.
    std::string resyncLog(std::int32_t musicMs)
    {
        ::testing::internal::CaptureStderr();
        clock.resync(musicMs);
        return ::testing::internal::GetCapturedStderr();
    }

    RecordingMusic music;
    DemoClock clock;
};

TEST_F(DemoClockTest, CountsFromStart)
{
    EXPECT_EQ(clock.read(), 0);
    Sleep(1500);
    EXPECT_EQ(clock.read(), 1500);
    EXPECT_TRUE(music.calls.empty());
}

TEST_F(DemoClockTest, PauseFreezesAtTheLastReadAndResumesWithoutAJump)
{
    Sleep(1000);
    EXPECT_EQ(clock.read(), 1000);
    Sleep(40); // the key arrives after the pass that read the time
    // The toggle comes 40 ms after the last read, yet the frozen value is that read (1000), not
    // 1040.
    clock.togglePause();
    EXPECT_TRUE(clock.isPaused());
    Sleep(3600000);
    EXPECT_EQ(clock.read(), 1000);
    // Resuming continues from the frozen 1000: neither the paused hour nor the 40 ms before the
    // toggle count, and only the 20 ms slept afterwards is added.
    clock.togglePause();
    EXPECT_EQ(clock.read(), 1000);
    Sleep(20);
    EXPECT_EQ(clock.read(), 1020);
    EXPECT_EQ(music.calls, (std::vector<bool>{true, false}));
}

TEST_F(DemoClockTest, PausePressedTwiceInOneDrain)
{
    Sleep(500);
    EXPECT_EQ(clock.read(), 500);
    Sleep(30);
    // Two toggles in one go still reach the music twice, and the 30 ms since the last read are
    // dropped, leaving 500.
    clock.togglePause();
    clock.togglePause();
    EXPECT_FALSE(clock.isPaused());
    EXPECT_EQ(music.calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(clock.read(), 500);
}

TEST_F(DemoClockTest, DriftUpTo100MsIsTolerated)
{
    Sleep(10000);
    // Exactly 100 ms either way is still tolerated, so the bound is inclusive; the clock stays at
    // 10000 and nothing is logged.
    for (const std::int32_t musicMs : {9900, 10100, 10000}) {
        EXPECT_EQ(resyncLog(musicMs), "") << musicMs;
        EXPECT_EQ(clock.read(), 10000);
    }
}

TEST_F(DemoClockTest, DriftBeyond100MsRebasesAndLogs)
{
    struct Case {
        std::int32_t musicMs;
        const char* line;
    };
    // The logged drift is clock minus music: 10000 - 9899 = 101 and 10000 - 10101 = -101; the time
    // in the line is the music position in formatDemoTime form.
    for (const Case c : {Case{9899, "Lumenforge: Sync with music at 0:09:899 lost: 101 ms\r\n"},
                         Case{10101, "Lumenforge: Sync with music at 0:10:101 lost: -101 ms\r\n"}}) {
        // Restarted per case, so each one measures exactly 10000 ms from its own start.
        clock.start();
        Sleep(10000);
        EXPECT_EQ(resyncLog(c.musicMs), c.line);
        EXPECT_EQ(clock.read(), c.musicMs);
    }
}

TEST_F(DemoClockTest, ResyncWhilePausedKeepsTheFrozenTime)
{
    Sleep(2000);
    EXPECT_EQ(clock.read(), 2000);
    clock.togglePause();
    Sleep(5000);
    // The music is paused too, so demo time has drifted 5000 ms ahead in counter terms.
    EXPECT_EQ(resyncLog(2000), "Lumenforge: Sync with music at 0:02:000 lost: 5000 ms\r\n");
    // Although resync logged the 5000 ms gap, the paused clock still reads its frozen 2000, and
    // resuming keeps it there.
    EXPECT_EQ(clock.read(), 2000);
    clock.togglePause();
    EXPECT_EQ(clock.read(), 2000);
}

} // namespace
