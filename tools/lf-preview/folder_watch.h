#pragma once
// Changes to the files of a folder and its sub-folders, seen through inotify: a file written
// and closed, created, moved in or out, or deleted. Folders created later are watched too.
// Hidden files and editors' backup files (a leading "." or a trailing "~") are not reported.
// poll() never blocks; the main loop asks once per pass.
#include <filesystem>
#include <map>
#include <set>

class FolderWatch {
public:
    // Throws std::string naming the folder when it cannot be watched.
    explicit FolderWatch(const std::filesystem::path& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The files changed since the last poll, as paths below the folder given.
    std::set<std::filesystem::path> poll();

private:
    bool watch(const std::filesystem::path& folder);

    int fd_ = -1;
    std::map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
};
