/*
 * Turns a content folder into the list of files the archive will hold, and separates out the
 * sources the player never reads. collectContent walks the folder, names each regular file with
 * archiveNameFor, and keeps the files in a map keyed by that name. The map both sorts the result
 * and catches two paths that fold to the same name. takeBuiltSources then works on that list: it
 * first gathers a set of every archive name, because whether a file counts as a source depends on
 * which siblings it has.
 */
#include "content_folder.h"

#include "data/rar_format.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

std::string archiveNameFor(const fs::path& relative)
{
    std::string name;
    // Each path component is checked and then joined with a backslash, so "Models/Ship.x" becomes
    // "Models\Ship.x" here and "models\ship.x" after lowering.
    for (const auto& part : relative) {
        const std::string text = part.string();
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte > 0x7E)
                throw std::runtime_error(
                    "name is not printable ASCII; archive names are compared byte by byte and "
                    "RAR 2.9 headers carry them in a Windows code page");
            if (c == '\\')
                throw std::runtime_error(
                    "name contains a backslash, which the archive uses between folders");
        }
        if (!name.empty())
            name += '\\';
        name += text;
    }
    // Lowering keeps the length unchanged, so checking the joined name before lowering gives the
    // same result.
    if (name.size() > rar::maxNameLength)
        throw std::runtime_error("name is longer than 1023 bytes, which the player cuts short");
    // Only ASCII A-Z is lowered. Every byte outside printable ASCII has already been refused, so
    // no locale-dependent case mapping takes part.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return name;
}

std::vector<ContentFile> collectContent(const fs::path& folder)
{
    if (!fs::is_directory(folder))
        throw std::runtime_error(folder.string() + ": not a folder");
    std::map<std::string, ContentFile> byName;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        // Directories and anything else that is not a regular file are skipped, so an empty folder
        // yields an empty list.
        if (!item.is_regular_file())
            continue;
        const fs::path relative = fs::relative(item.path(), folder);
        ContentFile file;
        file.path = item.path();
        try {
            // A refused name is thrown again with the full path in front, so the message says
            // which file it was.
            file.archiveName = archiveNameFor(relative);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(item.path().string() + ": " + e.what());
        }
        file.size = item.file_size();
        // Sizes must fit in 32 bits, so a file of exactly 4 GiB (0x100000000 bytes) is refused.
        if (file.size > 0xFFFFFFFFu)
            throw std::runtime_error(item.path().string() + ": larger than 4 GiB");
        const auto written = item.last_write_time();
        // The file_clock time is moved to the system clock and truncated to whole seconds since
        // the Unix epoch.
        file.modified = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::file_clock::to_sys(written).time_since_epoch())
                            .count();
        // emplace keeps the first file in place. A second file with the same lowered name, such as
        // "Logo.png" beside "logo.png", throws and names both paths.
        const auto [it, added] = byName.emplace(file.archiveName, file);
        if (!added)
            throw std::runtime_error(item.path().string() + " and " + it->second.path.string() +
                                     " would both be stored as \"" + file.archiveName +
                                     "\" (archive names are lower case)");
    }
    std::vector<ContentFile> files;
    // The map is walked in ascending byte order of archive names, and the result keeps that order.
    for (auto& [name, file] : byName)
        files.push_back(std::move(file));
    return files;
}

namespace {

bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool hasBuiltForm(const std::string& archiveName, const std::set<std::string>& names)
{
    if (endsWith(archiveName, ".json")) {
        // For "ship.import.json" the stem is "ship.import". With no "ship.import.bin" or
        // "ship.import.scn" present, the ".import" ending is stripped, and the file counts as
        // built only if "ship.scn" is there.
        const std::string stem = archiveName.substr(0, archiveName.size() - 5);
        if (names.count(stem + ".bin") || names.count(stem + ".scn"))
            return true;
        // lf-scene import's records of scene X (for the show's scene and texture lists), and
        // the import options of a model X that lf-preview reads.
        for (const char* record : {".scenes", ".textures", ".import"})
            if (endsWith(stem, record) && names.count(stem.substr(0, stem.size() - std::strlen(record)) + ".scn"))
                return true;
    }
    // Any .lfs file counts as built when demo_script.bin is present, whatever the .lfs file is
    // called; files with other endings never count.
    return endsWith(archiveName, ".lfs") && names.count("demo_script.bin");
}

} // namespace

std::vector<ContentFile> takeBuiltSources(std::vector<ContentFile>& files)
{
    std::set<std::string> names;
    for (const ContentFile& file : files)
        names.insert(file.archiveName);
    std::vector<ContentFile> kept;
    std::vector<ContentFile> sources;
    for (ContentFile& file : files)
        (hasBuiltForm(file.archiveName, names) ? sources : kept).push_back(std::move(file));
    files = std::move(kept);
    return sources;
}
