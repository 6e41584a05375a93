#pragma once
// Virtual memory: bringing address ranges into physical memory ahead of their use.
#include "platform/win32/win32_types.h"

struct WIN32_MEMORY_RANGE_ENTRY {
    LPVOID VirtualAddress;
    ULONG_PTR NumberOfBytes;  // SIZE_T
};

// The pseudo-handle of the calling process (the value -1, valid only in this process).
HANDLE GetCurrentProcess();

// Brings the pages of each range into memory in one call, so that the first accesses take no
// page faults; the contents are unchanged. Ranges are widened to whole pages. Writable pages
// are made present for writing (a caller about to fill a fresh buffer), others for reading.
// FALSE with ERROR_INVALID_HANDLE for another process, ERROR_INVALID_PARAMETER for flags
// other than 0 or a null range list, and the mapped errno when the kernel refuses a range
// (for example one that is not mapped). A hint only: callers may ignore a failure.
BOOL PrefetchVirtualMemory(HANDLE process, ULONG_PTR numberOfEntries,
                           WIN32_MEMORY_RANGE_ENTRY* virtualAddresses, ULONG flags);
