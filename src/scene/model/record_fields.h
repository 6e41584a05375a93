#pragma once
// The 4-byte numeric fields of the scene model's PropertySet records (materials, mapped
// lights, particle systems): little-endian words stored as hexadecimal text. A missing or
// malformed field reads as 0.
#include "data/property_set.h"

#include <cstdint>
#include <cstring>
#include <string_view>

inline std::int32_t readInt32Field(const PropertySet& record, std::string_view key)
{
    std::uint8_t bytes[4] = {};
    record.getBytes(key, bytes, sizeof bytes);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0])
        | static_cast<std::uint32_t>(bytes[1]) << 8 | static_cast<std::uint32_t>(bytes[2]) << 16
        | static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline float readFloatField(const PropertySet& record, std::string_view key)
{
    const std::int32_t bits = readInt32Field(record, key);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void writeInt32Field(PropertySet& record, std::string_view key, std::int32_t value)
{
    const auto word = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = { static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
        static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24) };
    record.setBytes(key, bytes, sizeof bytes);
}

inline void writeFloatField(PropertySet& record, std::string_view key, float value)
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeInt32Field(record, key, bits);
}
