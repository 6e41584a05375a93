/*
 * Plays the show's music from a file held whole in memory, through the back-end the constructor's
 * probe picked: FMOD when the library is in use, BASS otherwise, with every method branching on
 * fmod.inUse(). load reads the file named in the archive and opens a stream over those bytes. play
 * starts the stream and arms the first sync, and each sync callback calls synchronise, which
 * resyncs the demo clock and arms the next sync. Pausing saves the position and resuming seeks
 * back to it. The bytes stay in fileBytes while a stream plays from them.
 */
#include "audio/music_player.h"

#include "audio/music_positions.h"
#include "data/data_archive.h"
#include "services/error_log.h"
#include "services/progress_report.h"
#include "services/singletons.h"

#include <algorithm>
#include <new>

namespace {

// Read size per ReadFile call, 1 MiB; progress is reported after each piece.
constexpr DWORD kReadPiece = 1048576;
constexpr unsigned int kFmodStreamMode = FSOUND_LOADMEMORY | FSOUND_LOOP_OFF;  // 0x8001

// The player whose stream the sync callbacks serve (they are given no user data).
std::atomic<MusicPlayer*> syncTarget = nullptr;

void reportBass(const char* what)
{
    ErrorLog::instance().reportBass(what);
}

void reportFmod(const char* what)
{
    ErrorLog::instance().reportFmod(what);
}

}  // namespace

MusicPlayer::MusicPlayer() : fmod(probeFmod())
{
    announceBackEnd();
    // Registered only after the back-end is announced; the destructor unregisters first, before
    // any stream is torn down.
    demoClock().setMusic(this);
}

MusicPlayer::~MusicPlayer()
{
    demoClock().setMusic(nullptr);
    if (fmod.inUse()) {
        if (fmodStream) {
            // Only points FMOD accepted were stored, so each point deleted here was added.
            for (const int point : fmodSyncPoints)
                fmod.streamDeleteSynchPoint(fmodStream, point);
            fmod.streamStop(fmodStream);
            fmod.streamClose(fmodStream);
            fmodStream = nullptr;
        }
        fmod.close();
    } else {
        if (bassStream) {
            // Swapped to 0 before removal, so a callback firing meanwhile no longer matches
            // bassSync and does not resync.
            if (const HSYNC sync = bassSync.exchange(0))
                BASS_ChannelRemoveSync(bassStream, sync);
            BASS_ChannelStop(bassStream);
            BASS_StreamFree(bassStream);
            bassStream = 0;
            BASS_Stop();
        }
        BASS_Free();
    }
    MusicPlayer* self = this;
    // Cleared only if it still points at this player, so a different player set as target is left
    // alone.
    syncTarget.compare_exchange_strong(self, nullptr);
    // Released only after the stream is closed, since it played from these bytes.
    freeMusic();
    // The error log must not reach into a library that is about to go.
    ErrorLog::setSoundBackEnd({});
    releaseFmod(fmod);
}

void MusicPlayer::announceBackEnd() const
{
    // Tells the error log whether BASS is in use, which device is chosen, and the FMOD module; the
    // destructor clears this before the module is released.
    ErrorLog::setSoundBackEnd({!fmod.inUse(), deviceIndex, fmod.module});
}

void MusicPlayer::chooseDevice(std::int32_t index)
{
    deviceIndex = index;
    // Re-announced so that later error reports name this device.
    announceBackEnd();
}

void MusicPlayer::deviceNames(std::vector<std::string>& list)
{
    list.clear();
    if (fmod.inUse()) {
        if (!fmod.setOutput(FSOUND_OUTPUT_DSOUND))
            reportFmod("FSOUND_SetOutput");
        const int count = fmod.getNumDrivers();
        for (int i = 0; i < count; ++i) {
            const char* name = fmod.getDriverName(i);
            // A null name is kept as an empty string so that list index i stays FMOD driver i.
            list.emplace_back(name ? name : "");
        }
        return;
    }
    // Listed until the first index without a description, so list index i is BASS device i.
    for (int i = 0;; ++i) {
        const char* name = BASS_GetDeviceDescription(i);
        if (!name)
            break;
        list.emplace_back(name);
    }
}

bool MusicPlayer::readMusicFile(const std::string& name)
{
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    // INVALID_FILE_SIZE, or an allocation failure below, leaves complete false, so no read is
    // attempted.
    bool complete = size != INVALID_FILE_SIZE;
    if (complete) {
        try {
            fileBytes.resize(size);
        } catch (const std::bad_alloc&) {
            complete = false;  // a file too big to hold is a file that cannot be read
        }
    }
    DWORD done = 0;
    while (complete && done < size) {
        // Example: a 3,000,000-byte file is read as pieces of 1,048,576, 1,048,576 and 902,848
        // bytes, reporting 34, 69 and 100 percent.
        const DWORD piece = std::min(kReadPiece, size - done);
        DWORD got = 0;
        // A short read fails too, so a partly filled buffer is never kept.
        if (!ReadFile(file, fileBytes.data() + done, piece, &got, nullptr) || got != piece) {
            complete = false;
            break;
        }
        done += got;
        if (progressReport)
            progressReport->report(static_cast<int>(std::uint64_t{done} * 100 / size));
    }
    CloseHandle(file);
    if (!complete)
        freeMusic();
    return complete;
}

void MusicPlayer::load(HWND window)
{
    std::vector<std::uint8_t> nameBytes;
    if (!dataArchive || !dataArchive->fetch("music.txt", nameBytes))
        return;
    // The whole content is the file name, used as it is.
    if (!readMusicFile(std::string(nameBytes.begin(), nameBytes.end())))
        return;
    // Set before the stream opens, so the callbacks armed later find this player; it stays set
    // even if opening fails.
    syncTarget = this;
    if (fmod.inUse())
        openFmodStream(window);
    else
        openBassStream(window);
}

void MusicPlayer::openFmodStream(HWND window)
{
    OutputDebugStringA("Lumenforge: Using FMOD for playback\r\n");
    failedFmod(fmod.setDriver(deviceIndex), "FSOUND_SetDriver");
    failedFmod(fmod.setHwnd(window), "FSOUND_SetHWND");
    failedFmod(fmod.init(44100, 32, 0), "FSOUND_Init");
    // With memory loading the buffer pointer takes the place of the file name and the size is the
    // byte count; fileBytes is kept until the stream is closed.
    fmodStream = fmod.streamOpenFile(reinterpret_cast<const char*>(fileBytes.data()), kFmodStreamMode, static_cast<int>(fileBytes.size()));
    if (!fmodStream) {
        reportFmod("FSOUND_Stream_OpenFile");
        // With no stream hasMusic stays false, so every later call returns early; the unused bytes
        // are released.
        freeMusic();
        return;
    }
    failedFmod(fmod.streamSetSynchCallback(fmodStream, fmodSyncCallback, 0), "FSOUND_Stream_SetSynchCallback");
    // Example: a 12,000 ms stream gets points at 5000 and 10000 ms, that is samples 220,500 and
    // 441,000.
    for (const std::int32_t ms : fmodSyncPointTimes(fmod.streamGetLengthMs(fmodStream))) {
        const int point = fmod.streamAddSynchPoint(fmodStream, fmodSampleFromMs(ms), 0);
        if (point == -1)
            reportFmod("FSOUND_Stream_AddSynchPoint");
        else
            fmodSyncPoints.push_back(point);
    }
    OutputDebugStringA("Lumenforge: Music loaded successfully\r\n");
}

void MusicPlayer::openBassStream(HWND window)
{
    OutputDebugStringA("Lumenforge: Using BASS for playback\r\n");
    if (!BASS_Init(deviceIndex, 44100, 0, window))
        reportBass("BASS_Init");
    if (!BASS_Start())
        reportBass("BASS_Start");
    // TRUE makes BASS play from fileBytes in memory, so the bytes are kept until the stream is
    // freed.
    bassStream = BASS_StreamCreateFile(TRUE, fileBytes.data(), 0, static_cast<DWORD>(fileBytes.size()), 0);
    if (!bassStream) {
        reportBass("BASS_StreamCreateFile");
        freeMusic();
        return;
    }
    BASS_StreamPreBuf(bassStream);
    OutputDebugStringA("Lumenforge: Music loaded successfully\r\n");
}

void MusicPlayer::play()
{
    if (!hasMusic())
        return;
    if (fmod.inUse()) {
        fmodChannel = fmod.streamPlay(0, fmodStream);
        if (fmodChannel == -1)
            reportFmod("FSOUND_Stream_Play");
    } else if (!BASS_StreamPlay(bassStream, FALSE, 0)) {
        reportBass("BASS_StreamPlay");
    }
    // The first sync comes at 5000 ms of music.
    armSync(kSyncIntervalMs);
}

void MusicPlayer::armSync(std::int32_t ms)
{
    // Failures are reported here, on the main thread; synchronise calls arm directly with
    // reporting off.
    arm(ms, true);
}

void MusicPlayer::arm(std::int32_t ms, bool reportFailure)
{
    // Example: a seek to 7300 ms arms 12300, so from is 7300 and the next fixed point, 10000,
    // becomes nextSyncMs.
    if (fmod.inUse()) {
        // FMOD's points stay where load put them, at multiples of 5000 ms: the callback must
        // report the one that fires next, which after a seek is not `ms` itself.
        nextSyncMs = fmodNextSyncPointMs(ms);
        return;
    }
    // For BASS the sync is placed at ms itself, so nextSyncMs is exact.
    nextSyncMs = ms;
    if (!bassStream)
        return;
    // The old sync is detached from bassSync before removal, so bassSyncProc ignores it if it
    // fires meanwhile.
    if (const HSYNC previous = bassSync.exchange(0))
        BASS_ChannelRemoveSync(bassStream, previous);
    // Example: 10000 ms is byte 1,764,000, at 176.4 bytes per millisecond.
    const HSYNC sync = BASS_ChannelSetSync(bassStream, BASS_SYNC_POS, bassBytesFromMs(ms), bassSyncProc, nullptr);
    if (!sync && reportFailure)
        reportBass("BASS_ChannelSetSync");
    // Stored as 0 when setting failed, so no callback matches until the next arm.
    bassSync = sync;
}

void MusicPlayer::synchronise()
{
    // Read once, since arm overwrites nextSyncMs below.
    const std::int32_t reached = nextSyncMs;
    demoClock().resync(reached);
    // No reporting: this runs on the mixing thread, and the error log belongs to the main thread.
    // Example with FMOD: reaching 10000 arms 15000, whose next fixed point is 15000.
    arm(reached + kSyncIntervalMs, false);
}

void MusicPlayer::bassSyncProc(HSYNC sync, DWORD, DWORD, void*)
{
    MusicPlayer* player = syncTarget;
    // A sync replaced while it was firing is stale: only the armed one counts.
    if (player && sync == player->bassSync)
        player->synchronise();
}

signed char MusicPlayer::fmodSyncCallback(FSOUND_STREAM* stream, void*, int, int)
{
    MusicPlayer* player = syncTarget;
    // Only callbacks from the current stream resync.
    if (player && stream == player->fmodStream)
        player->synchronise();
    return TRUE;
}

std::int32_t MusicPlayer::position()
{
    if (!hasMusic())
        return -1;
    if (fmod.inUse())
        return fmod.streamGetTime(fmodStream);
    const QWORD bytes = BASS_ChannelGetPosition(bassStream);
    // All bits set means the position could not be read; otherwise 176,400 bytes give 1000 ms.
    return bytes == ~QWORD{0} ? -1 : msFromBassBytes(bytes);
}

void MusicPlayer::setPaused(bool pause)
{
    if (!hasMusic())
        return;
    if (pause) {
        if (fmod.inUse())
            fmod.setPaused(fmodChannel, TRUE);
        else
            BASS_Pause();
        paused = true;
        // Read after pausing, so it is where playback stopped.
        savedPositionMs = position();
        return;
    }
    if (fmod.inUse())
        fmod.setPaused(fmodChannel, FALSE);
    else
        BASS_Start();
    paused = false;
    // Seeking to the saved position also re-arms the next sync 5000 ms after it.
    seekTo(savedPositionMs);
}

void MusicPlayer::seekTo(std::int32_t ms)
{
    if (!hasMusic())
        return;
    // A seek while paused is where resuming continues.
    if (paused)
        savedPositionMs = ms;
    if (fmod.inUse())
        fmod.streamSetTime(fmodStream, ms);
    else
        BASS_ChannelSetPosition(bassStream, bassBytesFromMs(ms));
    // Example: a seek to 20000 ms arms the next sync at 25000.
    armSync(ms + kSyncIntervalMs);
}

void MusicPlayer::stop()
{
    if (fmod.inUse()) {
        if (fmodStream) {
            fmod.streamStop(fmodStream);
            fmod.streamClose(fmodStream);
            fmodStream = nullptr;
            fmodSyncPoints.clear();
            freeMusic();
        }
        return;
    }
    if (bassStream) {
        BASS_ChannelStop(bassStream);
        BASS_StreamFree(bassStream);
        bassStream = 0;
        // Reset so no later callback matches a sync of the freed stream.
        bassSync = 0;
        freeMusic();
    }
    BASS_Stop();
}

void MusicPlayer::freeMusic()
{
    // Swapping with an empty vector releases the capacity as well, which clear would keep.
    std::vector<std::uint8_t>().swap(fileBytes);
}
