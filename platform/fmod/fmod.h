#pragma once
// The FMOD 3 interface as the system uses it: "fmod.dll" is loaded at run time and its entry
// points are looked up by their decorated names, so this header holds the types of those
// entry points and the constants, not declarations to link against. The project builds its
// own "fmod.dll" (platform/fmod) on the audio engine behind platform/bass/bass.h.
//
// FSOUND_GetError reports the last call's error (FMOD_ERR_NONE after a success). Streams
// play as 44 100 Hz stereo, so sync-point offsets are in 44 100 Hz samples. A sync callback
// is called on the mixing thread with buff null, len the sync point's user data and
// userdata the value given to FSOUND_Stream_SetSynchCallback; its result is ignored.
#include <cstdint>

struct FSOUND_STREAM;

// Output types (FSOUND_SetOutput).
constexpr int FSOUND_OUTPUT_NOSOUND = 0;
constexpr int FSOUND_OUTPUT_WINMM = 1;
constexpr int FSOUND_OUTPUT_DSOUND = 2;

// Stream modes (FSOUND_Stream_OpenFile).
constexpr unsigned int FSOUND_LOOP_OFF = 0x00000001;
constexpr unsigned int FSOUND_LOOP_NORMAL = 0x00000002;
constexpr unsigned int FSOUND_LOOP_BIDI = 0x00000004;
constexpr unsigned int FSOUND_LOADMEMORY = 0x00008000;

// Channels (FSOUND_Stream_Play, FSOUND_SetPaused).
constexpr int FSOUND_FREE = -1;
constexpr int FSOUND_ALL = -3;

// Error codes (FSOUND_GetError).
constexpr int FMOD_ERR_NONE = 0;
constexpr int FMOD_ERR_BUSY = 1;
constexpr int FMOD_ERR_UNINITIALIZED = 2;
constexpr int FMOD_ERR_INIT = 3;
constexpr int FMOD_ERR_PLAY = 5;
constexpr int FMOD_ERR_FILE_NOTFOUND = 9;
constexpr int FMOD_ERR_FILE_FORMAT = 10;
constexpr int FMOD_ERR_MEMORY = 12;
constexpr int FMOD_ERR_INVALID_PARAM = 14;
constexpr int FMOD_ERR_CHANNEL_ALLOC = 16;

using FSOUND_STREAMCALLBACK = signed char (*)(FSOUND_STREAM* stream, void* buff, int len, int userdata);

// Entry points, by decorated name.
using FSOUND_SetOutputFn = signed char (*)(int outputType);                          // "_FSOUND_SetOutput@4"
using FSOUND_GetNumDriversFn = int (*)();                                             // "_FSOUND_GetNumDrivers@0"
using FSOUND_GetDriverNameFn = const char* (*)(int driver);                           // "_FSOUND_GetDriverName@4"
using FSOUND_SetDriverFn = signed char (*)(int driver);                               // "_FSOUND_SetDriver@4"
using FSOUND_SetHWNDFn = signed char (*)(void* window);                               // "_FSOUND_SetHWND@4"
using FSOUND_InitFn = signed char (*)(int mixRate, int maxChannels, unsigned int flags);  // "_FSOUND_Init@12"
using FSOUND_CloseFn = void (*)();                                                    // "_FSOUND_Close@0"
// With FSOUND_LOADMEMORY, `name` points at `length` bytes of a sound file.
using FSOUND_Stream_OpenFileFn = FSOUND_STREAM* (*)(const char* name, unsigned int mode, int length);  // "_FSOUND_Stream_OpenFile@12"
using FSOUND_Stream_CloseFn = signed char (*)(FSOUND_STREAM* stream);                // "_FSOUND_Stream_Close@4"
// The channel used, or -1.
using FSOUND_Stream_PlayFn = int (*)(int channel, FSOUND_STREAM* stream);            // "_FSOUND_Stream_Play@8"
// Stops the stream and rewinds it.
using FSOUND_Stream_StopFn = signed char (*)(FSOUND_STREAM* stream);                 // "_FSOUND_Stream_Stop@4"
using FSOUND_Stream_SetTimeFn = signed char (*)(FSOUND_STREAM* stream, int ms);      // "_FSOUND_Stream_SetTime@8"
using FSOUND_Stream_GetTimeFn = int (*)(FSOUND_STREAM* stream);                      // "_FSOUND_Stream_GetTime@4"
using FSOUND_Stream_SetSynchCallbackFn = signed char (*)(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback, int userdata);  // "_FSOUND_Stream_SetSynchCallback@12"
// The sync point's index, or -1.
using FSOUND_Stream_AddSynchPointFn = int (*)(FSOUND_STREAM* stream, unsigned int pcmOffset, int userdata);  // "_FSOUND_Stream_AddSynchPoint@12"
using FSOUND_Stream_DeleteSynchPointFn = signed char (*)(FSOUND_STREAM* stream, int index);  // "_FSOUND_Stream_DeleteSynchPoint@8"
using FSOUND_SetPausedFn = signed char (*)(int channel, signed char paused);         // "_FSOUND_SetPaused@8"
using FSOUND_Stream_GetLengthMsFn = int (*)(FSOUND_STREAM* stream);                  // "_FSOUND_Stream_GetLengthMs@4"
using FSOUND_GetErrorFn = int (*)();                                                  // "_FSOUND_GetError@0"
