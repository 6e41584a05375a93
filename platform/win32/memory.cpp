/*
 * Implements prefetching on top of Linux madvise. PrefetchVirtualMemory checks the handle, the
 * flags and the range list, then passes each range in order to prefetchRange. It stops at the
 * first range that fails, leaving that range's errno stored as the last error, so later ranges are
 * not touched.
 */
#include "platform/win32/memory.h"

#include "platform/win32/posix_error.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace {

BOOL prefetchRange(const WIN32_MEMORY_RANGE_ENTRY& range)
{
    // An empty range touches no page and succeeds without calling madvise.
    if (range.NumberOfBytes == 0)
        return TRUE;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(range.VirtualAddress);
    const std::uintptr_t begin = address & ~(page - 1);
    // Rounds the range out to whole pages. With 4096-byte pages, address 0x1010 and 0x20 bytes
    // give begin 0x1000 and end 0x2000, which is one page.
    const std::uintptr_t end = (address + range.NumberOfBytes + page - 1) & ~(page - 1);
    void* const start = reinterpret_cast<void*>(begin);
    // Populating for writing fails with EINVAL on a read-only mapping; such pages are only
    // read later, so populating them for reading is what the caller wants.
    if (madvise(start, end - begin, MADV_POPULATE_WRITE) == 0)
        return TRUE;
    if (errno == EINVAL && madvise(start, end - begin, MADV_POPULATE_READ) == 0)
        return TRUE;
    win32::setLastErrorFromErrno();
    return FALSE;
}

} // namespace

HANDLE GetCurrentProcess()
{
    // -1 used as a handle; PrefetchVirtualMemory accepts only this value.
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

BOOL PrefetchVirtualMemory(HANDLE process, ULONG_PTR numberOfEntries,
                           WIN32_MEMORY_RANGE_ENTRY* virtualAddresses, ULONG flags)
{
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (flags != 0 || (virtualAddresses == nullptr && numberOfEntries > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (ULONG_PTR i = 0; i < numberOfEntries; ++i)
        if (!prefetchRange(virtualAddresses[i]))
            return FALSE;
    return TRUE;
}
