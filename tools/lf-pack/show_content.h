#pragma once
// A content folder as the player will see it once packed: files found by the rule of
// `DataArchive::fetch` (the name lower-cased, A to Z only, then compared byte by byte with the
// archive names, which separate folders with backslashes). The content checks read every
// file through it, so a name they accept is one the player finds.
#include "content_findings.h"
#include "content_folder.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ShowContent {
public:
    explicit ShowContent(std::vector<ContentFile> files);

    const std::vector<ContentFile>& files() const { return files_; }
    // The file the player fetches for name, or none.
    const ContentFile* find(std::string_view name) const;
    // Its bytes; none when there is no such file. Throws std::runtime_error when it cannot be read.
    std::optional<std::vector<std::uint8_t>> read(std::string_view name) const;
    // "<what> \"<name>\" is not in the folder" (what: "texture file", "file", ...), with a
    // hint when a forward slash or a near miss explains it.
    std::string missingFile(std::string_view what, std::string_view name) const;

private:
    std::vector<ContentFile> files_;
    std::map<std::string, std::size_t, std::less<>> byArchiveName_;
};

// The bytes of a file on disk. Throws std::runtime_error naming the file.
std::vector<std::uint8_t> readContentFile(const std::filesystem::path& path);
