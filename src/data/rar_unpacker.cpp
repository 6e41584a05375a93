#include "data/rar_unpacker.h"

#include "common/text_failure.h"
#include "data/archive_stream.h"
#include "data/crc32.h"
#include "data/little_endian.h"
#include "data/page_prefetch.h"
#include "data/rar_format.h"
#include "data/unrar_api.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr const char* corrupt = "Data file is corrupt";
constexpr std::uint32_t copyChunk = 1u << 18;
// The name every file is handed to UnRAR under: the walk keeps the real one, which UnRAR
// need not see (it refuses an empty name in a non-solid archive).
constexpr std::uint8_t unpackedName[] = {'f'};

// Where UnRAR's data callback appends the unpacked bytes of the file being processed. The
// entry grows with the bytes UnRAR actually produces (doubling, and never past the size the
// header claims, which alone commits nothing); a growth that memory cannot back stops UnRAR.
// The loading bar follows the unpacking: the packed bytes count as read in the proportion of
// the file unpacked so far.
struct Sink {
    std::vector<std::uint8_t>& entry;
    std::size_t claim;
    ArchiveStream& stream;
    DWORD packedStart;
    std::uint32_t packSize;
    bool outOfMemory = false;

    bool take(const std::uint8_t* bytes, std::size_t count)
    {
        count = std::min(count, claim - entry.size());
        const std::size_t needed = entry.size() + count;
        try {
            if (needed > entry.capacity())
                grow(std::min(claim, std::max(needed, 2 * entry.capacity())));
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return false;
        }
        // Only the pages of bytes that have arrived are brought in.
        prefetchForWriting(entry.data() + entry.size(), count);
        entry.insert(entry.end(), bytes, bytes + count);
        if (claim > 0) {
            const double unpacked = static_cast<double>(entry.size()) / static_cast<double>(claim);
            stream.reportProgress(packedStart + static_cast<DWORD>(unpacked * packSize));
        }
        return true;
    }

    void grow(std::size_t capacity)
    {
        std::vector<std::uint8_t> grown;
        grown.reserve(capacity);
        prefetchForWriting(grown.data(), entry.size());
        grown.insert(grown.end(), entry.begin(), entry.end());
        entry.swap(grown);
    }
};

int onUnrarMessage(unsigned message, long userData, long p1, long p2)
{
    if (message != unrar::messageProcessData)
        return -1;  // a volume or password request: nothing the player can answer
    auto* sink = reinterpret_cast<Sink*>(userData);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(p1);
    return sink->take(bytes, static_cast<std::size_t>(p2)) ? 1 : -1;  // -1 makes UnRAR stop
}

// A block header with its HEAD_CRC computed over `body` (the fields from HEAD_TYPE on):
// UnRAR checks header CRCs, the walk does not, so every header it sees is written afresh.
std::vector<std::uint8_t> withHeaderCrc(const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> header;
    appendLe16(header, crc32Update(0, body.data(), body.size()) & 0xFFFF);
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

} // namespace

RarUnpacker::RarUnpacker(std::uint16_t mainFlags)
{
    memoryFile_ = memfd_create("lumenforge-archive", MFD_CLOEXEC);
    if (memoryFile_ < 0)
        raiseFailure(corrupt);
    append(rar::markerSignature, sizeof rar::markerSignature);
    std::vector<std::uint8_t> body{rar::mainBlock};
    appendLe16(body, mainFlags & rar::mainSolid);
    appendLe16(body, rar::mainHeaderSize);
    appendLe16(body, 0);
    appendLe32(body, 0);
    const auto header = withHeaderCrc(body);
    append(header.data(), header.size());
}

RarUnpacker::~RarUnpacker()
{
    if (archive_ != nullptr)
        RARCloseArchive(archive_);
    if (memoryFile_ >= 0)
        close(memoryFile_);
}

void RarUnpacker::append(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t done = write(memoryFile_, bytes, size);
        if (done <= 0)
            raiseFailure(corrupt);
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
}

void RarUnpacker::appendHeader(const CompressedFile& file)
{
    // A new-style sub-block (0x7A) is handed over as a file block: UnRAR's file interface
    // skips sub-blocks, and the walk unpacks both kinds alike. Of the flags only the solid and
    // large-size bits pass; the dictionary is always the largest, so UnRAR's window never
    // shrinks below what a file's data reaches back to (nor reads 0xE0 as a directory).
    const bool large = (file.flags & rar::fileLarge) != 0;
    const std::uint16_t size = rar::fileHeaderFixedSize + (large ? 8 : 0) + sizeof unpackedName;
    const std::uint16_t flags =
        (file.flags & (rar::fileSolid | rar::fileLarge)) | rar::fileDictionary4M | rar::longBlock;
    std::vector<std::uint8_t> body{rar::fileBlock};
    appendLe16(body, flags);
    appendLe16(body, size);
    appendLe32(body, file.packSize);
    appendLe32(body, static_cast<std::uint32_t>(file.unpSize));
    body.push_back(rar::hostWindows);
    appendLe32(body, file.fileCrc);
    appendLe32(body, 0);  // FTIME
    body.push_back(rar::unpackVersion29);
    body.push_back(file.method);
    appendLe16(body, sizeof unpackedName);
    appendLe32(body, rar::attributeArchive);
    if (large) {
        appendLe32(body, 0);
        appendLe32(body, static_cast<std::uint32_t>(file.unpSize >> 32));
    }
    body.insert(body.end(), std::begin(unpackedName), std::end(unpackedName));
    const auto header = withHeaderCrc(body);
    append(header.data(), header.size());
}

void RarUnpacker::appendPackedData(ArchiveStream& stream, std::uint32_t packSize)
{
    // The unpacker's input is a pull from the stream: min(chunk, packed bytes left) at a time.
    // These reads leave the loading bar alone; it moves as the bytes are unpacked (Sink).
    if (packSize > 0 && copyBuffer_.empty())
        copyBuffer_.resize(copyChunk);
    for (std::uint32_t left = packSize; left > 0;) {
        const std::uint32_t n = std::min(copyChunk, left);
        stream.read(copyBuffer_.data(), n, ArchiveStream::Progress::deferred);
        append(copyBuffer_.data(), n);
        left -= n;
    }
}

void RarUnpacker::unpack(const CompressedFile& file, ArchiveStream& stream,
                         std::vector<std::uint8_t>& entry)
{
    appendHeader(file);
    const DWORD packedStart = stream.tell();
    appendPackedData(stream, file.packSize);

    Sink sink{entry, static_cast<std::size_t>(file.unpSize), stream, packedStart, file.packSize};
    if (archive_ == nullptr) {
        std::string path = "/proc/self/fd/" + std::to_string(memoryFile_);
        unrar::OpenArchiveData open{};
        open.arcName = path.data();
        open.openMode = unrar::openForExtract;
        archive_ = RAROpenArchiveEx(&open);
        if (archive_ == nullptr || open.openResult != unrar::success) {
            if (archive_ != nullptr)
                RARCloseArchive(archive_);
            archive_ = nullptr;
            raiseFailure(corrupt);
        }
    }
    RARSetCallback(archive_, onUnrarMessage, reinterpret_cast<long>(&sink));

    // UnRAR must report the very file the walk handed over, then unpack all of it.
    const auto header = std::make_unique<unrar::HeaderData>();
    if (RARReadHeaderEx(archive_, header.get()) != unrar::success)
        raiseFailure(corrupt);
    const std::uint64_t unpSize =
        (static_cast<std::uint64_t>(header->unpSizeHigh) << 32) | header->unpSize;
    if (unpSize != file.unpSize || header->packSize != file.packSize || header->packSizeHigh != 0)
        raiseFailure(corrupt);
    const int result = RARProcessFile(archive_, unrar::operationTest, nullptr, nullptr);
    RARSetCallback(archive_, nullptr, 0);
    if (sink.outOfMemory || entry.size() != file.unpSize)
        raiseFailure(corrupt);
    // File checksums are not verified: a complete file whose only fault is that it does not
    // match FILE_CRC is kept as unpacked (UnRAR reports that as bad data).
    const bool checksumOnly = result == unrar::badData &&
                              crc32Update(0, entry.data(), entry.size()) != file.fileCrc;
    if (result != unrar::success && !checksumOnly)
        raiseFailure(corrupt);
    stream.reportProgress(packedStart + file.packSize);
}
