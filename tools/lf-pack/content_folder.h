#pragma once
// The files of a show's content folder and the names they get in the archive: the path below
// the folder, lower case, with backslashes between folders, which is exactly the form the
// player's `DataArchive::fetch` finds.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ContentFile {
    std::filesystem::path path;
    std::string archiveName;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // Unix time
};

// The archive name for a path relative to the content folder, or throws std::runtime_error
// saying why the player could never fetch such a file.
std::string archiveNameFor(const std::filesystem::path& relative);

// Every regular file below `folder`, in archive-name order. Throws std::runtime_error naming
// the file when a name is refused or two files would get the same archive name.
std::vector<ContentFile> collectContent(const std::filesystem::path& folder);
