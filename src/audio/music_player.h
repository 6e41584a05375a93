#pragma once
// The show's music: one stream played from memory through FMOD 3 (when "fmod.dll" in the
// current directory exports every entry point needed) or BASS, started with the demo clock,
// paused with it, and pulling demo time back into step every 5000 ms of music from the
// back-end's sync callback. Without music every operation does nothing and demo time runs
// on the performance counter alone. Failed back-end calls go to the error log by name;
// nothing is raised.
//
// Threads: everything runs on the main thread except the sync callbacks, which run on the
// back-end's mixing thread, call DemoClock::resync and re-arm the next sync. They take no
// lock and never write to the error log (it belongs to the main thread).
#include "audio/fmod_library.h"
#include "platform/bass/bass.h"
#include "services/demo_clock.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class MusicPlayer final : public PausableMusic {
public:
    // Chooses the back-end (FMOD when "fmod.dll" is complete, else BASS) and becomes the
    // demo clock's music.
    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The sound-device names for the settings dialog, replacing what `list` held.
    void deviceNames(std::vector<std::string>& list);
    // Start-up stage 4/4: reads the file named by the archive's music.txt and opens the
    // stream, with progress on the loading screen. The back-end is tied to the show's window
    // (null when there is none).
    void load(HWND window);
    // Right after DemoClock::start.
    void play();
    // From DemoClock::togglePause: pausing saves the position, resuming seeks back to it.
    void setPaused(bool pause) override;
    // At shutdown.
    void stop();

    // Milliseconds of music played; -1 without a stream.
    std::int32_t position();
    // Moves the music to `ms`; while paused, resuming continues from there.
    void seekTo(std::int32_t ms);
    // The next sync point: demo time is compared with the music when it reaches `ms`.
    void armSync(std::int32_t ms);

    bool usingFmod() const { return fmod.inUse(); }
    bool hasMusic() const { return bassStream != 0 || fmodStream != nullptr; }

    // The settings dialog's choice on GO! (an index in deviceNames). The error log names this
    // device from then on, so reports made before the music loads name it too.
    void chooseDevice(std::int32_t index);
    std::int32_t chosenDevice() const { return deviceIndex; }

private:
    static void bassSyncProc(HSYNC sync, DWORD channel, DWORD data, void* user);
    static signed char fmodSyncCallback(FSOUND_STREAM* stream, void* buffer, int length, int userData);

    void synchronise();
    void arm(std::int32_t ms, bool reportFailure);
    void announceBackEnd() const;
    bool readMusicFile(const std::string& name);
    void openFmodStream(HWND window);
    void openBassStream(HWND window);
    void freeMusic();

    FmodLibrary fmod;
    HSTREAM bassStream = 0;
    std::atomic<HSYNC> bassSync = 0;
    FSOUND_STREAM* fmodStream = nullptr;
    std::int32_t fmodChannel = -1;
    std::vector<int> fmodSyncPoints;
    std::vector<std::uint8_t> fileBytes;
    // The sound device chosen in the settings dialog; -1 until then, which BASS takes as the
    // default device.
    std::int32_t deviceIndex = -1;
    std::atomic<std::int32_t> nextSyncMs = 0;
    bool paused = false;
    std::int32_t savedPositionMs = 0;
};
