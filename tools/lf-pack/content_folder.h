#pragma once
// The files of a show's content folder and the names they get in the archive: the path below
// the folder, lower case, with backslashes between folders, which is exactly the form the
// player's `DataArchive::fetch` finds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ContentFile {
    std::filesystem::path path;
    std::string archiveName;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // Unix time
    // Bytes to pack instead of the file's own (music.txt with its name trimmed).
    std::optional<std::vector<std::uint8_t>> stored;
};

// The archive name for a path relative to the content folder, or throws std::runtime_error
// saying why the player could never fetch such a file.
std::string archiveNameFor(const std::filesystem::path& relative);

// Every regular file below `folder`, in archive-name order. Throws std::runtime_error naming
// the file when a name is refused or two files would get the same archive name.
std::vector<ContentFile> collectContent(const std::filesystem::path& folder);

// The source files a build leaves out because their built forms are there: X.json beside X.bin
// or X.scn (lf-props' and lf-scene's inputs), X.scenes.json, X.textures.json and
// X.import.json beside X.scn (what lf-scene import writes for lf-props, and a model's import
// options), and every *.lfs when the folder holds "demo_script.bin" (lf-script's input). They are taken out of files and returned; the player
// never reads them.
std::vector<ContentFile> takeBuiltSources(std::vector<ContentFile>& files);
