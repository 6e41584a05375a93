#pragma once
// The audio engine behind the BASS and FMOD stand-ins: decoded streams, their positions and
// position syncs, mixed by one output. The output is an SDL audio device, or a clock when
// there is no device or the virtual clock runs (see output.h). Syncs fire on the thread
// that mixes, after the engine's lock is released, so a sync handler may call back into
// the engine. The engine's lock is only ever held for short bookkeeping: decoding, device
// work and handlers run outside it, so the mixing thread never waits on slow work.
#include "platform/audio/pcm_format.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace audio {

class Output;
struct HostClock;

using SyncHandler = std::function<void()>;

// One position sync: fires when playback reaches `frame` from before it.
struct Sync {
    std::uint32_t id = 0;
    std::int64_t frame = 0;
    SyncHandler handler;
    std::atomic<bool> removed = false;  // a removed sync no longer fires, even when already passed
};

using FiredSyncs = std::vector<std::shared_ptr<Sync>>;

enum class OpenError { none, noSuchDevice, deviceFailed };

// Engine::open's device for no sound at all: streams advance in real time, silently.
constexpr int kNoSoundDevice = -2;

class Engine {
public:
    // device: an index into outputDeviceNames(), -1 for the default device (which falls
    // back to a real-time clock when no device can be opened), or kNoSoundDevice.
    static std::unique_ptr<Engine> open(int device, const HostClock& clock, OpenError& error);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Output running (BASS_Start) or paused (BASS_Pause): a paused output mixes nothing and
    // every position stands still.
    void setOutputRunning(bool running);
    bool outputRunning() const;

    // Streams: ids are never 0 and never reused.
    std::uint32_t addStream(PcmSamples samples);
    bool removeStream(std::uint32_t stream);
    bool hasStream(std::uint32_t stream);
    // Starts or resumes a stream; `restart` rewinds it first.
    bool play(std::uint32_t stream, bool restart);
    // Holds a stream where it is.
    bool halt(std::uint32_t stream);
    void haltAll();
    std::optional<std::int64_t> position(std::uint32_t stream);
    std::optional<std::int64_t> length(std::uint32_t stream);
    // False when the frame lies beyond the stream's end.
    bool setPosition(std::uint32_t stream, std::int64_t frame);

    // 0 when the stream does not exist.
    std::uint32_t addSync(std::uint32_t stream, std::int64_t frame, SyncHandler handler);
    bool removeSync(std::uint32_t stream, std::uint32_t sync);

    // For outputs: mixes `frames` frames into `out` (interleaved stereo), advancing every
    // playing stream and collecting the syncs passed; then fire() runs them, lock released.
    void mix(std::int16_t* out, int frames, FiredSyncs& fired);
    static void fire(const FiredSyncs& fired);

private:
    struct Stream {
        std::shared_ptr<const PcmSamples> samples;
        std::int64_t position = 0;
        bool playing = false;
        std::vector<std::shared_ptr<Sync>> syncs;
        std::int64_t frames() const { return static_cast<std::int64_t>(samples->size() / 2); }
    };

    Engine() = default;
    Stream* find(std::uint32_t stream);
    // Brings a clock-driven output up to now before a stream changes, so every change
    // lands at the exact frame the clock has reached.
    void settle();

    std::unique_ptr<Output> output_;
    std::mutex lock_;
    std::map<std::uint32_t, Stream> streams_;
    std::uint32_t nextStreamId_ = 1;
    std::uint32_t nextSyncId_ = 1;
};

// Names of SDL's output devices, enumerated once per process; empty without audio.
const std::vector<std::string>& outputDeviceNames();

}  // namespace audio
