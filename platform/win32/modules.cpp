#include "platform/win32/modules.h"

#include "platform/win32/path_mapping.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <string>

namespace win32 {
namespace {

struct LoadedModule {
    void* library = nullptr;  // the dlopen handle
    int loads = 0;            // LoadLibraryA calls not yet matched by FreeLibrary
};

struct ModuleTable {
    std::map<std::uintptr_t, LoadedModule> modules;
    std::uintptr_t nextHandle = 0x5000000;
};

ModuleTable& moduleTable()
{
    static ModuleTable table;
    return table;
}

LoadedModule* findModule(HMODULE module)
{
    auto& modules = moduleTable().modules;
    const auto found = modules.find(reinterpret_cast<std::uintptr_t>(module));
    return found == modules.end() ? nullptr : &found->second;
}

// A path with no folder part is made explicit ("./name"), which keeps dlopen from searching.
std::string explicitPath(LPCSTR fileName)
{
    std::string path = linuxPath(fileName);
    if (path.find('/') == std::string::npos)
        path = "./" + path;
    return path;
}

// ELF linkers read '@' in a symbol name as a symbol version, so a module may carry a
// decorated name with '$' in place of '@' ("_FSOUND_Init$12" for "_FSOUND_Init@12").
std::string elfSpelling(std::string name)
{
    std::replace(name.begin(), name.end(), '@', '$');
    return name;
}

}  // namespace
}  // namespace win32

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* library = dlopen(win32::explicitPath(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Loading a module again gives the same handle and counts one more load, as in Win32;
    // dlopen counts its own references the same way.
    win32::ModuleTable& table = win32::moduleTable();
    for (auto& [key, loaded] : table.modules) {
        if (loaded.library == library) {
            ++loaded.loads;
            return reinterpret_cast<HMODULE>(key);
        }
    }
    const std::uintptr_t key = table.nextHandle;
    table.nextHandle += 4;
    table.modules.emplace(key, win32::LoadedModule{library, 1});
    return reinterpret_cast<HMODULE>(key);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procedureName)
{
    const win32::LoadedModule* loaded = win32::findModule(module);
    if (!loaded) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Ordinals (a number in the pointer) do not exist for these modules.
    if (!procedureName || IS_INTRESOURCE(procedureName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(loaded->library, procedureName);
    if (!symbol)
        symbol = dlsym(loaded->library, win32::elfSpelling(procedureName).c_str());
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    win32::LoadedModule* loaded = win32::findModule(module);
    if (!loaded) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    dlclose(loaded->library);
    if (--loaded->loads == 0)
        win32::moduleTable().modules.erase(reinterpret_cast<std::uintptr_t>(module));
    return TRUE;
}
