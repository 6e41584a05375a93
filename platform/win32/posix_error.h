#pragma once
// POSIX errno values as Win32 error codes (platform-internal).
#include "platform/win32/last_error.h"

namespace win32 {

DWORD errorFromErrno(int error);
// SetLastError with the code for the current errno.
void setLastErrorFromErrno();

}  // namespace win32
