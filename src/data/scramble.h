#pragma once
// The scrambling of the archive appended to the player and the trailer word that follows it.
// Shared by the player's reader and the packing tool: both sides must use these exact values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace scramble {

// Trailer word T = (lengthFactor * L) XOR trailerMask, for an archive of L bytes.
inline constexpr std::uint32_t trailerMask = 0x5A3C96E1u;
inline constexpr std::uint32_t lengthFactor = 3;
// Bits each byte is rotated by (1 to 7).
inline constexpr unsigned rotation = 3;

// The largest archive whose length the trailer can carry.
inline constexpr std::uint32_t maxArchiveLength = 0xFFFFFFFFu / lengthFactor;

constexpr std::uint32_t archiveLength(std::uint32_t trailer)
{
    return (trailer ^ trailerMask) / lengthFactor;
}

constexpr std::uint32_t trailerFor(std::uint32_t archiveLength)
{
    return (lengthFactor * archiveLength) ^ trailerMask;
}

// offsetFromStart: the byte's offset from the first archive byte (only its low 8 bits count).
constexpr std::uint8_t descrambleByte(std::uint8_t stored, std::uint32_t offsetFromStart)
{
    const auto key = static_cast<std::uint8_t>(offsetFromStart);
    const auto x = static_cast<std::uint8_t>(stored ^ key);
    const auto rotated = static_cast<std::uint8_t>((x << rotation) | (x >> (8 - rotation)));
    return static_cast<std::uint8_t>(rotated - key);
}

constexpr std::uint8_t scrambleByte(std::uint8_t plain, std::uint32_t offsetFromStart)
{
    const auto key = static_cast<std::uint8_t>(offsetFromStart);
    const auto x = static_cast<std::uint8_t>(plain + key);
    const auto rotated = static_cast<std::uint8_t>((x >> rotation) | (x << (8 - rotation)));
    return static_cast<std::uint8_t>(rotated ^ key);
}

namespace detail {

// keyWords[k]: the keys k, k+1, ..., k+7 (each modulo 256) as one little-endian word.
constexpr std::array<std::uint64_t, 256> makeKeyWords()
{
    std::array<std::uint64_t, 256> words{};
    for (unsigned k = 0; k < 256; ++k)
        for (unsigned j = 0; j < 8; ++j)
            words[k] |= static_cast<std::uint64_t>((k + j) & 0xFF) << (8 * j);
    return words;
}

inline constexpr std::array<std::uint64_t, 256> keyWords = makeKeyWords();
inline constexpr std::uint64_t everyByte = 0x0101010101010101ull;
inline constexpr std::uint64_t highBits = 0x8080808080808080ull;

} // namespace detail

// descrambleByte over `count` bytes in place, eight at a time (byte-wise arithmetic in one
// 64-bit word); offsetFromStart is that of bytes[0].
inline void descrambleBlock(std::uint8_t* bytes, std::size_t count, std::uint32_t offsetFromStart)
{
    constexpr std::uint64_t keepLeft = detail::everyByte * ((0xFFu << rotation) & 0xFFu);
    constexpr std::uint64_t keepRight = detail::everyByte * (0xFFu >> (8 - rotation));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t key = detail::keyWords[(offsetFromStart + i) & 0xFF];
        std::uint64_t x;
        std::memcpy(&x, bytes + i, 8);
        x ^= key;
        x = ((x << rotation) & keepLeft) | ((x >> (8 - rotation)) & keepRight);
        // Byte-wise x - key without borrows crossing bytes.
        x = ((x | detail::highBits) - (key & ~detail::highBits)) ^ ((x ^ ~key) & detail::highBits);
        std::memcpy(bytes + i, &x, 8);
    }
    for (; i < count; ++i)
        bytes[i] = descrambleByte(bytes[i], offsetFromStart + static_cast<std::uint32_t>(i));
}

} // namespace scramble
