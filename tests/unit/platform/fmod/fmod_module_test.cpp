// Loads the built "fmod.dll" the way the player does (by decorated entry-point names) and
// drives it under the virtual clock, which the module follows through this program's
// exported time services.
#include "platform/fmod/fmod.h"

#include "platform/win32/virtual_clock.h"
#include "sound_fixtures.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Members initialise in declaration order, so library is opened before any entry lookup. A failed
// dlopen leaves every entry null instead of crashing construction, and SetUp then reports it. The
// number after @ is the byte size of the arguments, for example three 4-byte arguments for
// Init@12.
struct FmodModule {
    void* library = dlopen(LF_FMOD_MODULE, RTLD_NOW | RTLD_LOCAL);

    template <typename Fn>
    Fn entry(const char* decorated) const
    {
        return library ? reinterpret_cast<Fn>(dlsym(library, decorated)) : nullptr;
    }

    FSOUND_SetOutputFn setOutput = entry<FSOUND_SetOutputFn>("_FSOUND_SetOutput@4");
    FSOUND_GetNumDriversFn getNumDrivers = entry<FSOUND_GetNumDriversFn>("_FSOUND_GetNumDrivers@0");
    FSOUND_GetDriverNameFn getDriverName = entry<FSOUND_GetDriverNameFn>("_FSOUND_GetDriverName@4");
    FSOUND_SetDriverFn setDriver = entry<FSOUND_SetDriverFn>("_FSOUND_SetDriver@4");
    FSOUND_SetHWNDFn setHwnd = entry<FSOUND_SetHWNDFn>("_FSOUND_SetHWND@4");
    FSOUND_InitFn init = entry<FSOUND_InitFn>("_FSOUND_Init@12");
    FSOUND_CloseFn close = entry<FSOUND_CloseFn>("_FSOUND_Close@0");
    FSOUND_Stream_OpenFileFn openFile = entry<FSOUND_Stream_OpenFileFn>("_FSOUND_Stream_OpenFile@12");
    FSOUND_Stream_CloseFn streamClose = entry<FSOUND_Stream_CloseFn>("_FSOUND_Stream_Close@4");
    FSOUND_Stream_PlayFn play = entry<FSOUND_Stream_PlayFn>("_FSOUND_Stream_Play@8");
    FSOUND_Stream_StopFn stop = entry<FSOUND_Stream_StopFn>("_FSOUND_Stream_Stop@4");
    FSOUND_Stream_SetTimeFn setTime = entry<FSOUND_Stream_SetTimeFn>("_FSOUND_Stream_SetTime@8");
    FSOUND_Stream_GetTimeFn getTime = entry<FSOUND_Stream_GetTimeFn>("_FSOUND_Stream_GetTime@4");
    FSOUND_Stream_SetSynchCallbackFn setSynchCallback = entry<FSOUND_Stream_SetSynchCallbackFn>("_FSOUND_Stream_SetSynchCallback@12");
    FSOUND_Stream_AddSynchPointFn addSynchPoint = entry<FSOUND_Stream_AddSynchPointFn>("_FSOUND_Stream_AddSynchPoint@12");
    FSOUND_Stream_DeleteSynchPointFn deleteSynchPoint = entry<FSOUND_Stream_DeleteSynchPointFn>("_FSOUND_Stream_DeleteSynchPoint@8");
    FSOUND_SetPausedFn setPaused = entry<FSOUND_SetPausedFn>("_FSOUND_SetPaused@8");
    FSOUND_Stream_GetLengthMsFn getLengthMs = entry<FSOUND_Stream_GetLengthMsFn>("_FSOUND_Stream_GetLengthMs@4");
    FSOUND_GetErrorFn getError = entry<FSOUND_GetErrorFn>("_FSOUND_GetError@0");

    // FSOUND_LOADMEMORY makes the first argument point at the file bytes and the third give their
    // length.
    FSOUND_STREAM* open(const std::vector<std::byte>& file) const
    {
        return openFile(reinterpret_cast<const char*>(file.data()), FSOUND_LOADMEMORY | FSOUND_LOOP_OFF, static_cast<int>(file.size()));
    }
};

class FmodModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fixed 50 frames per second is set before the clock is reset, so each advanced frame is
        // 20 milliseconds of stream time.
        setenv("LUMENFORGE_FIXED_FPS", "50", 1);
        win32::virtualClockResetForTests();
        ASSERT_NE(fmod.library, nullptr) << dlerror();
    }
    void TearDown() override
    {
        // Closing the engine after each test lets the next test's init succeed instead of
        // reporting busy.
        if (fmod.close)
            fmod.close();
        unsetenv("LUMENFORGE_FIXED_FPS");
        win32::virtualClockResetForTests();
    }
    static void advance(int frames)
    {
        for (int i = 0; i < frames; ++i)
            win32::virtualClockAdvanceFrame();
    }
    // Asks for 32 channels, numbered 0 to 31, which is why playing on channel 32 later fails.
    void initialise() { ASSERT_TRUE(fmod.init(44100, 32, 0)); }

    FmodModule fmod;
};

TEST_F(FmodModuleTest, ExportsEveryEntryPointUnderItsDecoratedName)
{
    const char* names[] = {"_FSOUND_SetOutput@4", "_FSOUND_GetNumDrivers@0", "_FSOUND_GetDriverName@4", "_FSOUND_SetDriver@4",
                           "_FSOUND_SetHWND@4", "_FSOUND_Init@12", "_FSOUND_Close@0", "_FSOUND_Stream_OpenFile@12",
                           "_FSOUND_Stream_Close@4", "_FSOUND_Stream_Play@8", "_FSOUND_Stream_Stop@4", "_FSOUND_Stream_SetTime@8",
                           "_FSOUND_Stream_GetTime@4", "_FSOUND_Stream_SetSynchCallback@12", "_FSOUND_Stream_AddSynchPoint@12",
                           "_FSOUND_Stream_DeleteSynchPoint@8", "_FSOUND_SetPaused@8", "_FSOUND_Stream_GetLengthMs@4",
                           "_FSOUND_GetError@0"};
    for (const char* name : names)
        EXPECT_NE(dlsym(fmod.library, name), nullptr) << name;
    // Nothing of the engine leaks out under an undecorated name.
    EXPECT_EQ(dlsym(fmod.library, "FSOUND_Init"), nullptr);
    EXPECT_EQ(dlsym(fmod.library, "_FSOUND_Init$12"), nullptr);
}

TEST_F(FmodModuleTest, CallsReportFmodErrorCodes)
{
    const auto wav = fixtures::makeRampWav(44100);
    // Opening before init fails.
    EXPECT_EQ(fmod.open(wav), nullptr);
    EXPECT_EQ(fmod.getError(), FMOD_ERR_UNINITIALIZED);
    EXPECT_FALSE(fmod.setDriver(500));
    EXPECT_EQ(fmod.getError(), FMOD_ERR_INVALID_PARAM);
    // A successful call resets the error code to FMOD_ERR_NONE.
    EXPECT_TRUE(fmod.setOutput(FSOUND_OUTPUT_DSOUND));
    EXPECT_EQ(fmod.getError(), FMOD_ERR_NONE);

    initialise();
    EXPECT_FALSE(fmod.init(44100, 32, 0));
    EXPECT_EQ(fmod.getError(), FMOD_ERR_BUSY);
    // After init even a valid driver index is refused as busy.
    EXPECT_FALSE(fmod.setDriver(0));
    EXPECT_EQ(fmod.getError(), FMOD_ERR_BUSY);

    const std::vector<std::byte> garbage(300, std::byte{0x33});
    EXPECT_EQ(fmod.open(garbage), nullptr);
    EXPECT_EQ(fmod.getError(), FMOD_ERR_FILE_FORMAT);
    // Without FSOUND_LOADMEMORY the string is taken as a path.
    EXPECT_EQ(fmod.openFile("no such music.ogg", FSOUND_LOOP_OFF, 0), nullptr);
    EXPECT_EQ(fmod.getError(), FMOD_ERR_FILE_NOTFOUND);

    FSOUND_STREAM* stream = fmod.open(wav);
    ASSERT_NE(stream, nullptr);
    // 44100 samples is the whole one-second stream, so the offset lies at its end.
    EXPECT_EQ(fmod.addSynchPoint(stream, 44100, 0), -1);  // at the very end: never reached
    EXPECT_EQ(fmod.getError(), FMOD_ERR_INVALID_PARAM);
    // 1001 milliseconds lies past the one-second length, and index 7 names no synch point.
    EXPECT_FALSE(fmod.setTime(stream, 1001));
    EXPECT_FALSE(fmod.deleteSynchPoint(stream, 7));
    EXPECT_EQ(fmod.play(32, stream), -1);
    EXPECT_EQ(fmod.getError(), FMOD_ERR_CHANNEL_ALLOC);
    // Channel 5 has nothing playing.
    EXPECT_FALSE(fmod.setPaused(5, 1));
    EXPECT_EQ(fmod.getError(), FMOD_ERR_INVALID_PARAM);
    // A pointer that open never returned is refused, and its time reads 0.
    auto* foreign = reinterpret_cast<FSOUND_STREAM*>(const_cast<std::byte*>(garbage.data()));
    EXPECT_FALSE(fmod.streamClose(foreign));
    EXPECT_EQ(fmod.getTime(foreign), 0);
    EXPECT_EQ(fmod.getError(), FMOD_ERR_INVALID_PARAM);
    EXPECT_TRUE(fmod.streamClose(stream));
}

TEST_F(FmodModuleTest, StreamTimeFollowsTheHostsVirtualClock)
{
    initialise();
    FSOUND_STREAM* stream = fmod.open(fixtures::makeRampWav(20 * 44100));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fmod.getLengthMs(stream), 20000);
    const int channel = fmod.play(0, stream);
    ASSERT_EQ(channel, 0);

    // 50 frames at 50 per second is 1000 milliseconds.
    advance(50);
    EXPECT_EQ(fmod.getTime(stream), 1000);
    ASSERT_TRUE(fmod.setPaused(channel, 1));
    // While paused the clock moves on but the stream time does not.
    advance(50);
    EXPECT_EQ(fmod.getTime(stream), 1000);
    ASSERT_TRUE(fmod.setPaused(channel, 0));
    ASSERT_TRUE(fmod.setTime(stream, 12345));
    EXPECT_EQ(fmod.getTime(stream), 12345);
    // 5 frames add 100 milliseconds: 12345 + 100 = 12445.
    advance(5);
    EXPECT_EQ(fmod.getTime(stream), 12445);
    // Stop rewinds.
    ASSERT_TRUE(fmod.stop(stream));
    advance(5);
    EXPECT_EQ(fmod.getTime(stream), 0);
}

struct CallbackLog {
    // Static, so the plain callback function can reach it. Tests clear it before use.
    static inline std::vector<std::pair<int, int>> calls;  // (point user data, callback user data)
    // The module passes a null buffer and hands the synch point's own user data in len.
    static signed char record(FSOUND_STREAM*, void* buff, int len, int userdata)
    {
        EXPECT_EQ(buff, nullptr);
        calls.emplace_back(len, userdata);
        return 1;
    }
};

TEST_F(FmodModuleTest, SynchPointsCallTheStreamCallbackAsPlaybackPassesThem)
{
    initialise();
    FSOUND_STREAM* stream = fmod.open(fixtures::makeRampWav(12 * 44100));
    ASSERT_NE(stream, nullptr);
    CallbackLog::calls.clear();
    // 5000 * 441 / 10 = 220500 samples, 5 seconds at 44100 per second; the second point is 10
    // seconds. Points get indices 0 and 1 in the order they are added.
    ASSERT_EQ(fmod.addSynchPoint(stream, 5000 * 441 / 10, 5), 0);
    ASSERT_EQ(fmod.addSynchPoint(stream, 10000 * 441 / 10, 10), 1);
    // The callback may be set after the points.
    ASSERT_TRUE(fmod.setSynchCallback(stream, CallbackLog::record, 77));
    ASSERT_GE(fmod.play(FSOUND_FREE, stream), 0);

    // 249 frames is 4.98 seconds, just before the first point. Each check follows a getTime call
    // so the log matches the stream position.
    advance(249);
    fmod.getTime(stream);
    EXPECT_TRUE(CallbackLog::calls.empty());
    // 251 frames is 5.02 seconds, past the first point only.
    advance(2);
    fmod.getTime(stream);
    EXPECT_EQ(CallbackLog::calls, (std::vector<std::pair<int, int>>{{5, 77}}));
    ASSERT_TRUE(fmod.deleteSynchPoint(stream, 1));
    // With the 10-second point deleted, running past the 12-second end adds no call.
    advance(400);
    fmod.getTime(stream);
    EXPECT_EQ(CallbackLog::calls.size(), 1u);
}

TEST_F(FmodModuleTest, NoSoundOutputStillRunsStreamsInRealTime)
{
    // Real time, not the virtual clock.
    unsetenv("LUMENFORGE_FIXED_FPS");
    win32::virtualClockResetForTests();
    ASSERT_TRUE(fmod.setOutput(FSOUND_OUTPUT_NOSOUND));
    initialise();
    FSOUND_STREAM* stream = fmod.open(fixtures::makeRampWav(30 * 44100));
    CallbackLog::calls.clear();
    // 2205 samples is 50 milliseconds, inside the 100 milliseconds polled for.
    ASSERT_EQ(fmod.addSynchPoint(stream, 2205, 1), 0);
    ASSERT_TRUE(fmod.setSynchCallback(stream, CallbackLog::record, 0));
    ASSERT_EQ(fmod.play(0, stream), 0);
    // Polls real time for up to 500 x 10 milliseconds, stopping once 100 milliseconds of stream
    // have played.
    for (int i = 0; i < 500 && fmod.getTime(stream) < 100; ++i)
        usleep(10'000);
    EXPECT_GE(fmod.getTime(stream), 100);
    EXPECT_EQ(CallbackLog::calls.size(), 1u);
    // Later tests load the same module, so this keeps the NOSOUND output from carrying over into
    // them.
    fmod.setOutput(FSOUND_OUTPUT_DSOUND);
}

}  // namespace
