/*
 * Keeps a per-thread last-error code, read and written through GetLastError and SetLastError, and
 * maps POSIX errno values to Win32 error codes so failed system calls can report through it.
 */
#include "platform/win32/last_error.h"

#include "platform/win32/posix_error.h"

#include <cerrno>

namespace {

// Each thread has its own code, which starts as ERROR_SUCCESS.
thread_local DWORD lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}

namespace win32 {

DWORD errorFromErrno(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return ERROR_HANDLE_DISK_FULL;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    // Any errno value not listed above is reported as access denied.
    default:
        return ERROR_ACCESS_DENIED;
    }
}

void setLastErrorFromErrno()
{
    // errno is read when this is called, so it must be called right after the failing call, before
    // anything else can change errno.
    SetLastError(errorFromErrno(errno));
}

}  // namespace win32
