#pragma once
// Run-time modules: ELF shared objects loaded by explicit path. A bare name such as "fmod.dll"
// names a file in the current directory; the library search path is never consulted, so no
// other library of that name can be picked up. Entry points are looked up by their exact
// (decorated) names, such as "_FSOUND_Init@12"; as ELF linkers take '@' in a symbol name for
// a symbol version, a module built by them may spell the name with '$' ("_FSOUND_Init$12"),
// which the look-up accepts too.
#include "platform/win32/last_error.h"
#include "platform/win32/win32_types.h"

// The generic function pointer type, which callers cast to the entry point's real type
// (GCC accepts that cast from void (*)() without a cast-function-type warning).
using FARPROC = void (*)();

HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procedureName);
BOOL FreeLibrary(HMODULE module);
