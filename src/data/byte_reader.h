#pragma once
// ByteReader: a cursor over the bytes of a fetched binary file (scene and geometry files, and
// the controller records inside them). Every read checks that its bytes are there first and
// raises the text failure "Damaged data" otherwise; the position advances only on success.
// Values are little-endian; the reader does not own the bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class ByteReader {
public:
    ByteReader(const void* data, std::size_t size);

    std::uint8_t readU8();
    std::uint16_t readU16();
    std::uint32_t readU32();
    std::int32_t readI32();
    float readF32();
    // n bytes copied out, e.g. the 14-byte scene header or the 11-byte geometry header.
    void readBytes(void* out, std::size_t n);
    // n bytes in place, valid while the file's bytes are.
    std::span<const std::uint8_t> readBytes(std::size_t n);
    // A u8 length, then that many bytes kept as they are.
    std::string readString();

    std::size_t position() const { return position_; }
    std::size_t size() const { return size_; }
    // Moves to an absolute offset, as a record's size says; an offset past the end is kept and
    // makes the next read fail.
    void seek(std::size_t position) { position_ = position; }

private:
    const std::uint8_t* take(std::size_t n);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};
