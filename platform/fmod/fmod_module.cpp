// "fmod.dll": the FMOD 3 entry points the system uses, on the shared audio engine. The
// entry points carry FMOD's decorated names ("_FSOUND_Init@12"). ELF linkers read "@" in a
// symbol name as a version, so the names are built with "$" and the export-name step of the
// build (decorate_exports.cpp) rewrites them to "@" in the finished module.
//
// Under the virtual clock the engine must follow the host program's clock, not a copy of
// its own: the host's time services and capture stream are reached through weak references,
// resolved when the host exports them (CMake ENABLE_EXPORTS); otherwise the module plays in
// real time.
#include "platform/audio/engine.h"
#include "platform/audio/memory_decoder.h"
#include "platform/audio/output.h"
#include "platform/fmod/fmod.h"
#include "platform/win32/virtual_clock.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace win32 {
// These are weak declarations, each null when the host exports no such function, so every use
// tests the function's address first.
bool virtualClockEnabled() __attribute__((weak));
std::int64_t virtualClockNanoseconds() __attribute__((weak));
void virtualClockSetFollower(VirtualClockFollower follower, void* context) __attribute__((weak));
bool captureStreamEnabled() __attribute__((weak));
void captureStreamWriteSound(const std::int16_t* samples, int frames, int sampleRate, int channels)
    __attribute__((weak));
}  // namespace win32

// The handle given to callers. Its address is the key into Module::streams, which owns it, while
// sync callbacks hold only a weak reference.
struct FSOUND_STREAM {
    std::uint32_t engineStream = 0;
    // Atomic because the mixing thread reads callback and callbackData when a sync point fires,
    // while the main thread may set them.
    std::atomic<FSOUND_STREAMCALLBACK> callback = nullptr;
    std::atomic<int> callbackData = 0;
    // The channel this stream holds in Module::channels, or -1 when it holds none.
    int channel = -1;
    // Grows with each added point and is never reused, so a deleted index stays invalid.
    int nextPointIndex = 0;
    std::map<int, std::uint32_t> syncPoints;  // point index -> engine sync
};

namespace {

// The error of the most recent call; each entry point sets it on success or on failure.
std::atomic<int> lastError = FMOD_ERR_NONE;

// Module state. Calls come from the host's main thread; only sync callbacks (which touch
// the stream's callback fields) run on the mixing thread. The lock guards the tables, and
// is never held while the engine may run a callback.
struct Module {
    std::mutex lock;
    int output = FSOUND_OUTPUT_DSOUND;
    int driver = 0;
    // Null until fsoundInit succeeds; a non-null engine is what makes the setup calls report
    // FMOD_ERR_BUSY.
    std::shared_ptr<audio::Engine> engine;
    // Channels 0 to maxChannels - 1 exist, and the count comes from fsoundInit.
    int maxChannels = 0;
    // Owns every open stream, keyed by the raw pointer handed to the caller.
    std::map<FSOUND_STREAM*, std::shared_ptr<FSOUND_STREAM>> streams;
    std::map<int, FSOUND_STREAM*> channels;  // channel -> stream playing on it
};

Module& module()
{
    // A function-local static, so it is built on first use.
    static Module state;
    return state;
}

// Returns FMOD's true, while fail returns its false after recording the error code.
signed char succeed()
{
    lastError = FMOD_ERR_NONE;
    return 1;
}

signed char fail(int code)
{
    lastError = code;
    return 0;
}

// Rounded up, so that the time read back is the time set.
std::int64_t frameFromMs(std::int64_t ms)
{
    // At 44 100 Hz, 1 ms gives (44 100 + 999) / 1000 = 45 frames, and msFromFrame(45) = 45 000 /
    // 44 100 = 1 ms again; truncating here would give 44 frames, which reads back as 0 ms.
    return (ms * audio::kSampleRate + 999) / 1000;
}

int msFromFrame(std::int64_t frame)
{
    // Truncates, so a position between two milliseconds reports the earlier one.
    return static_cast<int>(frame * 1000 / audio::kSampleRate);
}

std::shared_ptr<audio::Engine> engine()
{
    // The copy keeps the engine alive for the rest of the caller's call, even if fsoundClose drops
    // the module's reference meanwhile.
    std::lock_guard guard(module().lock);
    return module().engine;
}

// The stream behind a pointer the caller handed in; null for pointers this module never
// returned (they are never dereferenced).
std::shared_ptr<FSOUND_STREAM> findStream(FSOUND_STREAM* stream)
{
    std::lock_guard guard(module().lock);
    const auto it = module().streams.find(stream);
    return it == module().streams.end() ? nullptr : it->second;
}

void closeStream(audio::Engine& engine, FSOUND_STREAM& stream)
{
    // The engine call is made before the lock is taken, because the lock is never held while the
    // engine may run a callback.
    engine.removeStream(stream.engineStream);
    std::lock_guard guard(module().lock);
    if (stream.channel >= 0)
        module().channels.erase(stream.channel);
    // Drops the module's reference; the caller's shared copy keeps the object valid until that
    // caller returns.
    module().streams.erase(&stream);
}

}  // namespace

// extern "C" with default visibility, so the functions are exported under the names given by
// __asm__ below.
#define FMOD_ENTRY extern "C" __attribute__((visibility("default")))

// Each __asm__ label sets the exact symbol name, and decorate_exports turns the $ form into the @
// form after linking.
FMOD_ENTRY signed char fsoundSetOutput(int outputType) __asm__("_FSOUND_SetOutput$4");
FMOD_ENTRY int fsoundGetNumDrivers() __asm__("_FSOUND_GetNumDrivers$0");
FMOD_ENTRY const char* fsoundGetDriverName(int driver) __asm__("_FSOUND_GetDriverName$4");
FMOD_ENTRY signed char fsoundSetDriver(int driver) __asm__("_FSOUND_SetDriver$4");
FMOD_ENTRY signed char fsoundSetHWND(void* window) __asm__("_FSOUND_SetHWND$4");
FMOD_ENTRY signed char fsoundInit(int mixRate, int maxChannels, unsigned int flags) __asm__("_FSOUND_Init$12");
FMOD_ENTRY void fsoundClose() __asm__("_FSOUND_Close$0");
FMOD_ENTRY int fsoundGetError() __asm__("_FSOUND_GetError$0");
FMOD_ENTRY FSOUND_STREAM* fsoundStreamOpenFile(const char* name, unsigned int mode, int length) __asm__("_FSOUND_Stream_OpenFile$12");
FMOD_ENTRY signed char fsoundStreamClose(FSOUND_STREAM* stream) __asm__("_FSOUND_Stream_Close$4");
FMOD_ENTRY int fsoundStreamPlay(int channel, FSOUND_STREAM* stream) __asm__("_FSOUND_Stream_Play$8");
FMOD_ENTRY signed char fsoundStreamStop(FSOUND_STREAM* stream) __asm__("_FSOUND_Stream_Stop$4");
FMOD_ENTRY signed char fsoundStreamSetTime(FSOUND_STREAM* stream, int ms) __asm__("_FSOUND_Stream_SetTime$8");
FMOD_ENTRY int fsoundStreamGetTime(FSOUND_STREAM* stream) __asm__("_FSOUND_Stream_GetTime$4");
FMOD_ENTRY int fsoundStreamGetLengthMs(FSOUND_STREAM* stream) __asm__("_FSOUND_Stream_GetLengthMs$4");
FMOD_ENTRY signed char fsoundStreamSetSynchCallback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback, int userdata) __asm__("_FSOUND_Stream_SetSynchCallback$12");
FMOD_ENTRY int fsoundStreamAddSynchPoint(FSOUND_STREAM* stream, unsigned int pcmOffset, int userdata) __asm__("_FSOUND_Stream_AddSynchPoint$12");
FMOD_ENTRY signed char fsoundStreamDeleteSynchPoint(FSOUND_STREAM* stream, int index) __asm__("_FSOUND_Stream_DeleteSynchPoint$8");
FMOD_ENTRY signed char fsoundSetPaused(int channel, signed char paused) __asm__("_FSOUND_SetPaused$8");

signed char fsoundSetOutput(int outputType)
{
    // The output can only change before fsoundInit.
    if (engine())
        return fail(FMOD_ERR_BUSY);
    // -1 autodetects; 0 is no sound; every real output type plays through SDL.
    if (outputType < -1 || outputType > 12)
        return fail(FMOD_ERR_INVALID_PARAM);
    std::lock_guard guard(module().lock);
    module().output = outputType;
    return succeed();
}

int fsoundGetNumDrivers()
{
    // This call cannot fail, so it only clears the error.
    lastError = FMOD_ERR_NONE;
    return static_cast<int>(audio::outputDeviceNames().size());
}

const char* fsoundGetDriverName(int driver)
{
    const auto& names = audio::outputDeviceNames();
    if (driver < 0 || driver >= static_cast<int>(names.size())) {
        lastError = FMOD_ERR_INVALID_PARAM;
        return nullptr;
    }
    lastError = FMOD_ERR_NONE;
    return names[static_cast<std::size_t>(driver)].c_str();
}

signed char fsoundSetDriver(int driver)
{
    if (engine())
        return fail(FMOD_ERR_BUSY);
    // Driver 0 is always accepted (without any device it means the default one), and so is
    // -1, the default device, which is what a settings dialog without devices hands over.
    if (driver < -1 || (driver > 0 && driver >= fsoundGetNumDrivers()))
        return fail(FMOD_ERR_INVALID_PARAM);
    std::lock_guard guard(module().lock);
    module().driver = driver;
    return succeed();
}

signed char fsoundSetHWND(void*)
{
    // The window only mattered to DirectSound's focus rules; SDL output has none.
    return engine() ? fail(FMOD_ERR_BUSY) : succeed();
}

// The host's capture stream takes the module's mix as it takes the host's own.
void captureSound(const std::int16_t* samples, int frames)
{
    // Installed only when the host exports both capture functions, and passes the engine's fixed
    // rate and channel count.
    win32::captureStreamWriteSound(samples, frames, audio::kSampleRate, audio::kChannels);
}

signed char fsoundInit(int mixRate, int maxChannels, unsigned int)
{
    Module& state = module();
    std::lock_guard guard(state.lock);
    // The check sits under the same lock as the assignment below, so two calls cannot both open an
    // engine.
    if (state.engine)
        return fail(FMOD_ERR_BUSY);
    if (mixRate <= 0 || maxChannels <= 0)
        return fail(FMOD_ERR_INVALID_PARAM);
    // Mixing always runs at 44 100 Hz; other rates would only change the output's quality.
    int device = -1;
    // Example: output NOSOUND picks the silent device; driver 1 with two devices picks device 1;
    // driver -1, or an index past the list, leaves -1, the default device.
    if (state.output == FSOUND_OUTPUT_NOSOUND)
        device = audio::kNoSoundDevice;
    else if (state.driver >= 0 && state.driver < static_cast<int>(audio::outputDeviceNames().size()))
        device = state.driver;
    // The address tests come first, so the weak functions are only called when the host provides
    // them.
    const bool hostCaptures = win32::captureStreamEnabled && win32::captureStreamWriteSound &&
                              win32::captureStreamEnabled();
    // Missing host functions are passed as null. Beyond the sign check on mixRate, neither mixRate
    // nor the flags value is used.
    const audio::HostClock clock{win32::virtualClockEnabled ? &win32::virtualClockEnabled : nullptr,
                                 win32::virtualClockNanoseconds ? &win32::virtualClockNanoseconds : nullptr,
                                 hostCaptures ? &captureSound : nullptr,
                                 win32::virtualClockSetFollower ? &win32::virtualClockSetFollower : nullptr};
    audio::OpenError error = audio::OpenError::none;
    // The open error is not looked at, so every failure reports FMOD_ERR_INIT.
    state.engine = audio::Engine::open(device, clock, error);
    if (!state.engine)
        return fail(FMOD_ERR_INIT);
    state.maxChannels = maxChannels;
    return succeed();
}

void fsoundClose()
{
    // The engine and the streams are moved out under the lock and released when these locals go
    // out of scope, after the lock is gone, so their destruction never runs with the lock held.
    std::shared_ptr<audio::Engine> released;
    std::map<FSOUND_STREAM*, std::shared_ptr<FSOUND_STREAM>> streams;
    {
        std::lock_guard guard(module().lock);
        released = std::move(module().engine);
        streams = std::move(module().streams);
        module().streams.clear();
        module().channels.clear();
    }
    // Closing succeeds even when nothing was open.
    lastError = FMOD_ERR_NONE;
}

int fsoundGetError()
{
    return lastError;
}

FSOUND_STREAM* fsoundStreamOpenFile(const char* name, unsigned int mode, int length)
{
    const auto current = engine();
    if (!current) {
        fail(FMOD_ERR_UNINITIALIZED);
        return nullptr;
    }
    // Streams play once: looping modes are refused rather than silently ignored.
    if (!name || (mode & (FSOUND_LOOP_NORMAL | FSOUND_LOOP_BIDI)) != 0) {
        fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    std::optional<audio::PcmSamples> samples;
    // With FSOUND_LOADMEMORY, name holds the file's bytes and length their count; otherwise name
    // is a path and length is not used.
    if (mode & FSOUND_LOADMEMORY) {
        if (length <= 0) {
            fail(FMOD_ERR_INVALID_PARAM);
            return nullptr;
        }
        samples = audio::decodeFromMemory(std::span(reinterpret_cast<const std::byte*>(name), static_cast<std::size_t>(length)));
    } else {
        const auto bytes = audio::readWholeFile(name);
        // An unreadable file is reported as not found, and bytes that will not decode are reported
        // as a bad format.
        if (!bytes) {
            fail(FMOD_ERR_FILE_NOTFOUND);
            return nullptr;
        }
        samples = audio::decodeFromMemory(*bytes);
    }
    if (!samples) {
        fail(FMOD_ERR_FILE_FORMAT);
        return nullptr;
    }
    auto stream = std::make_shared<FSOUND_STREAM>();
    // Decoding happens before the lock, and only the table insert runs under it; the returned
    // address is the handle that later calls look up.
    stream->engineStream = current->addStream(std::move(*samples));
    std::lock_guard guard(module().lock);
    module().streams[stream.get()] = stream;
    lastError = FMOD_ERR_NONE;
    return stream.get();
}

signed char fsoundStreamClose(FSOUND_STREAM* handle)
{
    const auto current = engine();
    const auto stream = findStream(handle);
    // A missing engine is reported before an unknown handle, here and in the calls below.
    if (!current || !stream)
        return fail(current ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_UNINITIALIZED);
    closeStream(*current, *stream);
    return succeed();
}

int fsoundStreamPlay(int channel, FSOUND_STREAM* handle)
{
    const auto current = engine();
    const auto stream = findStream(handle);
    if (!current || !stream) {
        fail(current ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_UNINITIALIZED);
        return -1;
    }
    std::uint32_t displaced = 0;
    {
        std::lock_guard guard(module().lock);
        Module& state = module();
        // FSOUND_FREE takes the lowest channel that is empty or already held by this stream.
        // Example: with maxChannels 4 and channels 0 and 1 held by other streams, it gives 2; with
        // all four held, the loop ends at 4 and the call fails.
        if (channel == FSOUND_FREE) {
            channel = 0;
            while (channel < state.maxChannels && state.channels.count(channel) && state.channels[channel] != handle)
                ++channel;
        }
        if (channel < 0 || channel >= state.maxChannels) {
            fail(FMOD_ERR_CHANNEL_ALLOC);
            return -1;
        }
        // A stream playing on the chosen channel gives it up.
        if (const auto it = state.channels.find(channel); it != state.channels.end() && it->second != handle) {
            FSOUND_STREAM& other = *state.streams[it->second];
            other.channel = -1;
            // The displaced stream is halted only after the lock is released.
            displaced = other.engineStream;
        }
        // A stream that moves to a new channel gives up its old one.
        if (stream->channel >= 0)
            state.channels.erase(stream->channel);
        state.channels[channel] = handle;
        stream->channel = channel;
    }
    if (displaced != 0)
        current->halt(displaced);
    if (!current->play(stream->engineStream, false)) {
        fail(FMOD_ERR_PLAY);
        return -1;
    }
    lastError = FMOD_ERR_NONE;
    return channel;
}

signed char fsoundStreamStop(FSOUND_STREAM* handle)
{
    const auto current = engine();
    const auto stream = findStream(handle);
    if (!current || !stream)
        return fail(current ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_UNINITIALIZED);
    current->halt(stream->engineStream);
    // Stop rewinds to 0, so a later play starts from the beginning, and it also releases the
    // channel.
    current->setPosition(stream->engineStream, 0);
    std::lock_guard guard(module().lock);
    if (stream->channel >= 0)
        module().channels.erase(stream->channel);
    stream->channel = -1;
    return succeed();
}

signed char fsoundStreamSetTime(FSOUND_STREAM* handle, int ms)
{
    const auto current = engine();
    const auto stream = findStream(handle);
    if (!current || !stream)
        return fail(current ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_UNINITIALIZED);
    // Negative times and positions the engine rejects are both reported as invalid parameters.
    if (ms < 0 || !current->setPosition(stream->engineStream, frameFromMs(ms)))
        return fail(FMOD_ERR_INVALID_PARAM);
    return succeed();
}

int fsoundStreamGetTime(FSOUND_STREAM* handle)
{
    const auto current = engine();
    const auto stream = findStream(handle);
    // Without an engine, a known stream or a readable position there is no frame, and the call
    // returns 0 with an error.
    const auto frame = current && stream ? current->position(stream->engineStream) : std::nullopt;
    if (!frame) {
        fail(current ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_UNINITIALIZED);
        return 0;
    }
    lastError = FMOD_ERR_NONE;
    return msFromFrame(*frame);
}

int fsoundStreamGetLengthMs(FSOUND_STREAM* handle)
{
    const auto current = engine();
    const auto stream = findStream(handle);
    const auto frames = current && stream ? current->length(stream->engineStream) : std::nullopt;
    if (!frames) {
        fail(current ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_UNINITIALIZED);
        return 0;
    }
    lastError = FMOD_ERR_NONE;
    // The length is truncated to whole milliseconds.
    return msFromFrame(*frames);
}

signed char fsoundStreamSetSynchCallback(FSOUND_STREAM* handle, FSOUND_STREAMCALLBACK callback, int userdata)
{
    // Works without an engine, since it only touches the stream.
    const auto stream = findStream(handle);
    if (!stream)
        return fail(FMOD_ERR_INVALID_PARAM);
    // The data is stored before the callback; because both atomics are sequentially consistent, a
    // sync that loads the new callback also reads the new data.
    stream->callbackData = userdata;
    stream->callback = callback;
    return succeed();
}

int fsoundStreamAddSynchPoint(FSOUND_STREAM* handle, unsigned int pcmOffset, int userdata)
{
    const auto current = engine();
    const auto stream = findStream(handle);
    if (!current || !stream) {
        fail(current ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_UNINITIALIZED);
        return -1;
    }
    const auto length = current->length(stream->engineStream);
    // pcmOffset is in engine frames and must lie inside the stream: with 441 000 frames, an offset
    // of 441 000 is refused.
    if (!length || pcmOffset >= *length) {
        fail(FMOD_ERR_INVALID_PARAM);
        return -1;
    }
    // The callback is read when the point fires: it may be set after the points are added.
    std::weak_ptr<FSOUND_STREAM> weak = stream;
    const std::uint32_t sync = current->addSync(stream->engineStream, pcmOffset, [weak, userdata] {
        const auto owner = weak.lock();
        if (!owner)
            return;
        // The callback is loaded once, then called with the point's own data as len and the
        // stream's data as userdata.
        if (const FSOUND_STREAMCALLBACK callback = owner->callback)
            callback(owner.get(), nullptr, userdata, owner->callbackData);
    });
    // A sync id of 0 means the engine added no sync.
    if (sync == 0) {
        fail(FMOD_ERR_INVALID_PARAM);
        return -1;
    }
    std::lock_guard guard(module().lock);
    // The index is taken under the lock, because syncPoints is one of the tables it guards.
    const int index = stream->nextPointIndex++;
    stream->syncPoints[index] = sync;
    lastError = FMOD_ERR_NONE;
    return index;
}

signed char fsoundStreamDeleteSynchPoint(FSOUND_STREAM* handle, int index)
{
    const auto current = engine();
    const auto stream = findStream(handle);
    if (!current || !stream)
        return fail(current ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_UNINITIALIZED);
    std::uint32_t sync = 0;
    {
        std::lock_guard guard(module().lock);
        // The map entry is removed under the lock, and the engine is told only after the lock is
        // released.
        const auto it = stream->syncPoints.find(index);
        if (it == stream->syncPoints.end())
            return fail(FMOD_ERR_INVALID_PARAM);
        sync = it->second;
        stream->syncPoints.erase(it);
    }
    current->removeSync(stream->engineStream, sync);
    return succeed();
}

signed char fsoundSetPaused(int channel, signed char paused)
{
    const auto current = engine();
    if (!current)
        return fail(FMOD_ERR_UNINITIALIZED);
    std::vector<std::uint32_t> targets;
    {
        std::lock_guard guard(module().lock);
        // Engine ids are gathered under the lock and paused or resumed after it, because the
        // engine may run callbacks.
        for (const auto& [playing, stream] : module().channels) {
            if (channel == FSOUND_ALL || playing == channel)
                targets.push_back(module().streams[stream]->engineStream);
        }
    }
    // FSOUND_ALL succeeds with nothing playing, while a named channel without a stream is an
    // invalid parameter.
    if (targets.empty() && channel != FSOUND_ALL)
        return fail(FMOD_ERR_INVALID_PARAM);
    for (const std::uint32_t stream : targets) {
        // Unpausing resumes each stream by calling play again.
        if (paused)
            current->halt(stream);
        else
            current->play(stream, false);
    }
    return succeed();
}
