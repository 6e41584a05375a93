#pragma once
// The slot tables of the RAR 2.9 LZ format: each slot has a base value and a count of extra
// bits that follow its symbol.
#include <array>
#include <cstdint>

namespace lz29 {

inline constexpr unsigned mainSymbols = 299;       // literals, 256..270 codes, 28 length slots
inline constexpr unsigned distanceSymbols = 60;
inline constexpr unsigned lowDistanceSymbols = 17;
inline constexpr unsigned repeatLengthSymbols = 28;
inline constexpr unsigned tableSymbols = 20;       // the code-length alphabet
inline constexpr unsigned maxCodeLength = 15;

inline constexpr unsigned endOfBlock = 256;
inline constexpr unsigned filterSymbol = 257;     // a filter record follows, 8 bits a byte
inline constexpr unsigned repeatLast = 258;        // last length at the last distance
inline constexpr unsigned repeatDistance = 259;    // 259..262: one of the four old distances
inline constexpr unsigned shortMatch = 263;        // 263..270: length 2, distance 1..256
inline constexpr unsigned longMatch = 271;         // 271..298: length slot of a new distance

inline constexpr std::array<std::uint8_t, 28> lengthBase = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112,
    128, 160, 192, 224};
inline constexpr std::array<std::uint8_t, 28> lengthBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

inline constexpr std::array<std::uint8_t, 8> shortBase = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr std::array<std::uint8_t, 8> shortBits = {2, 2, 3, 4, 5, 6, 6, 6};

// Distance slots: how many slots have 0, 1, 2, ... extra bits; slot bases follow by adding
// 2^bits per slot, which covers distances 1 to 4 MiB.
inline constexpr std::array<std::uint8_t, 19> slotsPerBitCount = {
    4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};

struct DistanceSlots {
    std::array<std::uint32_t, distanceSymbols> base{};
    std::array<std::uint8_t, distanceSymbols> bits{};
};

constexpr DistanceSlots makeDistanceSlots()
{
    DistanceSlots slots;
    std::uint32_t value = 0;
    unsigned slot = 0;
    for (unsigned bitCount = 0; bitCount < slotsPerBitCount.size(); ++bitCount) {
        for (unsigned j = 0; j < slotsPerBitCount[bitCount]; ++j, ++slot) {
            slots.base[slot] = value;
            slots.bits[slot] = static_cast<std::uint8_t>(bitCount);
            value += 1u << bitCount;
        }
    }
    return slots;
}

inline constexpr DistanceSlots distanceSlots = makeDistanceSlots();

} // namespace lz29
