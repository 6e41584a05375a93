#pragma once
// A show's set of files as one fuzz input: per file one byte of name length (1 to 255), the
// name as the archive stores it, the size as a 32-bit little-endian number and the bytes.
// Reading stops at the first entry that does not fit in what remains; a later file of a name
// already read replaces the earlier one, as a folder would hold it. The whole-start-up target
// reads it, its mutator writes it back, and make_seeds writes the seeds from show folders.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lffuzz {

struct BundleFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

inline std::vector<BundleFile> readBundle(const std::uint8_t* data, std::size_t size)
{
    std::vector<BundleFile> files;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t nameLength = data[at];
        if (nameLength == 0 || size - at - 1 < nameLength + 4)
            break;
        std::string name(reinterpret_cast<const char*>(data + at + 1), nameLength);
        at += 1 + nameLength;
        const std::size_t length = std::size_t(data[at]) | std::size_t(data[at + 1]) << 8 |
                                   std::size_t(data[at + 2]) << 16 | std::size_t(data[at + 3]) << 24;
        at += 4;
        if (length > size - at)
            break;
        BundleFile file{std::move(name), std::vector<std::uint8_t>(data + at, data + at + length)};
        at += length;
        bool replaced = false;
        for (BundleFile& earlier : files)
            if (earlier.name == file.name) {
                earlier.bytes = std::move(file.bytes);
                replaced = true;
            }
        if (!replaced)
            files.push_back(std::move(file));
    }
    return files;
}

inline std::vector<std::uint8_t> writeBundle(const std::vector<BundleFile>& files)
{
    std::vector<std::uint8_t> out;
    for (const BundleFile& file : files) {
        if (file.name.empty() || file.name.size() > 255 || file.bytes.size() > 0xFFFFFFFFu)
            continue;
        out.push_back(static_cast<std::uint8_t>(file.name.size()));
        out.insert(out.end(), file.name.begin(), file.name.end());
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(file.bytes.size() >> shift));
        out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    }
    return out;
}

}  // namespace lffuzz
