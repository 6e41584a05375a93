/*
 * Loads fmod.dll at run time and resolves its FSOUND entry points into an FmodLibrary. A default
 * FmodLibrary, with a null module, stands for an unavailable library. probeFmod returns either a
 * record with every listed entry point resolved or that empty value, and releaseFmod frees the
 * module and resets the record.
 */
#include "audio/fmod_library.h"

#include <algorithm>
#include <iterator>

namespace {

// entry is written even when the lookup yields null; the names are the stdcall decorated form of
// an underscore, the name and the argument size in bytes.
template <typename Fn>
bool lookUp(HMODULE module, const char* decoratedName, Fn& entry)
{
    // The entry points' real types differ from FARPROC's; the module exports them as such.
    entry = reinterpret_cast<Fn>(GetProcAddress(module, decoratedName));
    return entry != nullptr;
}

}  // namespace

FmodLibrary probeFmod()
{
    WIN32_FIND_DATAA found{};
    // The library is loaded only when a file of this name is found relative to the current
    // directory; otherwise no library search takes place.
    const HANDLE search = FindFirstFileA("fmod.dll", &found);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    FindClose(search);

    FmodLibrary library;
    library.module = LoadLibraryA("fmod.dll");
    if (!library.module)
        return {};
    const HMODULE m = library.module;
    // Every entry point is looked up, none skipped after a missing one.
    const bool entries[] = {
        lookUp(m, "_FSOUND_SetOutput@4", library.setOutput),
        lookUp(m, "_FSOUND_GetNumDrivers@0", library.getNumDrivers),
        lookUp(m, "_FSOUND_GetDriverName@4", library.getDriverName),
        lookUp(m, "_FSOUND_SetDriver@4", library.setDriver),
        lookUp(m, "_FSOUND_SetHWND@4", library.setHwnd),
        lookUp(m, "_FSOUND_Init@12", library.init),
        lookUp(m, "_FSOUND_Close@0", library.close),
        lookUp(m, "_FSOUND_Stream_OpenFile@12", library.streamOpenFile),
        lookUp(m, "_FSOUND_Stream_Close@4", library.streamClose),
        lookUp(m, "_FSOUND_Stream_Play@8", library.streamPlay),
        lookUp(m, "_FSOUND_Stream_Stop@4", library.streamStop),
        lookUp(m, "_FSOUND_Stream_SetTime@8", library.streamSetTime),
        lookUp(m, "_FSOUND_Stream_GetTime@4", library.streamGetTime),
        lookUp(m, "_FSOUND_Stream_SetSynchCallback@12", library.streamSetSynchCallback),
        lookUp(m, "_FSOUND_Stream_AddSynchPoint@12", library.streamAddSynchPoint),
        lookUp(m, "_FSOUND_Stream_DeleteSynchPoint@8", library.streamDeleteSynchPoint),
        lookUp(m, "_FSOUND_SetPaused@8", library.setPaused),
        lookUp(m, "_FSOUND_Stream_GetLengthMs@4", library.streamGetLengthMs),
    };
    const bool complete = std::all_of(std::begin(entries), std::end(entries), [](bool entry) { return entry; });
    if (!complete) {
        // A partly resolved library is freed rather than returned, so callers never get a module
        // with some null entry points.
        FreeLibrary(library.module);
        return {};
    }
    return library;
}

void releaseFmod(FmodLibrary& library)
{
    if (library.module)
        FreeLibrary(library.module);
    // Resetting to the empty value makes a second release do nothing, since module is then null.
    library = {};
}
