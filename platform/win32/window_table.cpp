/*
 * Owns the window records in a map keyed by handle value and mints handles from a counter, so each
 * live record is found again by the HWND it was given.
 */
#include "platform/win32/window_table.h"

#include <SDL.h>

#include <map>

namespace win32 {
namespace {

struct WindowTable {
    // The map owns the records; since handles only grow, iterating the map visits windows in
    // creation order.
    std::map<std::uintptr_t, std::unique_ptr<WindowRecord>> windows;
    // Handles start high and step by 4 so they never look like small integers or null.
    std::uintptr_t nextHandle = 0x10000;
};

WindowTable& table()
{
    static WindowTable instance;
    return instance;
}

}  // namespace

HWND addWindow(std::unique_ptr<WindowRecord> record)
{
    WindowTable& windows = table();
    const std::uintptr_t key = windows.nextHandle;
    windows.nextHandle += 4;
    record->handle = reinterpret_cast<HWND>(key);
    // Handles are not reused while the counter runs, so a handle of a destroyed window finds
    // nothing.
    windows.windows.emplace(key, std::move(record));
    return reinterpret_cast<HWND>(key);
}

WindowRecord* findWindow(HWND window)
{
    auto& windows = table().windows;
    const auto found = windows.find(reinterpret_cast<std::uintptr_t>(window));
    return found == windows.end() ? nullptr : found->second.get();
}

std::unique_ptr<WindowRecord> removeWindow(HWND window)
{
    auto& windows = table().windows;
    const auto found = windows.find(reinterpret_cast<std::uintptr_t>(window));
    if (found == windows.end())
        return nullptr;
    // Ownership passes to the caller; DestroyWindow frees the SDL window after the record has left
    // the table.
    std::unique_ptr<WindowRecord> record = std::move(found->second);
    windows.erase(found);
    return record;
}

std::vector<HWND> liveWindows()
{
    // Returns a copy, so callers may destroy windows while walking the result and must recheck
    // each handle with findWindow.
    std::vector<HWND> handles;
    for (const auto& [key, record] : table().windows)
        handles.push_back(record->handle);
    return handles;
}

WindowRecord* findWindowBySdlId(std::uint32_t sdlWindowId)
{
    // A linear scan asking SDL for each window's id; records without an SDL window, such as
    // children, are skipped.
    for (const auto& [key, record] : table().windows) {
        if (record->sdl && SDL_GetWindowID(record->sdl) == sdlWindowId)
            return record.get();
    }
    return nullptr;
}

}  // namespace win32
