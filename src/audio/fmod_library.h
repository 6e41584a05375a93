#pragma once
// The FMOD 3 library when the music uses it: "fmod.dll" from the current directory with its
// 18 entry points, looked up by decorated name. FMOD is in use exactly when `module` is set.
#include "platform/fmod/fmod.h"
#include "platform/win32/windows.h"

struct FmodLibrary {
    HMODULE module = nullptr;
    FSOUND_SetOutputFn setOutput = nullptr;
    FSOUND_GetNumDriversFn getNumDrivers = nullptr;
    FSOUND_GetDriverNameFn getDriverName = nullptr;
    FSOUND_SetDriverFn setDriver = nullptr;
    FSOUND_SetHWNDFn setHwnd = nullptr;
    FSOUND_InitFn init = nullptr;
    FSOUND_CloseFn close = nullptr;
    FSOUND_Stream_OpenFileFn streamOpenFile = nullptr;
    FSOUND_Stream_CloseFn streamClose = nullptr;
    FSOUND_Stream_PlayFn streamPlay = nullptr;
    FSOUND_Stream_StopFn streamStop = nullptr;
    FSOUND_Stream_SetTimeFn streamSetTime = nullptr;
    FSOUND_Stream_GetTimeFn streamGetTime = nullptr;
    FSOUND_Stream_SetSynchCallbackFn streamSetSynchCallback = nullptr;
    FSOUND_Stream_AddSynchPointFn streamAddSynchPoint = nullptr;
    FSOUND_Stream_DeleteSynchPointFn streamDeleteSynchPoint = nullptr;
    FSOUND_SetPausedFn setPaused = nullptr;
    FSOUND_Stream_GetLengthMsFn streamGetLengthMs = nullptr;

    bool inUse() const { return module != nullptr; }
};

// The back-end probe: "fmod.dll" present in the current directory, loadable, and exporting
// all 18 entry points gives a library in use; anything less gives an empty one (BASS), with
// the module let go again.
FmodLibrary probeFmod();

// Lets go of a library in use.
void releaseFmod(FmodLibrary& library);
