#pragma once
// Brings in the pages of a buffer range that is about to be written with one call, rather than
// by one page fault per page on first write. A hint: when it is refused, the writes bring the
// pages in as usual. Small ranges are left to the page faults, which cost less than the call.
#include "platform/win32/windows.h"

#include <cstddef>

inline void prefetchForWriting(void* data, std::size_t size)
{
    constexpr std::size_t worthAsking = 1u << 16;
    if (size < worthAsking)
        return;
    WIN32_MEMORY_RANGE_ENTRY range{data, static_cast<ULONG_PTR>(size)};
    PrefetchVirtualMemory(GetCurrentProcess(), 1, &range, 0);
}
