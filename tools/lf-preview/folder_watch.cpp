/*
 * Turns inotify events under a folder tree into the set of changed file paths. The constructor
 * watches the folder and each sub-folder that exists at that moment, and folders_ maps every watch
 * descriptor to its folder so that poll() can rebuild an event's path. poll() drains the queue and
 * adds watches for folders that appear later.
 */
#include "folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t fileEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

bool ignored(const std::string& name)
{
    // Skips names such as ".a.swp" or "b~", and also nameless events, which concern a watched
    // folder itself.
    return name.empty() || name.front() == '.' || name.back() == '~';
}

} // namespace

FolderWatch::FolderWatch(const fs::path& folder)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd_ < 0)
        throw std::string("cannot watch " + folder.string() + ": " + std::strerror(errno));
    if (!watch(folder)) {
        // Copied before close(), because close() may change errno.
        const std::string reason = std::strerror(errno);
        close(fd_);
        throw std::string("cannot watch " + folder.string() + ": " + reason);
    }
    std::error_code error;
    // A sub-folder that cannot be watched, or an error during the walk, is skipped quietly; only
    // the top folder must succeed.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory())
            watch(it->path());
}

FolderWatch::~FolderWatch()
{
    close(fd_);
}

bool FolderWatch::watch(const fs::path& folder)
{
    const int descriptor = inotify_add_watch(fd_, folder.c_str(), fileEvents);
    if (descriptor < 0)
        return false;
    folders_[descriptor] = folder;
    return true;
}

std::set<fs::path> FolderWatch::poll()
{
    std::set<fs::path> changed;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t size = read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue makes read fail and ends the poll with
        // what was gathered.
        if (size <= 0)
            return changed;
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header followed by len bytes of NUL-padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto folder = folders_.find(event->wd);
            const std::string name = event->len ? event->name : "";
            if (folder == folders_.end() || ignored(name))
                continue;
            const fs::path path = folder->second / name;
            if (event->mask & IN_ISDIR) {
                // A folder gone again before it could be watched holds nothing to report.
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    watch(path);
                continue;
            }
            // A file being created is reported when it is closed after writing.
            if (event->mask & IN_CREATE)
                continue;
            // A set, so a file touched several times between polls is reported once.
            changed.insert(path);
        }
    }
}
