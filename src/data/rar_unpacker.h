#pragma once
// The RAR 2.9 unpacker of UnRAR, bound for the archive walk. UnRAR reads archives only by file
// name, so the unpacker keeps an anonymous in-memory file (memfd) holding a RAR archive that
// it grows as the walk goes: for each compressed block the walk hands over, one rebuilt file
// header and the packed bytes pulled from the `ArchiveStream`. The window is one size (the
// format's largest dictionary), allocated at the first file and kept across files. UnRAR then reads that header,
// and its data callback pushes the unpacked bytes into the entry. The walk stays authoritative;
// this binding only checks that UnRAR saw the same file and unpacked all of it.
//
// This is the one file of the system that calls the operating system directly (memfd_create,
// write, close): it binds a library that has no other way in.
#include <cstdint>
#include <vector>

class ArchiveStream;

// The fields of a compressed file block that the unpacker needs. Nothing else of the block
// reaches UnRAR: the header it reads carries a fixed name, host, time and attributes, and the
// largest dictionary, so no field of a file can change what is unpacked.
struct CompressedFile {
    std::uint16_t flags = 0;  // HEAD_FLAGS; 0x10 continues the previous file (solid)
    std::uint32_t packSize = 0;
    std::uint64_t unpSize = 0;
    std::uint32_t fileCrc = 0;
    std::uint8_t method = 0;
};

class RarUnpacker {
public:
    // mainFlags: the archive's main header flags (its solid bit is passed on to UnRAR).
    // Raises "Data file is corrupt" when the in-memory file cannot be made.
    explicit RarUnpacker(std::uint16_t mainFlags);
    ~RarUnpacker();
    RarUnpacker(const RarUnpacker&) = delete;
    RarUnpacker& operator=(const RarUnpacker&) = delete;

    // Pulls file.packSize bytes from `stream` (at the block's packed data) and unpacks them
    // into `entry`, which arrives empty and leaves holding file.unpSize bytes; it grows only as
    // the bytes arrive. Raises "Data file is corrupt" when UnRAR fails, reports another file,
    // or delivers fewer bytes than that, or when memory cannot hold them.
    void unpack(const CompressedFile& file, ArchiveStream& stream, std::vector<std::uint8_t>& entry);

private:
    void append(const void* data, std::size_t size);
    void appendHeader(const CompressedFile& file);
    void appendPackedData(ArchiveStream& stream, std::uint32_t packSize);

    int memoryFile_ = -1;
    std::vector<std::uint8_t> copyBuffer_;  // packed bytes on their way into the memory file
    void* archive_ = nullptr;  // UnRAR's handle, opened at the first compressed file
};
