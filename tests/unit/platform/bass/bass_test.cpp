/*
 * Tests the BASS audio API as driven by the virtual clock: error codes, byte positions, position
 * syncs, capture to a WAV, and real-time playback on SDL devices. Streams are built from in-memory
 * ramp WAVs, so every byte position maps back to a known frame. VirtualClockRun sets the fixed
 * frame rate, and optionally the capture folder, then resets the clock, so that each advanced
 * frame moves playback by exactly 20 ms. Syncs report through small records whose procedures run
 * when playback crosses their byte position. VirtualClockRun's destructor calls BASS_Free, so the
 * next test can call BASS_Init again.
 */
#include "platform/bass/bass.h"

#include "platform/win32/virtual_clock.h"
#include "sound_fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// 44100 frames a second times 2 channels times 2 bytes for the 16-bit stereo ramp; one 20 ms frame
// of the clock is 3528 bytes.
constexpr QWORD kBytesPerSecond = 176400;

// Runs a test under the virtual clock at 50 frames per second (20 ms a frame), optionally
// capturing into a folder; BASS is freed and the clock restored afterwards.
class VirtualClockRun {
public:
    explicit VirtualClockRun(const char* captureFolder = nullptr)
    {
        setenv("LUMENFORGE_FIXED_FPS", "50", 1);
        // The capture variable is removed when no folder is given, so a folder set by an earlier
        // test is not reused.
        if (captureFolder)
            setenv("LUMENFORGE_CAPTURE", captureFolder, 1);
        else
            unsetenv("LUMENFORGE_CAPTURE");
        win32::virtualClockResetForTests();
    }
    ~VirtualClockRun()
    {
        // BASS is freed before the clock is reset so that no stream keeps playing across the
        // reset.
        BASS_Free();
        unsetenv("LUMENFORGE_FIXED_FPS");
        unsetenv("LUMENFORGE_CAPTURE");
        win32::virtualClockResetForTests();
    }
    void advance(int frames)
    {
        for (int i = 0; i < frames; ++i)
            win32::virtualClockAdvanceFrame();
    }
};

HSTREAM createStream(const std::vector<std::byte>& file)
{
    // TRUE makes BASS take the vector's bytes as the file instead of a path.
    return BASS_StreamCreateFile(TRUE, file.data(), 0, static_cast<DWORD>(file.size()), 0);
}

struct SyncRecord {
    // Atomics because in the real-time tests the sync procedure may run on another thread while
    // the test polls calls.
    std::atomic<int> calls = 0;
    std::atomic<HSYNC> handle = 0;
    std::atomic<DWORD> channel = 0;
};

void recordSync(HSYNC handle, DWORD channel, DWORD, void* user)
{
    auto* record = static_cast<SyncRecord*>(user);
    record->handle = handle;
    record->channel = channel;
    ++record->calls;
}

TEST(Bass, CallsReportBassErrorCodes)
{
    const auto wav = fixtures::makeRampWav(44100);
    const std::vector<std::byte> garbage(400, std::byte{0x5a});

    // Before BASS_Init every call fails with BASS_ERROR_INIT.
    EXPECT_FALSE(BASS_Start());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(createStream(wav), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);

    // Device 9999 does not exist; the later calls use -1 for the default device.
    EXPECT_FALSE(BASS_Init(9999, 44100, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);

    // The run is created only after the checks made before init, since its destructor frees BASS.
    VirtualClockRun run;
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);

    EXPECT_EQ(createStream(garbage), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, "no such music.ogg", 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);

    const HSTREAM stream = createStream(wav);
    ASSERT_NE(stream, 0u);
    // An unknown handle makes the position call return all bits set as its failure value.
    EXPECT_EQ(BASS_ChannelGetPosition(stream + 100), ~QWORD{0});
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_StreamPreBuf(stream + 100));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // The one-second stream ends at kBytesPerSecond, so one 4-byte frame past it is refused.
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, kBytesPerSecond + 4));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
    SyncRecord record;
    EXPECT_EQ(BASS_ChannelSetSync(stream, 2, 0, recordSync, &record), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    EXPECT_FALSE(BASS_ChannelRemoveSync(stream, 12345));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    // A stopped output refuses to play until BASS_Start.
    ASSERT_TRUE(BASS_Stop());
    EXPECT_FALSE(BASS_StreamPlay(stream, FALSE, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_START);
    ASSERT_TRUE(BASS_Start());
    EXPECT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
    EXPECT_TRUE(BASS_StreamFree(stream));
    // A second free fails because the handle no longer exists.
    EXPECT_FALSE(BASS_StreamFree(stream));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST(Bass, PositionFollowsTheVirtualClockAndStandsStillWhilePaused)
{
    VirtualClockRun run;
    run.advance(7);  // time before the stream starts never counts
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    const HSTREAM stream = createStream(fixtures::makeRampWav(10 * 44100));
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u);
    ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));

    // 50 frames of 20 ms is exactly one second, 176400 bytes.
    run.advance(50);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), kBytesPerSecond);
    ASSERT_TRUE(BASS_Pause());
    // While paused, 100 frames of virtual time add nothing to the position.
    run.advance(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), kBytesPerSecond);
    ASSERT_TRUE(BASS_Start());
    run.advance(25);
    // 25 more frames add half a second: 176400 * 3 / 2 = 264600.
    EXPECT_EQ(BASS_ChannelGetPosition(stream), kBytesPerSecond * 3 / 2);
    ASSERT_TRUE(BASS_ChannelStop(stream));
    run.advance(25);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), kBytesPerSecond * 3 / 2);

    // The end of the stream stops it there.
    ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
    // Resuming at 1.5 s, 500 frames (10 s) would reach 11.5 s, so the position stops at the 10 s
    // end.
    run.advance(500);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 10 * kBytesPerSecond);
    // TRUE restarts from zero, so one 20 ms frame later the position is 176400 / 50 = 3528.
    ASSERT_TRUE(BASS_StreamPlay(stream, TRUE, 0));
    run.advance(1);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), kBytesPerSecond / 50);
}

TEST(Bass, BytePositionsInsideAFrameGoToTheNearestFrame)
{
    VirtualClockRun run;
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    const HSTREAM stream = createStream(fixtures::makeRampWav(20 * 44100));
    const struct {
        QWORD set;
        QWORD read;
    } cases[] = {{0, 0}, {1, 0}, {2, 4}, {2177658, 2177660}, {2177656, 2177656}, {20 * kBytesPerSecond, 20 * kBytesPerSecond}};
    for (const auto& c : cases) {
        ASSERT_TRUE(BASS_ChannelSetPosition(stream, c.set)) << c.set;
        EXPECT_EQ(BASS_ChannelGetPosition(stream), c.read) << c.set;
    }
}

TEST(Bass, PositionSyncFiresOnceWhenPlaybackPassesIt)
{
    VirtualClockRun run;
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    const HSTREAM stream = createStream(fixtures::makeRampWav(8 * 44100));
    SyncRecord at5s;
    SyncRecord beyondEnd;
    // 5000 * 1764 / 10 = 882000 bytes, which is 5 s at 176400 bytes a second.
    const HSYNC sync = BASS_ChannelSetSync(stream, BASS_SYNC_POS, 5000 * 1764 / 10, recordSync, &at5s);
    ASSERT_NE(sync, 0u);
    // 9 s lies beyond the 8 s stream, so this sync is accepted but playback never reaches it.
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_POS, 9 * kBytesPerSecond, recordSync, &beyondEnd), 0u);
    ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));

    run.advance(249);  // 4.98 s
    BASS_ChannelGetPosition(stream);
    EXPECT_EQ(at5s.calls, 0);
    run.advance(2);  // 5.02 s
    BASS_ChannelGetPosition(stream);
    EXPECT_EQ(at5s.calls, 1);
    EXPECT_EQ(at5s.handle, sync);
    EXPECT_EQ(at5s.channel, stream);

    // Seeking back and playing across the position again fires it again; removed, never.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 4 * kBytesPerSecond));
    // From 4 s, 60 frames (1.2 s) run to 5.2 s and cross 5 s a second time.
    run.advance(60);
    BASS_ChannelGetPosition(stream);
    EXPECT_EQ(at5s.calls, 2);
    ASSERT_TRUE(BASS_ChannelRemoveSync(stream, sync));
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 4 * kBytesPerSecond));
    // 500 frames run on to the 8 s end, crossing 5 s again, yet the removed sync does not fire.
    run.advance(500);
    BASS_ChannelGetPosition(stream);
    EXPECT_EQ(at5s.calls, 2);
    EXPECT_EQ(beyondEnd.calls, 0);
}

// Where and when a sync ran: the thread, and the virtual time it saw.
struct SyncMoment {
    std::thread::id thread;
    std::int64_t nanoseconds = -1;
    // Stores the calling thread and the virtual time it saw, so the test can tell whether the sync
    // ran inside the advance.
    static void proc(HSYNC, DWORD, DWORD, void* user)
    {
        auto* self = static_cast<SyncMoment*>(user);
        self->thread = std::this_thread::get_id();
        self->nanoseconds = win32::virtualClockNanoseconds();
    }
};

TEST(Bass, OnTheVirtualClockASyncFiresWithinTheAdvanceThatPassesIt)
{
    // Nothing else mixes: however long the machine keeps other threads waiting, the sync runs
    // on the advancing thread before the advance returns, at the same virtual time every run.
    VirtualClockRun run;
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    const HSTREAM stream = createStream(fixtures::makeRampWav(8 * 44100));
    SyncMoment at1s;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_POS, kBytesPerSecond, SyncMoment::proc, &at1s), 0u);
    ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
    run.advance(49);  // 0.98 s: the sync's frame is not reached yet
    // The real sleep gives any other thread time to fire the sync early; nanoseconds must still
    // read -1 afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(at1s.nanoseconds, -1);
    run.advance(1);
    EXPECT_EQ(at1s.thread, std::this_thread::get_id());
    // 50 frames of 20 ms is 1'000'000'000 ns, exactly the sync's position.
    EXPECT_EQ(at1s.nanoseconds, 1'000'000'000);
}

// Re-arms itself 2 s further on from inside the sync procedure, as the music player does.
struct RearmingSync {
    std::vector<QWORD> firedAt;
    static void proc(HSYNC handle, DWORD channel, DWORD, void* user)
    {
        auto* self = static_cast<RearmingSync*>(user);
        // Stores whole seconds: the position over the bytes per second, for example 352800 /
        // 176400 = 2.
        self->firedAt.push_back(BASS_ChannelGetPosition(channel) / kBytesPerSecond);
        BASS_ChannelRemoveSync(channel, handle);
        // The next target is (firings + 1) * 2 s: 4 s after the first firing, 6 s after the
        // second, then 8 s, which lies beyond the 7 s stream.
        BASS_ChannelSetSync(channel, BASS_SYNC_POS, (self->firedAt.size() + 1) * 2 * kBytesPerSecond, proc, user);
    }
};

TEST(Bass, SyncProcedureMayCallBackIntoBass)
{
    VirtualClockRun run;
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    const HSTREAM stream = createStream(fixtures::makeRampWav(7 * 44100));
    RearmingSync chain;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_POS, 2 * kBytesPerSecond, RearmingSync::proc, &chain), 0u);
    ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
    // 400 frames is 8 s, past the 7 s end, so only the targets at 2, 4 and 6 s can fire.
    run.advance(400);
    BASS_ChannelGetPosition(stream);
    EXPECT_EQ(chain.firedAt, (std::vector<QWORD>{2, 4, 6}));
}

TEST(Bass, CaptureHoldsEveryFrameOfTheRunSampleExact)
{
    fixtures::TempDir folder;
    {
        VirtualClockRun run(folder.path().c_str());
        run.advance(10);  // 200 ms of silence before BASS even starts
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
        const HSTREAM stream = createStream(fixtures::makeRampWav(44100));
        run.advance(5);
        ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
        run.advance(20);
        ASSERT_TRUE(BASS_Pause());
        run.advance(5);
        ASSERT_TRUE(BASS_Start());
        run.advance(10);
        ASSERT_TRUE(BASS_Free());
    }
    SF_INFO info{};
    SNDFILE* file = sf_open((folder.path() / "audio.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(info.samplerate, 44100);
    ASSERT_EQ(info.channels, 2);
    // Capture covers all 50 advanced frames (10 + 5 + 20 + 5 + 10), counting those before
    // BASS_Init. Each frame is 44100 / 50 = 882 samples.
    ASSERT_EQ(info.frames, 50 * 882);  // 50 frames of 20 ms
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames * 2));
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);

    // Silence for 15 frames, music frames 0..17639, silence while paused, then on from 17640.
    auto left = [&](std::int64_t frame) { return samples[static_cast<std::size_t>(frame * 2)]; };
    // Music starts at capture frame 15: the sample just before is silence, and the one just after
    // is ramp frame 1.
    EXPECT_EQ(left(15 * 882 - 1), 0);
    EXPECT_EQ(left(15 * 882 + 1), fixtures::rampLeft(1));
    // The right channel holds the negated ramp, so the channel order survived capture.
    EXPECT_EQ(samples[(15 * 882 + 1) * 2 + 1], -fixtures::rampLeft(1));
    // Twenty playing frames end at capture frame 35 with music frame 20 * 882 - 1 = 17639.
    EXPECT_EQ(left(35 * 882 - 1), fixtures::rampLeft(20 * 882 - 1));
    EXPECT_EQ(left(35 * 882 + 100), 0);
    // After five paused frames, capture frame 40 picks up at music frame 17640, so no music was
    // consumed while paused.
    EXPECT_EQ(left(40 * 882 + 1), fixtures::rampLeft(20 * 882 + 1));
    // The last ten frames end with music frame 30 * 882 - 1 = 26459.
    EXPECT_EQ(left(50 * 882 - 1), fixtures::rampLeft(30 * 882 - 1));
}

TEST(Bass, DevicesComeFromSdlAndTheDefaultDevicePlaysInRealTime)
{
    // Tests run with SDL's dummy audio driver: one device, paced by SDL's own timer.
    ASSERT_NE(BASS_GetDeviceDescription(0), nullptr);
    EXPECT_EQ(BASS_GetDeviceDescription(1000), nullptr);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    const DWORD version = BASS_GetVersion();
    EXPECT_EQ(version & 0xffff, 1u);
    EXPECT_EQ(version >> 16, 8u);

    // There is no VirtualClockRun here, so device 0 plays in real time and BASS is freed by hand
    // at the end.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr));
    const HSTREAM stream = createStream(fixtures::makeRampWav(60 * 44100));
    SyncRecord at50ms;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_POS, kBytesPerSecond / 20, recordSync, &at50ms), 0u);
    ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
    // Polls at most 500 times at 10 ms, about 5 s, and stops as soon as the 50 ms sync has fired.
    for (int i = 0; i < 500 && at50ms.calls == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(at50ms.calls, 1);
    // Once the sync is seen, playback has moved past the 8820-byte sync position.
    EXPECT_GT(BASS_ChannelGetPosition(stream), kBytesPerSecond / 20);
    EXPECT_TRUE(BASS_Free());
}

TEST(Bass, WithoutAnySoundDeviceTheDefaultDeviceRunsOnATimer)
{
    // An unknown SDL driver leaves no sound device, yet init of the default device must still
    // succeed.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    const HSTREAM stream = createStream(fixtures::makeRampWav(60 * 44100));
    SyncRecord at50ms;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_POS, kBytesPerSecond / 20, recordSync, &at50ms), 0u);
    ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
    for (int i = 0; i < 500 && at50ms.calls == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(at50ms.calls, 1);
    EXPECT_TRUE(BASS_Free());
    // Puts back the dummy driver that the other tests run with.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
