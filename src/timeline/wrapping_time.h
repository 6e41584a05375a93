#pragma once
// Sums and differences of signed 32-bit demo times wrap around as two's-complement words, the
// way the show's 32-bit arithmetic behaves, instead of overflowing.
#include <cstdint>

inline std::int32_t wrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t wrappingSubtract(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
