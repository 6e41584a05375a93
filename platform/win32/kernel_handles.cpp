/*
 * Keeps file and file-search objects in one process-wide map keyed by handle value. Handles count
 * up from 0x100 in steps of 4. Lookup and removal are typed, so a handle of the other kind finds
 * nothing and removes nothing.
 */
#include "platform/win32/kernel_handles.h"

#include <map>
#include <unistd.h>

namespace win32 {
namespace {

struct KernelTable {
    std::map<std::uintptr_t, KernelObject> objects;
    std::uintptr_t nextHandle = 0x100;
};

KernelTable& kernelTable()
{
    static KernelTable table;
    return table;
}

}  // namespace

HANDLE addKernelObject(KernelObject object)
{
    KernelTable& table = kernelTable();
    const std::uintptr_t key = table.nextHandle;
    // The keys go 0x100, 0x104, 0x108 and so on, and no value is issued twice.
    table.nextHandle += 4;
    table.objects.emplace(key, std::move(object));
    return reinterpret_cast<HANDLE>(key);
}

template <typename T>
T* findKernelObject(HANDLE handle)
{
    auto& objects = kernelTable().objects;
    const auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    // A handle of the wrong kind gives nullptr, just as an unknown handle does.
    return found == objects.end() ? nullptr : std::get_if<T>(&found->second);
}

template <typename T>
bool removeKernelObject(HANDLE handle)
{
    auto& objects = kernelTable().objects;
    const auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == objects.end() || !std::holds_alternative<T>(found->second))
        return false;
    // Removing a file closes its descriptor; a file search is simply dropped.
    if (const OpenFile* file = std::get_if<OpenFile>(&found->second))
        close(file->descriptor);
    objects.erase(found);
    return true;
}

// The templates are defined only in this file, so these are the only kinds other files can use.
template OpenFile* findKernelObject<OpenFile>(HANDLE);
template FileSearch* findKernelObject<FileSearch>(HANDLE);
template bool removeKernelObject<OpenFile>(HANDLE);
template bool removeKernelObject<FileSearch>(HANDLE);

}  // namespace win32
