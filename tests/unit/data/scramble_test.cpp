/*
 * Checks the byte scrambling used for stored archive data. Each byte is keyed by its offset, so a
 * block descrambled from any start must match descrambling byte by byte, and a trailer word
 * carries the archive length.
 */
#include "data/scramble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::uint8_t rotateLeft(std::uint8_t v, unsigned r)
{
    // Assumes r is in 1..7, which the static_assert on scramble::rotation guarantees. For example,
    // rotating 0x81 left by 1 gives 0x03.
    return static_cast<std::uint8_t>((v << r) | (v >> (8 - r)));
}

TEST(Scramble, StoredBytesDescrambleByTheOffsetKey)
{
    static_assert(scramble::rotation >= 1 && scramble::rotation <= 7);
    static_assert(scramble::lengthFactor > 0);
    for (unsigned offset = 0; offset < 600; ++offset) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const auto plain = static_cast<std::uint8_t>(byte);
            const std::uint8_t stored = scramble::scrambleByte(plain, offset);
            // The key repeats every 256 offsets: offset 300 uses key 44, as offset 44 does. The
            // 600 offsets cover more than two full cycles.
            const auto key = static_cast<std::uint8_t>(offset % 256);
            // archive byte = ((stored XOR k) rotated left by R) - k
            const auto expected =
                static_cast<std::uint8_t>(rotateLeft(stored ^ key, scramble::rotation) - key);
            ASSERT_EQ(expected, plain) << "offset " << offset << " byte " << byte;
            ASSERT_EQ(scramble::descrambleByte(stored, offset), plain);
        }
    }
}

TEST(Scramble, BlocksDescrambleLikeSingleBytes)
{
    std::vector<std::uint8_t> plain(700);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 151 + (i >> 3));
    // Starts 255 and 256 straddle a key wrap, and 1000001 checks a start far past the first cycle.
    // Lengths cover empty, just under, at and just past eight, and nearly the whole buffer.
    for (const std::uint32_t start : {0u, 1u, 7u, 250u, 255u, 256u, 1000001u}) {
        for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 64u, 699u}) {
            std::vector<std::uint8_t> bytes(length);
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = scramble::scrambleByte(plain[i], start + static_cast<std::uint32_t>(i));
            scramble::descrambleBlock(bytes.data(), length, start);
            ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), plain.begin()))
                << "start " << start << " length " << length;
        }
    }
}

TEST(Scramble, TrailerCarriesTheLength)
{
    for (const std::uint32_t length : {0u, 1u, 7u, 123456u, scramble::maxArchiveLength}) {
        const std::uint32_t trailer = scramble::trailerFor(length);
        // The trailer is the scaled length XORed with the mask, and archiveLength must undo both,
        // including for 0 and the largest allowed length.
        EXPECT_EQ(trailer, (scramble::lengthFactor * length) ^ scramble::trailerMask);
        EXPECT_EQ(scramble::archiveLength(trailer), length);
    }
}

} // namespace
