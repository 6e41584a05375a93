/*
 * Checks ByteReader, which reads little-endian integers, floats, strings with a one-byte length
 * prefix, and byte runs from a fixed buffer. A read past the end throws the text "Damaged data"
 * and leaves the position where it was.
 */
#include "data/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs a read that must fail, and returns its failure text.
std::string failureOf(const std::function<void()>& read)
{
    // A read that returns normally yields "no failure", which never equals an expected failure
    // text.
    try {
        read();
    } catch (const char* text) {
        return text;
    }
    return "no failure";
}

TEST(ByteReader, ReadsLittleEndianFields)
{
    // 21 bytes in order: a u8, the u16 0x1234, the u32 0x12345678, an all-ones i32, the float 1.0
    // as 0x3F800000, a string with length byte 3, an empty string with length byte 0, and one
    // spare byte.
    const std::uint8_t bytes[] = {0x7F, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0x00, 0x00, 0x80, 0x3F, 0x03, 'a', 'b', 'c', 0x00, 0xAA};
    ByteReader reader(bytes, sizeof bytes);
    EXPECT_EQ(reader.readU8(), 0x7F);
    EXPECT_EQ(reader.readU16(), 0x1234);
    EXPECT_EQ(reader.readU32(), 0x12345678u);
    EXPECT_EQ(reader.readI32(), -1);
    EXPECT_EQ(reader.readF32(), 1.0f);
    EXPECT_EQ(reader.readString(), "abc");
    EXPECT_EQ(reader.readString(), "");
    const auto rest = reader.readBytes(1);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], 0xAA);
    EXPECT_EQ(reader.position(), sizeof bytes);
}

TEST(ByteReader, ShortReadsFailWithoutMoving)
{
    const std::uint8_t bytes[] = {0x05, 'a', 'b', 0x05};
    struct Case {
        const char* name;
        std::function<void(ByteReader&)> read;
    };
    const std::vector<Case> cases = {
        {"u16", [](ByteReader& r) { r.readU16(); }},
        {"u32", [](ByteReader& r) { r.readU32(); }},
        {"f32", [](ByteReader& r) { r.readF32(); }},
        {"i32", [](ByteReader& r) { r.readI32(); }},
        {"bytes", [](ByteReader& r) { r.readBytes(4); }},
        {"copied bytes", [](ByteReader& r) { std::array<char, 4> out; r.readBytes(out.data(), out.size()); }},
        {"string cut short", [](ByteReader& r) { r.readString(); }},
        {"huge count", [](ByteReader& r) { r.readBytes(SIZE_MAX); }},
    };
    for (const auto& c : cases) {
        // The reader sees bytes 1 to 3, and after readU16 takes "ab" only 0x05 remains, so every
        // case asks for more than is left: the string case reads 5 as its length, and SIZE_MAX
        // must not wrap the end check around.
        ByteReader reader(bytes + 1, 3); // "ab", then one byte left
        reader.readU16();
        EXPECT_EQ(failureOf([&] { c.read(reader); }), "Damaged data") << c.name;
        EXPECT_EQ(reader.position(), 2u) << c.name;
    }
    // Over the whole buffer the first byte, 5, claims more than the 3 bytes after it, and the
    // failed string read leaves the position at 0 rather than after the length byte.
    ByteReader reader(bytes, sizeof bytes);
    EXPECT_EQ(failureOf([&] { reader.readString(); }), "Damaged data");
    EXPECT_EQ(reader.position(), 0u);
}

TEST(ByteReader, SeekPastTheEndFailsOnTheNextRead)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    ByteReader reader(bytes, sizeof bytes);
    reader.seek(2);
    EXPECT_EQ(reader.readU8(), 3);
    EXPECT_TRUE(reader.readBytes(0).empty());
    // seek does not check its target: past the end only the next read fails, even a read of zero
    // bytes, and a later seek back makes reading work again.
    reader.seek(10);
    EXPECT_EQ(failureOf([&] { reader.readU8(); }), "Damaged data");
    EXPECT_EQ(failureOf([&] { reader.readBytes(0); }), "Damaged data");
    reader.seek(0);
    EXPECT_EQ(reader.readU8(), 1);
}

TEST(ByteReader, EmptyBuffer)
{
    // A null buffer of length zero is accepted, and only a read of at least one byte fails.
    ByteReader reader(nullptr, 0);
    EXPECT_TRUE(reader.readBytes(0).empty());
    EXPECT_EQ(failureOf([&] { reader.readU8(); }), "Damaged data");
}

} // namespace
