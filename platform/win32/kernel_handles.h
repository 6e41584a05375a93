#pragma once
// Handles of files and file searches (platform-internal). Handle values are never reused, so
// a closed or made-up handle finds nothing.
#include "platform/win32/win32_types.h"

#include <string>
#include <variant>
#include <vector>

namespace win32 {

struct OpenFile {
    int descriptor = -1;  // owned: closed when the handle is closed
};

struct FileSearch {
    std::string folder;                // with a trailing '/', or empty for the current one
    std::vector<std::string> names;    // the matches, in name order
    std::size_t next = 0;
};

using KernelObject = std::variant<OpenFile, FileSearch>;

HANDLE addKernelObject(KernelObject object);
template <typename T>
T* findKernelObject(HANDLE handle);
// Removes the object; false when the handle is unknown or of another kind.
template <typename T>
bool removeKernelObject(HANDLE handle);

}  // namespace win32
