#pragma once
// The scrambling of the archive appended to the player and the trailer word that follows it.
// Shared by the player's reader and the packing tool: both sides must use these exact values.
#include <cstdint>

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

} // namespace scramble
