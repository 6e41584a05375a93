/*
 * Maps Win32 file and search calls onto POSIX descriptors and directory listings. CreateFileA
 * turns access and disposition into open flags, opens the path given by linuxPath and stores an
 * OpenFile in the kernel object table. ReadFile, WriteFile, SetFilePointer and GetFileSize look
 * that object up by handle, and CloseHandle removes it. FindFirstFileA builds a FileSearch of
 * sorted names, returns the first entry that can be described and stores the search, which
 * FindNextFileA continues until FindClose removes it. Every failure reports its reason through
 * SetLastError.
 */
#include "platform/win32/files.h"

#include "platform/win32/kernel_handles.h"
#include "platform/win32/path_mapping.h"
#include "platform/win32/posix_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace win32 {
namespace {

// Seconds between 1601-01-01 (the Win32 epoch) and 1970-01-01.
constexpr std::int64_t kEpochDifference = 11'644'473'600;

// The access bits pick O_RDONLY, O_WRONLY or O_RDWR, and O_RDONLY is also used when neither bit is
// set. Each disposition adds its creation flags. An unknown disposition sets valid to false, and
// the caller must then ignore the returned flags. O_CLOEXEC keeps the descriptor out of any child
// process.
int openFlagsFor(DWORD access, DWORD disposition, bool& valid)
{
    valid = true;
    int flags = O_CLOEXEC;
    const bool reading = (access & GENERIC_READ) != 0;
    const bool writing = (access & GENERIC_WRITE) != 0;
    flags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
        return flags | O_CREAT | O_TRUNC;
    case OPEN_EXISTING:
        return flags;
    case OPEN_ALWAYS:
        return flags | O_CREAT;
    case TRUNCATE_EXISTING:
        // Truncating needs write access.
        valid = writing;
        return flags | O_TRUNC;
    default:
        valid = false;
        return flags;
    }
}

// FILETIME counts 100-nanosecond ticks since 1601. For the Unix epoch (0 s, 0 ns) this gives
// 11644473600 × 10000000 = 116444736000000000 ticks, which is then split into its low and high
// 32-bit halves.
FILETIME fileTime(const timespec& time)
{
    const std::uint64_t ticks = static_cast<std::uint64_t>(time.tv_sec + kEpochDifference) * 10'000'000u +
                                static_cast<std::uint64_t>(time.tv_nsec) / 100u;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// A path without a slash is in the current folder, so it counts as existing. A slash at index 0
// means the root. For "/data/x.bin" the stat is done on "/data".
bool folderExists(const std::string& filePath)
{
    const std::size_t slash = filePath.rfind('/');
    if (slash == std::string::npos)
        return true;
    struct stat info {};
    return stat(slash == 0 ? "/" : filePath.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool hasWildcards(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// Fills the record of one entry; false when it vanished or its name does not fit.
bool describe(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& data)
{
    // stat follows symbolic links. A name of MAX_PATH characters or more is skipped, because
    // cFileName also needs room for the terminator.
    struct stat info {};
    if (stat((folder + name).c_str(), &info) != 0 || name.size() >= MAX_PATH)
        return false;
    data = WIN32_FIND_DATAA{};
    // Only the directory, archive and read-only attributes are ever set. Read-only comes from the
    // owner's write bit alone.
    data.dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(info.st_mode & S_IWUSR))
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    data.ftCreationTime = fileTime(info.st_ctim);
    data.ftLastAccessTime = fileTime(info.st_atim);
    data.ftLastWriteTime = fileTime(info.st_mtim);
    // Directories always report size 0.
    const std::uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
    return true;
}

// Hands out the search's next entry that can still be described.
bool nextEntry(FileSearch& search, WIN32_FIND_DATAA& data)
{
    // next moves past entries that fail describe (for example, names removed since the listing),
    // so an entry is never offered twice.
    while (search.next < search.names.size()) {
        if (describe(search.folder, search.names[search.next++], data))
            return true;
    }
    return false;
}

std::vector<std::string> matchingNames(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    // An empty folder means the current directory. The unique_ptr closes the DIR on both returns.
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(folder.empty() ? "." : folder.c_str()), closedir);
    if (!directory)
        return names;
    while (const dirent* entry = readdir(directory.get())) {
        // FNM_CASEFOLD ignores case and FNM_NOESCAPE treats a backslash literally. Without
        // FNM_PERIOD, a leading dot is matched by wildcards, so "*" also yields "." and "..".
        if (fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD | FNM_NOESCAPE) == 0)
            names.emplace_back(entry->d_name);
    }
    // Sorting makes the search order byte order rather than directory order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace
}  // namespace win32

using win32::OpenFile;

// The share mode, security attributes and template handle are accepted and ignored.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool valid = false;
    const int flags = win32::openFlagsFor(access, disposition, valid);
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string linuxPath = win32::linuxPath(path);
    struct stat before {};
    // Existence is checked before open, because O_CREAT hides whether the file was there. The last
    // error set at the end of this function needs that fact.
    const bool existed = stat(linuxPath.c_str(), &before) == 0;
    // The mode only matters when O_CREAT creates the file, and the process umask still narrows it.
    const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    const int descriptor = open(linuxPath.c_str(), flags, mode);
    if (descriptor < 0) {
        win32::setLastErrorFromErrno();
        // A missing folder on the way is a missing path, not a missing file.
        if (errno == ENOENT && !win32::folderExists(linuxPath))
            SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // A folder is not a file: Win32 refuses to open one this way.
    struct stat opened {};
    // A failed fstat is also reported as access denied, and the descriptor is closed before
    // returning.
    if (fstat(descriptor, &opened) != 0 || S_ISDIR(opened.st_mode)) {
        close(descriptor);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // These are only read-pattern hints to the kernel. They do not change any result.
    if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN)
        posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    else if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS)
        posix_fadvise(descriptor, 0, 0, POSIX_FADV_RANDOM);
    // Creating dispositions that found the file report it, and still succeed.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS);
    // The descriptor now belongs to the handle until CloseHandle removes it.
    return win32::addKernelObject(OpenFile{descriptor});
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, OVERLAPPED*)
{
    // The count is zeroed first, so every early failure reports 0 bytes.
    if (bytesRead)
        *bytesRead = 0;
    const OpenFile* open = win32::findKernelObject<OpenFile>(file);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!buffer && bytesToRead > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Reads until the count is reached or the file ends: a short count means end of file.
    DWORD total = 0;
    // Reads loop until the count is reached. EINTR is retried, an error reports the bytes read so
    // far, and 0 means end of file. For example, 100 bytes requested from a 30-byte file gives one
    // read of 30, then 0, and TRUE with 30.
    while (total < bytesToRead) {
        const ssize_t count = read(open->descriptor, static_cast<char*>(buffer) + total, bytesToRead - total);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            win32::setLastErrorFromErrno();
            if (bytesRead)
                *bytesRead = total;
            return FALSE;
        }
        if (count == 0)
            break;
        total += static_cast<DWORD>(count);
    }
    if (bytesRead)
        *bytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, OVERLAPPED*)
{
    if (bytesWritten)
        *bytesWritten = 0;
    const OpenFile* open = win32::findKernelObject<OpenFile>(file);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!buffer && bytesToWrite > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD total = 0;
    // Writes loop the same way, so a partial write continues at buffer plus total.
    while (total < bytesToWrite) {
        const ssize_t count = write(open->descriptor, static_cast<const char*>(buffer) + total, bytesToWrite - total);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            win32::setLastErrorFromErrno();
            if (bytesWritten)
                *bytesWritten = total;
            return FALSE;
        }
        total += static_cast<DWORD>(count);
    }
    if (bytesWritten)
        *bytesWritten = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    const OpenFile* open = win32::findKernelObject<OpenFile>(file);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the distance is a signed 32-bit value.
    const std::int64_t offset = distanceHigh ? static_cast<std::int64_t>((static_cast<std::uint64_t>(
                                                   static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                                                         static_cast<std::uint32_t>(distance))
                                             : distance;
    int whence = SEEK_SET;
    switch (moveMethod) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // For FILE_CURRENT and FILE_END, the base is read with lseek and offset 0 (the current
    // position or the file size). For example, FILE_END on a 100-byte file with distance -10 gives
    // 90, and with -200 the sum is negative and the call fails.
    const off_t base = whence == SEEK_SET ? 0 : lseek(open->descriptor, 0, whence);
    if (base < 0 || static_cast<std::int64_t>(base) + offset < 0) {
        // The position stays where it was.
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // The move itself is always absolute, to base plus offset.
    const off_t position = lseek(open->descriptor, static_cast<off_t>(base + offset), SEEK_SET);
    if (position < 0) {
        win32::setLastErrorFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    // The high part of the new position is written back and the low 32 bits are returned. Position
    // 0x100000010 gives high 1 and a return value of 0x10.
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
    // ERROR_SUCCESS lets callers tell a real position whose low part is 0xFFFFFFFF apart from
    // INVALID_SET_FILE_POINTER.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    const OpenFile* open = win32::findKernelObject<OpenFile>(file);
    struct stat info {};
    if (!open || fstat(open->descriptor, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    // As in SetFilePointer, this separates a real low size of 0xFFFFFFFF from INVALID_FILE_SIZE.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL CloseHandle(HANDLE handle)
{
    // Only OpenFile handles are closed here. A search handle gives FALSE and must go to FindClose.
    if (win32::removeKernelObject<OpenFile>(handle))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL DeleteFileA(LPCSTR path)
{
    if (!path || unlink(win32::linuxPath(path).c_str()) != 0) {
        win32::setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data)
{
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = pattern;
    // Backslashes become slashes before the split, so either separator ends the folder part. The
    // folder keeps its trailing slash, so folder plus name forms a full path in describe.
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (!folder.empty())
        folder = win32::linuxPath(folder.c_str());

    // A pattern that ends in a separator has no name to find.
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    win32::FileSearch search;
    search.folder = folder;
    // Without wildcards, the whole path goes through linuxPath and only its final component is
    // kept. describe then stats the spelling that the mapping resolved.
    if (win32::hasWildcards(name)) {
        search.names = win32::matchingNames(folder, name);
    } else {
        const std::string resolved = win32::linuxPath((folder + name).c_str());
        search.names.push_back(resolved.substr(resolved.rfind('/') == std::string::npos ? 0 : resolved.rfind('/') + 1));
    }
    // No handle is created when no entry can be described.
    if (!win32::nextEntry(search, *data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The search moves into the kernel table, and FindNextFileA resumes at its next index.
    return win32::addKernelObject(std::move(search));
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    win32::FileSearch* search = win32::findKernelObject<win32::FileSearch>(find);
    if (!search || !data) {
        // A valid handle with a null record is a parameter error, not a handle error.
        SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!win32::nextEntry(*search, *data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    if (win32::removeKernelObject<win32::FileSearch>(find))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
