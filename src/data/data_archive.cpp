#include "data/data_archive.h"

#include "common/text_failure.h"
#include "data/archive_stream.h"
#include "data/executable_path.h"
#include "data/little_endian.h"
#include "data/page_prefetch.h"
#include "data/rar_format.h"
#include "data/rar_unpacker.h"
#include "platform/win32/windows.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr const char* corrupt = "Data file is corrupt";
constexpr const char* unsupportedSettings = "Unsupported archive settings";
constexpr const char* unsupportedMethod = "Unsupported compression method";
constexpr DWORD storedChunk = 1u << 20;

struct Block {
    DWORD offset = 0;
    std::uint8_t type = 0;
    std::uint16_t flags = 0;
    std::uint16_t size = 0;
    DWORD next = 0;  // where the following block starts
    // File blocks (0x74, 0x7A) only.
    CompressedFile file;
    std::uint8_t unpVer = 0;
    std::string name;
};

bool isFileBlock(std::uint8_t type)
{
    return type == rar::fileBlock || type == rar::newSubBlock;
}

// The name as the map keys it: the bytes up to the first zero, at most 1023 of them, with
// forward slashes turned into backslashes. (The system code page here is single-byte or
// UTF-8, where no trail byte of a multi-byte character is a slash.)
std::string entryName(const std::vector<std::uint8_t>& raw)
{
    const auto zero = std::find(raw.begin(), raw.end(), std::uint8_t{0});
    std::string name(raw.begin(), zero);
    if (name.size() > rar::maxNameLength)
        name.resize(rar::maxNameLength);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

DWORD offsetAfter(DWORD offset, std::uint64_t distance)
{
    const std::uint64_t next = offset + distance;
    if (next > 0xFFFFFFFFu)
        raiseFailure(corrupt);
    return static_cast<DWORD>(next);
}

Block readBlock(ArchiveStream& stream, DWORD offset)
{
    Block block;
    block.offset = offset;
    stream.seek(offset);
    std::uint8_t base[rar::baseHeaderSize];
    stream.read(base, sizeof base);
    block.type = base[2];
    block.flags = readLe16(base + 3);
    block.size = readLe16(base + 5);
    // A header shorter than its own base fields would make the walk stand still.
    if (block.size < rar::baseHeaderSize)
        raiseFailure(corrupt);

    if (isFileBlock(block.type)) {
        std::uint8_t fields[25];
        stream.read(fields, sizeof fields);
        CompressedFile& f = block.file;
        f.flags = block.flags;
        f.packSize = readLe32(fields);
        f.unpSize = readLe32(fields + 4);
        f.fileCrc = readLe32(fields + 9);
        block.unpVer = fields[17];
        f.method = fields[18];
        if (block.flags & rar::fileLarge) {
            std::uint8_t high[8];
            stream.read(high, sizeof high);
            f.unpSize |= static_cast<std::uint64_t>(readLe32(high + 4)) << 32;
        }
        std::vector<std::uint8_t> rawName(readLe16(fields + 19));
        stream.read(rawName.data(), static_cast<DWORD>(rawName.size()));
        block.name = entryName(rawName);
        block.next = offsetAfter(offset, std::uint64_t{block.size} + f.packSize);
        return block;
    }
    const bool skippedService = block.type == rar::commentBlock ||
                                block.type == rar::extraInfoBlock ||
                                block.type == rar::recoveryBlock ||
                                block.type == rar::signatureBlock;
    std::uint64_t dataSize = 0;
    if (!skippedService && block.type != rar::mainBlock && block.type != rar::endBlock &&
        (block.flags & rar::longBlock)) {
        std::uint8_t size[4];
        stream.read(size, sizeof size);
        dataSize = readLe32(size);
    }
    block.next = offsetAfter(offset, block.size + dataSize);
    return block;
}

// Room for a stored file's `size` bytes, allocated whole before its data arrives: the size is
// backed by bytes that are in the file. The bytes are then appended, each written once (no
// zero-filling first), and the pages are brought in beforehand.
void reserveStored(std::vector<std::uint8_t>& entry, std::uint64_t size)
{
    try {
        entry.reserve(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        raiseFailure(corrupt);
    }
    prefetchForWriting(entry.data(), static_cast<std::size_t>(size));
}

// Appends `size` stored bytes to the (empty) entry through `chunk`, one read buffer for the
// whole walk that stays in cache (grown, and so zero-filled, only when a larger file needs it).
void readStored(ArchiveStream& stream, std::vector<std::uint8_t>& chunk,
                std::vector<std::uint8_t>& entry, std::uint64_t size)
{
    chunk.resize(std::max<std::size_t>(chunk.size(), std::min<std::uint64_t>(storedChunk, size)));
    for (std::uint64_t left = size; left > 0;) {
        const auto n = static_cast<DWORD>(std::min<std::uint64_t>(storedChunk, left));
        stream.read(chunk.data(), n);
        entry.insert(entry.end(), chunk.begin(), chunk.begin() + n);
        left -= n;
    }
}

} // namespace

DataArchive::DataArchive() : DataArchive(executablePath(GetCommandLineA()).c_str()) {}

DataArchive::DataArchive(const char* path)
{
    ArchiveStream stream(path);
    std::uint8_t marker[sizeof rar::markerSignature];
    stream.read(marker, sizeof marker);
    if (std::memcmp(marker, rar::markerSignature, sizeof marker) != 0)
        raiseFailure(corrupt);

    const DWORD mainOffset = stream.tell();
    std::uint8_t main[rar::baseHeaderSize + 6];
    stream.read(main, sizeof main);
    if (main[2] != rar::mainBlock)
        raiseFailure(corrupt);
    const std::uint16_t mainFlags = readLe16(main + 3);
    if (mainFlags & (rar::mainVolume | rar::mainLocked | rar::mainEncryptedHeaders))
        raiseFailure(unsupportedSettings);

    // One unpacker for the whole archive: solid files continue its window.
    RarUnpacker unpacker(mainFlags);
    std::vector<std::uint8_t> storedBuffer;
    DWORD next = offsetAfter(mainOffset, readLe16(main + 5));
    for (;;) {
        const Block block = readBlock(stream, next);
        next = block.next;
        if (block.type == rar::endBlock)
            break;
        if (block.type == rar::mainBlock)
            raiseFailure(corrupt);
        if (!isFileBlock(block.type))
            continue;

        if (block.flags & (rar::fileSplitBefore | rar::fileSplitAfter | rar::fileEncrypted))
            raiseFailure(unsupportedSettings);
        if (block.unpVer != rar::unpackVersion29)
            raiseFailure(unsupportedMethod);
        const CompressedFile& file = block.file;
        const bool stored = file.method == rar::methodStored;
        // Checked before the entry is sized, so that no bogus size is ever allocated.
        if (stored && file.packSize != file.unpSize)
            raiseFailure(corrupt);
        // Packed data running past the end of the file could never be read.
        if (std::uint64_t{block.next} > std::uint64_t{stream.archiveEnd()} + 4)
            raiseFailure(corrupt);
        auto& entry = files_[block.name];
        entry.clear();
        stream.seek(block.next - file.packSize);
        if (stored) {
            reserveStored(entry, file.unpSize);
            readStored(stream, storedBuffer, entry, file.unpSize);
        } else {
            // A compressed file's size is only a claim: its entry follows the bytes unpacked.
            unpacker.unpack(file, stream, entry);
        }
    }
}

DataArchive::~DataArchive() = default;

bool DataArchive::fetch(std::string name, std::vector<std::uint8_t>& bytes)
{
    const auto it = files_.find(fetchName(std::move(name)));
    if (it == files_.end()) {
        bytes = {};
        return false;
    }
    bytes = std::move(it->second);
    it->second = {};
    return true;
}
