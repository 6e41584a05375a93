/*
 * Builds a map from each file's archive name to its index in files_, and looks names up the way
 * the player does: the asked name is lowered with fetchName and then compared byte by byte with
 * the stored archive names. read and missingFile both go through find, so they accept exactly the
 * names find accepts. The file bytes are loaded from disk only when read asks for them.
 */
#include "show_content.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// The fetch rule: only A to Z are lowered.
std::string fetchName(std::string_view name)
{
    std::string lowered(name);
    // Bytes outside A to Z, including those of non-ASCII letters, pass unchanged: "Pic\Logo.TGA"
    // becomes "pic\logo.tga".
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

} // namespace

ShowContent::ShowContent(std::vector<ContentFile> files) : files_(std::move(files))
{
    // emplace keeps the first index when two files share an archive name, so find never returns a
    // later duplicate.
    for (std::size_t i = 0; i < files_.size(); ++i)
        byArchiveName_.emplace(files_[i].archiveName, i);
}

const ContentFile* ShowContent::find(std::string_view name) const
{
    const auto it = byArchiveName_.find(fetchName(name));
    return it == byArchiveName_.end() ? nullptr : &files_[it->second];
}

std::optional<std::vector<std::uint8_t>> ShowContent::read(std::string_view name) const
{
    const ContentFile* file = find(name);
    if (!file)
        return std::nullopt;
    return readContentFile(file->path);
}

std::string ShowContent::missingFile(std::string_view what, std::string_view name) const
{
    std::string text = std::string(what) + " " + quotedName(name) + " is not in the folder";
    std::string backslashed(name);
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';
    // The hint applies only when replacing slashes changed the name and the changed name is found:
    // "gfx/a.tga" matches the entry "gfx\a.tga".
    if (backslashed != name && find(backslashed))
        return text + "; the archive separates folders with a backslash: " + quotedName(backslashed);
    std::vector<std::string> names;
    for (const auto& [archiveName, index] : byArchiveName_)
        names.push_back(archiveName);
    // Otherwise the near-miss search uses the lowered name, the form find compares.
    return text + didYouMean(fetchName(name), names);
}

std::vector<std::uint8_t> readContentFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot open");
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // End of file sets eof and fail but not bad, so only a real read error throws here.
    if (in.bad())
        throw std::runtime_error(path.string() + ": read error");
    return data;
}
