#pragma once
// The BASS calls the system makes, with BASS's documented meanings, results and error codes,
// played by the project's audio engine (libsndfile decoding, SDL2 output). Every call sets
// the calling thread's error code, read with BASS_ErrorGetCode (BASS_OK after a success).
//
// Sound format: every stream plays as 44 100 Hz 16-bit stereo, so byte positions are
// 176 400 per second; a byte position inside a sample frame goes to the nearest frame.
// Devices: 0 .. n-1 are SDL's output devices (BASS_GetDeviceDescription), -1 the default
// one. With no sound device at all, the default device still runs streams in real time;
// under the virtual clock (LUMENFORGE_FIXED_FPS) streams follow virtual time instead.
#include "platform/win32/win32_types.h"

using QWORD = std::uint64_t;
using HSTREAM = DWORD;
using HSYNC = DWORD;

// Error codes.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_DRIVER = 3;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_START = 9;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_ILLTYPE = 19;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_UNKNOWN = -1;

// Sync types.
constexpr DWORD BASS_SYNC_POS = 0;

// A sync procedure: called on the mixing thread when the sync's position is passed.
using SYNCPROC = void(HSYNC handle, DWORD channel, DWORD data, void* user);

BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win);
BOOL BASS_Free();
BOOL BASS_Start();
BOOL BASS_Stop();
BOOL BASS_Pause();
// Low word: major version, high word: minor version.
DWORD BASS_GetVersion();
// Null past the last device. The texts live as long as the process.
const char* BASS_GetDeviceDescription(int device);
int BASS_ErrorGetCode();

// mem TRUE: `file` points at `length` bytes, read from `offset` (the bytes are decoded at
// once and may be freed afterwards). mem FALSE: `file` is a file name.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
BOOL BASS_StreamPreBuf(HSTREAM handle);
// flush TRUE restarts the stream from its beginning; FALSE resumes it where it stands.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);
BOOL BASS_StreamFree(HSTREAM handle);

BOOL BASS_ChannelStop(DWORD handle);
// Bytes played; (QWORD)-1 on failure.
QWORD BASS_ChannelGetPosition(DWORD handle);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position);
// type BASS_SYNC_POS: `param` is a byte position, reached when playback moves onto it from
// before it (not by being set there); the sync stays until removed.
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);
