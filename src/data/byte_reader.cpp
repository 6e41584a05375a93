/*
 * Hands out bytes through take, which checks that they are there before advancing; each typed read
 * builds its value from those bytes.
 */
#include "data/byte_reader.h"

#include "common/text_failure.h"

#include <cstring>

ByteReader::ByteReader(const void* data, std::size_t size)
    : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0)
{
}

const std::uint8_t* ByteReader::take(std::size_t n)
{
    // The subtraction avoids overflow in position_ + n; the first test covers a seek past the end.
    // Example: size 10, position 8, n 4 fails since 4 > 2.
    if (position_ > size_ || n > size_ - position_) {
        raiseFailure("Damaged data");
    }
    const std::uint8_t* bytes = data_ + position_;
    position_ += n;
    return bytes;
}

std::uint8_t ByteReader::readU8()
{
    return *take(1);
}

std::uint16_t ByteReader::readU16()
{
    const std::uint8_t* b = take(2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t ByteReader::readU32()
{
    const std::uint8_t* b = take(4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::int32_t ByteReader::readI32()
{
    return static_cast<std::int32_t>(readU32());
}

float ByteReader::readF32()
{
    const std::uint32_t bits = readU32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ByteReader::readBytes(void* out, std::size_t n)
{
    const std::uint8_t* bytes = take(n);
    if (n > 0) {
        std::memcpy(out, bytes, n);
    }
}

std::span<const std::uint8_t> ByteReader::readBytes(std::size_t n)
{
    return {take(n), n};
}

std::string ByteReader::readString()
{
    // The length byte is consumed only together with the text it announces.
    const std::size_t length = position_ < size_ ? data_[position_] : 0;
    const std::uint8_t* bytes = take(1 + length);
    return std::string(reinterpret_cast<const char*>(bytes + 1), length);
}
