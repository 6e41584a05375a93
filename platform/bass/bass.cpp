/*
 * Maps the BASS calls onto one audio::Engine, held in a process-wide shared pointer that BASS_Init
 * creates and BASS_Free drops. Every other call copies that pointer under engineLock, works on the
 * copy without the lock, and records its result in a per-thread error code before returning. Byte
 * positions are converted to and from engine frames here, at four bytes per frame. Sync procedures
 * are wrapped into engine sync handlers that pass the sync's own handle.
 */
#include "platform/bass/bass.h"

#include "platform/audio/engine.h"
#include "platform/audio/memory_decoder.h"
#include "platform/audio/output.h"
#include "platform/win32/capture_stream.h"
#include "platform/win32/virtual_clock.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace {

constexpr DWORD kVersionMajor = 1;
constexpr DWORD kVersionMinor = 8;
// All bits set: the value BASS_ChannelGetPosition returns on failure.
constexpr QWORD kNoPosition = ~QWORD{0};

// Each thread has its own code, so one thread's failure never shows in another thread's
// BASS_ErrorGetCode.
thread_local int lastError = BASS_OK;

// The engine while BASS is initialised. Calls take their own reference, so a sync
// procedure still running on the mixing thread keeps the engine alive through BASS_Free.
std::mutex engineLock;
std::shared_ptr<audio::Engine> currentEngine;

std::shared_ptr<audio::Engine> engine()
{
    std::lock_guard guard(engineLock);
    return currentEngine;
}

BOOL succeed()
{
    lastError = BASS_OK;
    return TRUE;
}

BOOL fail(int code)
{
    lastError = code;
    // Returns FALSE, which is also 0, so the HSTREAM and HSYNC calls use it to return the handle 0
    // on failure.
    return FALSE;
}

// Byte positions of 16-bit stereo: a position inside a frame goes to the nearest frame.
std::int64_t frameFromBytes(QWORD bytes)
{
    // Adding half a frame rounds to the nearest frame, with halves going up: byte 5 gives frame 1
    // and byte 6 gives frame 2.
    return static_cast<std::int64_t>((bytes + audio::kBytesPerFrame / 2) / audio::kBytesPerFrame);
}

void captureSound(const std::int16_t* samples, int frames)
{
    win32::captureStreamWriteSound(samples, frames, audio::kSampleRate, audio::kChannels);
}

QWORD bytesFromFrame(std::int64_t frame)
{
    // Frame 44 100 is byte 176 400, one second in.
    return static_cast<QWORD>(frame) * audio::kBytesPerFrame;
}

}  // namespace

BOOL BASS_Init(int device, DWORD, DWORD, HWND)
{
    std::lock_guard guard(engineLock);
    // A second init without BASS_Free fails and leaves the running engine alone.
    if (currentEngine)
        return fail(BASS_ERROR_ALREADY);
    // The mixing rate is always 44 100 Hz; the window only mattered to DirectSound.
    const audio::HostClock clock{win32::virtualClockEnabled, win32::virtualClockNanoseconds,
                                 win32::captureStreamEnabled() ? &captureSound : nullptr,
                                 win32::virtualClockSetFollower};
    audio::OpenError error = audio::OpenError::none;
    currentEngine = audio::Engine::open(device, clock, error);
    // With device -1 and no device available, open falls back to a clock and reports none, so init
    // still succeeds.
    if (error == audio::OpenError::noSuchDevice)
        return fail(BASS_ERROR_DEVICE);
    if (error == audio::OpenError::deviceFailed)
        return fail(BASS_ERROR_DRIVER);
    return succeed();
}

BOOL BASS_Free()
{
    std::shared_ptr<audio::Engine> released;
    {
        std::lock_guard guard(engineLock);
        if (!currentEngine)
            return fail(BASS_ERROR_INIT);
        // The engine is moved out under the lock but released only when this function returns, so
        // its teardown runs with engineLock free.
        released = std::move(currentEngine);
    }
    return succeed();
}

BOOL BASS_Start()
{
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    current->setOutputRunning(true);
    return succeed();
}

BOOL BASS_Pause()
{
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    current->setOutputRunning(false);
    return succeed();
}

BOOL BASS_Stop()
{
    // Stopping the output also stops every channel.
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    current->setOutputRunning(false);
    current->haltAll();
    return succeed();
}

DWORD BASS_GetVersion()
{
    lastError = BASS_OK;
    // Major in the low word, minor in the high word: 1 | 8 << 16 is 0x00080001.
    return kVersionMajor | (kVersionMinor << 16);
}

const char* BASS_GetDeviceDescription(int device)
{
    const auto& names = audio::outputDeviceNames();
    // Negative indices, including -1, have no description.
    if (device < 0 || device >= static_cast<int>(names.size())) {
        lastError = BASS_ERROR_DEVICE;
        return nullptr;
    }
    lastError = BASS_OK;
    return names[static_cast<std::size_t>(device)].c_str();
}

int BASS_ErrorGetCode()
{
    return lastError;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD)
{
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    if (!file)
        return fail(BASS_ERROR_ILLPARAM);
    std::optional<audio::PcmSamples> samples;
    if (mem) {
        const auto* bytes = static_cast<const std::byte*>(file);
        // Memory mode uses offset and length as given. A length of 0 makes an empty span, which
        // decodes to nothing and fails as BASS_ERROR_FILEFORM.
        samples = audio::decodeFromMemory(std::span(bytes + offset, length));
    } else {
        const auto bytes = audio::readWholeFile(static_cast<const char*>(file));
        if (!bytes)
            return fail(BASS_ERROR_FILEOPEN);
        // For a file name, the offset is clamped to the file's size, and a length of 0 or past the
        // end takes everything after the offset; a 1 000-byte file with offset 1 200 leaves 0
        // bytes.
        const std::size_t start = std::min<std::size_t>(offset, bytes->size());
        const std::size_t count = length ? std::min<std::size_t>(length, bytes->size() - start) : bytes->size() - start;
        samples = audio::decodeFromMemory(std::span(bytes->data() + start, count));
    }
    if (!samples)
        return fail(BASS_ERROR_FILEFORM);
    // Engine stream ids are never 0, so 0 stays free to mean failure.
    const HSTREAM stream = current->addStream(std::move(*samples));
    lastError = BASS_OK;
    return stream;
}

BOOL BASS_StreamPreBuf(HSTREAM handle)
{
    // Streams are decoded whole when created: there is nothing left to buffer.
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    return current->hasStream(handle) ? succeed() : fail(BASS_ERROR_HANDLE);
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD)
{
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    if (!current->hasStream(handle))
        return fail(BASS_ERROR_HANDLE);
    // A paused or stopped output refuses play with BASS_ERROR_START, even for a valid stream.
    if (!current->outputRunning())
        return fail(BASS_ERROR_START);
    return current->play(handle, flush != FALSE) ? succeed() : fail(BASS_ERROR_HANDLE);
}

BOOL BASS_StreamFree(HSTREAM handle)
{
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    return current->removeStream(handle) ? succeed() : fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelStop(DWORD handle)
{
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    return current->halt(handle) ? succeed() : fail(BASS_ERROR_HANDLE);
}

QWORD BASS_ChannelGetPosition(DWORD handle)
{
    const auto current = engine();
    // Without an engine there is no position; the error code tells that case apart from an unknown
    // handle.
    const auto frame = current ? current->position(handle) : std::nullopt;
    if (!frame) {
        lastError = current ? BASS_ERROR_HANDLE : BASS_ERROR_INIT;
        return kNoPosition;
    }
    lastError = BASS_OK;
    return bytesFromFrame(*frame);
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position)
{
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    const auto length = current->length(handle);
    if (!length)
        return fail(BASS_ERROR_HANDLE);
    // The byte bound is checked before rounding, so any position up to the last byte is accepted:
    // with 100 frames (400 bytes), 399 rounds to frame 100, the end.
    if (position > bytesFromFrame(*length))
        return fail(BASS_ERROR_POSITION);
    return current->setPosition(handle, frameFromBytes(position)) ? succeed() : fail(BASS_ERROR_POSITION);
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user)
{
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    // Only position syncs exist; any other type fails with BASS_ERROR_ILLTYPE.
    if (type != BASS_SYNC_POS)
        return fail(BASS_ERROR_ILLTYPE);
    if (!proc)
        return fail(BASS_ERROR_ILLPARAM);
    // The sync's own handle is known only once it is added; the procedure reads it then.
    auto self = std::make_shared<std::atomic<HSYNC>>(0);
    // The byte position rounds to the nearest frame; an unknown stream gives 0 and so
    // BASS_ERROR_HANDLE.
    const HSYNC sync = current->addSync(handle, frameFromBytes(param), [self, proc, handle, user] { proc(*self, handle, 0, user); });
    if (sync == 0)
        return fail(BASS_ERROR_HANDLE);
    *self = sync;
    lastError = BASS_OK;
    return sync;
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync)
{
    const auto current = engine();
    if (!current)
        return fail(BASS_ERROR_INIT);
    // Fails with BASS_ERROR_HANDLE when the engine does not find that sync on that stream.
    return current->removeSync(handle, sync) ? succeed() : fail(BASS_ERROR_HANDLE);
}
