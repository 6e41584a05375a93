#pragma once
// Builds small RAR 2.9 block sequences byte by byte (including broken ones) and writes them
// as packed shows: a stand-in player image, the scrambled archive, the trailer.
#include "data/little_endian.h"
#include "data/rar_format.h"
#include "data/scramble.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

struct FileSpec {
    std::uint8_t type = rar::fileBlock;
    std::uint16_t flags = rar::longBlock;
    std::uint8_t unpVer = rar::unpackVersion29;
    std::uint8_t method = rar::methodStored;
    std::optional<std::uint32_t> unpSize;  // defaults to the data's size
    std::uint32_t unpSizeHigh = 0;         // written with flag 0x0100 (and a packed high of 0)

    FileSpec& withType(std::uint8_t v) { type = v; return *this; }
    FileSpec& withFlags(std::uint16_t v) { flags = v; return *this; }
    FileSpec& withUnpVer(std::uint8_t v) { unpVer = v; return *this; }
    FileSpec& withMethod(std::uint8_t v) { method = v; return *this; }
    FileSpec& withUnpSize(std::uint32_t v) { unpSize = v; return *this; }
    FileSpec& withUnpSizeHigh(std::uint32_t v) { unpSizeHigh = v; return *this; }
};

class ArchiveBuilder {
public:
    Bytes bytes;

    ArchiveBuilder& marker()
    {
        bytes.insert(bytes.end(), std::begin(rar::markerSignature), std::end(rar::markerSignature));
        return *this;
    }

    ArchiveBuilder& mainHeader(std::uint16_t flags = 0, std::uint8_t type = rar::mainBlock)
    {
        base(type, flags, rar::mainHeaderSize);
        put16(0);
        put32(0);
        return *this;
    }

    // A file block (or 0x7A sub-block) whose packed data is `packed`.
    ArchiveBuilder& file(const std::string& name, const Bytes& packed, const FileSpec& spec = {})
    {
        const bool large = (spec.flags & rar::fileLarge) != 0;
        base(spec.type, spec.flags,
             static_cast<std::uint16_t>(rar::fileHeaderFixedSize + (large ? 8 : 0) + name.size()));
        put32(static_cast<std::uint32_t>(packed.size()));
        put32(spec.unpSize.value_or(static_cast<std::uint32_t>(packed.size())));
        bytes.push_back(rar::hostWindows);
        put32(0);  // FILE_CRC: the walk does not check it
        put32(0);
        bytes.push_back(spec.unpVer);
        bytes.push_back(spec.method);
        put16(static_cast<std::uint16_t>(name.size()));
        put32(rar::attributeArchive);
        if (large) {
            put32(0);
            put32(spec.unpSizeHigh);
        }
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.insert(bytes.end(), packed.begin(), packed.end());
        return *this;
    }

    // Any other block: a header of `headSize` bytes, optionally followed by a data area whose
    // size is stored after the base fields (flag 0x8000).
    ArchiveBuilder& block(std::uint8_t type, std::uint16_t flags, std::uint16_t headSize,
                          std::uint32_t dataSize = 0)
    {
        base(type, flags, headSize);
        std::size_t written = rar::baseHeaderSize;
        if (flags & rar::longBlock) {
            put32(dataSize);
            written += 4;
        }
        for (; written < headSize; ++written)
            bytes.push_back(0xEE);
        bytes.insert(bytes.end(), dataSize, 0xDD);
        return *this;
    }

    ArchiveBuilder& end()
    {
        base(rar::endBlock, rar::skipIfUnknown, rar::baseHeaderSize);
        return *this;
    }

    void put16(std::uint32_t v) { appendLe16(bytes, v); }
    void put32(std::uint32_t v) { appendLe32(bytes, v); }

private:
    void base(std::uint8_t type, std::uint16_t flags, std::uint16_t size)
    {
        put16(0);  // HEAD_CRC: read, not verified
        bytes.push_back(type);
        put16(flags);
        put16(size);
    }
};

// Writes `prefix` (the stand-in program image), the scrambled archive and the trailer word
// (`trailer` when given, else the one for the archive's length).
inline void writeShow(const std::filesystem::path& path, const Bytes& archive,
                      const Bytes& prefix = bytesOf("MZ stand-in player image"),
                      std::optional<std::uint32_t> trailer = std::nullopt)
{
    Bytes out = prefix;
    for (std::size_t i = 0; i < archive.size(); ++i)
        out.push_back(scramble::scrambleByte(archive[i], static_cast<std::uint32_t>(i)));
    const std::uint32_t word =
        trailer.value_or(scramble::trailerFor(static_cast<std::uint32_t>(archive.size())));
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(word >> shift));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        do
            path_ = std::filesystem::temp_directory_path() /
                    ("lf-test-" + std::to_string(random()) + std::to_string(random()));
        while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace test
