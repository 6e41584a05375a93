#pragma once
// Where the engine's mix goes. SdlOutput: an SDL audio device pulls the mix on SDL's audio
// thread. ClockOutput: mixes as a clock advances, either real time (no sound device; a pump
// thread keeps up with it) or the host's virtual clock (fixed frame rate runs; mixed on the
// thread that advances the clock, right after each advance), optionally writing every
// mixed frame to a WAV file; its position is exact at any instant because every engine
// call first settles it up to the clock.
#include "platform/audio/engine.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace audio {

// Receives every frame a fixed-rate run mixes, from virtual time 0 on (interleaved 16-bit
// samples at kSampleRate with kChannels).
using SoundSink = void (*)(const std::int16_t* samples, int frames);

// Registers (or, with null, removes) the function the host's virtual clock calls after every
// advance, on the advancing thread (win32::virtualClockSetFollower).
using ClockFollowing = void (*)(void (*follower)(void* context), void* context);

// The host process's virtual clock, when it has one (the platform's time services), and
// where the host's capture stream takes the sound of a fixed-rate run, when it has one.
struct HostClock {
    bool (*enabled)() = nullptr;
    std::int64_t (*nanoseconds)() = nullptr;
    SoundSink captureSound = nullptr;
    ClockFollowing follow = nullptr;
    bool virtualTime() const { return enabled && nanoseconds && enabled(); }
};

class Output {
public:
    virtual ~Output() = default;
    virtual void setRunning(bool running) = 0;
    virtual bool running() const = 0;
    // Mixes whatever the clock has reached; nothing for device outputs.
    virtual void settle() {}
};

class SdlOutput final : public Output {
public:
    // Null when SDL cannot open the device (name null: the default device).
    static std::unique_ptr<SdlOutput> open(Engine& engine, const char* deviceName);
    ~SdlOutput() override;
    void setRunning(bool running) override;
    bool running() const override { return running_; }

private:
    SdlOutput(Engine& engine) : engine_(engine) {}
    static void callback(void* self, std::uint8_t* stream, int bytes);

    Engine& engine_;
    std::uint32_t device_ = 0;
    std::atomic<bool> running_ = true;
    FiredSyncs fired_;  // owned by SDL's audio thread
};

class ClockOutput final : public Output {
public:
    // clock null: real time from now on. captureFile non-empty, captureSink non-null: every
    // frame mixed from clock time 0 on is also written there. follow non-null: the clock
    // calls settle after each advance, and no pump thread runs.
    ClockOutput(Engine& engine, std::int64_t (*clock)(), const std::filesystem::path& captureFile,
                SoundSink captureSink = nullptr, ClockFollowing follow = nullptr);
    ~ClockOutput() override;
    void setRunning(bool running) override;
    bool running() const override;
    void settle() override;

private:
    std::int64_t nowFrames() const;
    void pump();

    Engine& engine_;
    std::int64_t (*clock_)();
    std::int64_t realStart_ = 0;
    std::recursive_mutex renderLock_;  // a sync handler may pause the output from inside settle
    std::int64_t renderedFrames_ = 0;
    std::atomic<bool> running_ = true;
    struct CaptureFile;
    std::unique_ptr<CaptureFile> capture_;
    SoundSink captureSink_ = nullptr;
    ClockFollowing follow_ = nullptr;

    std::mutex pumpLock_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::thread pump_;
};

}  // namespace audio
