/*
 * Keeps the player's decoded PCM streams in a map guarded by one lock, and chooses at open time
 * whether they are heard through SDL or only advanced by a clock-driven output. mix sums every
 * playing stream into an interleaved 16-bit buffer, moves their positions on and collects the
 * position syncs it passed; fire then calls their handlers without taking the lock. Most calls
 * that read or change a stream's playback first call the output's settle and only then lock.
 */
#include "platform/audio/engine.h"

#include "platform/audio/output.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace audio {
namespace {

std::filesystem::path captureFile()
{
    const char* folder = std::getenv("LUMENFORGE_CAPTURE");
    if (!folder || !*folder)
        return {};
    return std::filesystem::path(folder) / "audio.wav";
}

// Mixed sums are clamped rather than wrapped: 30000 + 10000 gives 32767, not a negative sample.
std::int16_t saturate(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

}  // namespace

const std::vector<std::string>& outputDeviceNames()
{
    // The list is built once per process; the audio subsystem is started only to enumerate and
    // quit afterwards, and if it cannot start the list stays empty for good.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return found;
        const int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            found.emplace_back(name ? name : "");
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return found;
    }();
    return names;
}

std::unique_ptr<Engine> Engine::open(int device, const HostClock& clock, OpenError& error)
{
    error = OpenError::none;
    const auto& names = outputDeviceNames();
    // Negative values not below kNoSoundDevice pass; those other than kNoSoundDevice reach the SDL
    // step with a null name, the default device.
    if (device < kNoSoundDevice || (device >= 0 && device >= static_cast<int>(names.size()))) {
        error = OpenError::noSuchDevice;
        return nullptr;
    }
    std::unique_ptr<Engine> engine(new Engine);
    // Fixed-rate runs follow the host's virtual clock and never touch a sound card, so they
    // are repeatable and independent of real time.
    if (clock.virtualTime()) {
        engine->output_ = std::make_unique<ClockOutput>(*engine, clock.nanoseconds, captureFile(),
                                                        clock.captureSound, clock.follow);
        return engine;
    }
    if (device == kNoSoundDevice) {
        engine->output_ = std::make_unique<ClockOutput>(*engine, nullptr, std::filesystem::path());
        return engine;
    }
    engine->output_ = SdlOutput::open(*engine, device >= 0 ? names[static_cast<std::size_t>(device)].c_str() : nullptr);
    if (engine->output_)
        return engine;
    // Only an explicitly chosen device is an error when it fails to open; the default falls back
    // to a silent real-time clock.
    if (device >= 0) {
        error = OpenError::deviceFailed;
        return nullptr;
    }
    // The default device is missing (no sound hardware or server): streams still advance
    // in real time, silently.
    engine->output_ = std::make_unique<ClockOutput>(*engine, nullptr, std::filesystem::path());
    return engine;
}

Engine::~Engine()
{
    // The output goes first: it may mix once more (a capture's last frames) and its thread
    // must be gone before the streams are.
    output_.reset();
}

void Engine::settle()
{
    output_->settle();
}

void Engine::setOutputRunning(bool running)
{
    output_->setRunning(running);
}

bool Engine::outputRunning() const
{
    return output_->running();
}

Engine::Stream* Engine::find(std::uint32_t stream)
{
    const auto it = streams_.find(stream);
    return it == streams_.end() ? nullptr : &it->second;
}

std::uint32_t Engine::addStream(PcmSamples samples)
{
    // The samples move into shared storage before settling and locking, so that allocation happens
    // outside the lock.
    auto shared = std::make_shared<const PcmSamples>(std::move(samples));
    settle();
    std::lock_guard guard(lock_);
    const std::uint32_t id = nextStreamId_++;
    streams_[id].samples = std::move(shared);
    return id;
}

bool Engine::removeStream(std::uint32_t stream)
{
    settle();
    std::shared_ptr<const PcmSamples> released;  // freed after the lock is let go
    std::lock_guard guard(lock_);
    Stream* found = find(stream);
    if (!found)
        return false;
    // Syncs already collected by a mix but not yet fired are flagged, so fire skips their
    // handlers.
    for (auto& sync : found->syncs)
        sync->removed = true;
    released = std::move(found->samples);
    streams_.erase(stream);
    return true;
}

bool Engine::hasStream(std::uint32_t stream)
{
    std::lock_guard guard(lock_);
    return find(stream) != nullptr;
}

bool Engine::play(std::uint32_t stream, bool restart)
{
    settle();
    std::lock_guard guard(lock_);
    Stream* found = find(stream);
    if (!found)
        return false;
    if (restart)
        found->position = 0;
    // A stream at its end stays halted unless restarted: with 100 frames at position 100 and
    // restart false, playing becomes false.
    found->playing = found->position < found->frames();
    return true;
}

bool Engine::halt(std::uint32_t stream)
{
    settle();
    std::lock_guard guard(lock_);
    Stream* found = find(stream);
    if (!found)
        return false;
    found->playing = false;
    return true;
}

void Engine::haltAll()
{
    settle();
    std::lock_guard guard(lock_);
    for (auto& [id, stream] : streams_)
        stream.playing = false;
}

std::optional<std::int64_t> Engine::position(std::uint32_t stream)
{
    settle();
    std::lock_guard guard(lock_);
    const Stream* found = find(stream);
    if (!found)
        return std::nullopt;
    return found->position;
}

std::optional<std::int64_t> Engine::length(std::uint32_t stream)
{
    // Unlike position, this takes no settle, since a stream's frame count does not change while it
    // exists.
    std::lock_guard guard(lock_);
    const Stream* found = find(stream);
    if (!found)
        return std::nullopt;
    return found->frames();
}

bool Engine::setPosition(std::uint32_t stream, std::int64_t frame)
{
    settle();
    std::lock_guard guard(lock_);
    Stream* found = find(stream);
    // A position equal to the length is accepted and halts the stream there.
    if (!found || frame < 0 || frame > found->frames())
        return false;
    found->position = frame;
    if (frame == found->frames())
        found->playing = false;
    return true;
}

std::uint32_t Engine::addSync(std::uint32_t stream, std::int64_t frame, SyncHandler handler)
{
    auto sync = std::make_shared<Sync>();
    sync->frame = frame;
    sync->handler = std::move(handler);
    settle();
    std::lock_guard guard(lock_);
    Stream* found = find(stream);
    // An unknown stream gives 0 and the new sync is discarded without taking an id.
    if (!found)
        return 0;
    sync->id = nextSyncId_++;
    found->syncs.push_back(sync);
    return sync->id;
}

bool Engine::removeSync(std::uint32_t stream, std::uint32_t sync)
{
    std::shared_ptr<Sync> released;  // its handler is destroyed after the lock is let go
    std::lock_guard guard(lock_);
    Stream* found = find(stream);
    if (!found)
        return false;
    auto& syncs = found->syncs;
    // Removal takes no settle; the removed flag covers a sync a mix already collected.
    const auto it = std::find_if(syncs.begin(), syncs.end(), [sync](const auto& s) { return s->id == sync; });
    if (it == syncs.end())
        return false;
    (*it)->removed = true;
    released = std::move(*it);
    syncs.erase(it);
    return true;
}

void Engine::mix(std::int16_t* out, int frames, FiredSyncs& fired)
{
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * kChannels, std::int16_t{0});
    std::lock_guard guard(lock_);
    for (auto& [id, stream] : streams_) {
        if (!stream.playing)
            continue;
        const std::int64_t start = stream.position;
        // Only what remains is mixed: with 512 frames asked and a 1000-frame stream at 800, count
        // is 200 and the rest of the buffer gets nothing from it.
        const std::int64_t count = std::min<std::int64_t>(frames, stream.frames() - start);
        const std::int16_t* in = stream.samples->data() + start * kChannels;
        for (std::int64_t i = 0; i < count * kChannels; ++i)
            out[i] = saturate(out[i] + in[i]);
        // A position sync fires when playback reaches its frame from before it, so a sync
        // at the very position a stream starts or was set to does not fire.
        for (const auto& sync : stream.syncs) {
            // In that example the window is 801 to 1000: a sync at 1000 fires, one at 800 does
            // not.
            if (sync->frame > start && sync->frame <= start + count)
                fired.push_back(sync);
        }
        stream.position = start + count;
        // Reaching the last frame stops the stream, so play without restart will not resume it.
        if (stream.position >= stream.frames())
            stream.playing = false;
    }
}

void Engine::fire(const FiredSyncs& fired)
{
    for (const auto& sync : fired) {
        // fired holds shared pointers, so a sync removed after mixing is still valid here, and its
        // flag keeps its handler from running.
        if (!sync->removed)
            sync->handler();
    }
}

}  // namespace audio
