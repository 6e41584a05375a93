#pragma once
// Win32 paths on the Linux file system (platform-internal): backslashes separate folders, and
// a name that does not exist with its exact spelling is matched without regard to case, as
// the show's files were named on a case-insensitive file system.
#include <string>

namespace win32 {

// The path with '/' separators; each component that does not exist as spelt is replaced by
// the one existing entry of the same folder whose name matches it ignoring case (the first
// in name order when several do). Components that match nothing are kept as given.
std::string linuxPath(const char* win32Path);

}  // namespace win32
