/*
 * Maps a Win32 path to one that opens on Linux. Backslashes become slashes, and a path that exists
 * as written is returned unchanged. Otherwise each component is resolved in turn against the
 * folder built so far, and that folder is listed only when the exact name is missing.
 */
#include "platform/win32/path_mapping.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace win32 {
namespace {

bool exists(const std::string& path)
{
    struct stat info {};
    // Uses lstat, so a dangling symbolic link still counts as existing and is not replaced by a
    // case match.
    return lstat(path.c_str(), &info) == 0;
}

// The folder's entry equal to name ignoring case, or name itself.
std::string matchIgnoringCase(const std::string& folder, const std::string& name)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(folder.empty() ? "." : folder.c_str()), closedir);
    if (!directory)
        return name;
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(directory.get())) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0)
            matches.emplace_back(entry->d_name);
    }
    if (matches.empty())
        return name;
    // Several case variants, such as "Data" and "data", resolve to the smallest by byte order, so
    // the choice does not depend on readdir order.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string linuxPath(const char* win32Path)
{
    std::string path = win32Path ? win32Path : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || exists(path))
        return path;

    std::string resolved;
    std::size_t start = 0;
    if (path[0] == '/') {
        resolved = "/";
        start = 1;
    }
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        if (!component.empty()) {
            const std::string folder = resolved.empty() ? "" : resolved;
            const std::string candidate = folder + component;
            const std::string chosen =
                component == "." || component == ".." || exists(candidate) ? component : matchIgnoringCase(folder, component);
            resolved = folder + chosen;
            if (end < path.size())
                resolved += '/';
        }
        start = end + 1;
    }
    return resolved;
}

}  // namespace win32
