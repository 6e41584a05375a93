/*
 * Writes controller blocks byte by byte, little-endian, so that tests can hand exact input to a
 * ByteReader, and turns a thrown failure into text that can be compared. The key structs default
 * value1 and value2 to zero, so a test can list only time, type and value.
 */
#pragma once
// Builds the little-endian controller blocks of scene files, and runs reads that must fail.
#include "data/byte_reader.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct Key1DBytes {
    std::int32_t time;
    std::uint8_t type;
    float value, value1 = 0, value2 = 0;
};

struct Vec {
    float x, y, z;
};

struct Key3DBytes {
    std::int32_t time;
    std::uint8_t type;
    Vec value, value1 = {0, 0, 0}, value2 = {0, 0, 0};
};

class BlockBytes {
public:
    BlockBytes& u8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // Low byte first: u16(0x1234) appends 0x34 and then 0x12, and u32 splits its value into two
    // halves the same way.
    BlockBytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    BlockBytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    BlockBytes& f32(float v)
    {
        std::uint32_t bits;
        // Copies the float's bit pattern, so the value is written without any conversion.
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    BlockBytes& vec(Vec v) { return f32(v.x).f32(v.y).f32(v.z); }

    // A Controller1D block.
    BlockBytes& track(const std::vector<Key1DBytes>& keys, std::uint8_t header = 0)
    {
        // Layout is a header byte, a 16-bit key count, every time, and then for each key a type
        // byte and three floats, so two keys take 3 + 2·4 + 2·13 = 37 bytes.
        u8(header).u16(static_cast<std::uint16_t>(keys.size()));
        for (const auto& k : keys) {
            u32(static_cast<std::uint32_t>(k.time));
        }
        for (const auto& k : keys) {
            u8(k.type).f32(k.value).f32(k.value1).f32(k.value2);
        }
        return *this;
    }

    // A Controller3D block of vector keys (form 1); the high four bits carry `high`.
    BlockBytes& vectorTrack(const std::vector<Key3DBytes>& keys, std::uint8_t high = 0)
    {
        // Low nibble 1 marks vector keys; high 0xA gives the header 0xA1. After its time, each key
        // takes 1 + 3·12 = 37 bytes.
        u8(static_cast<std::uint8_t>(high << 4 | 1)).u16(static_cast<std::uint16_t>(keys.size()));
        for (const auto& k : keys) {
            u32(static_cast<std::uint32_t>(k.time));
        }
        for (const auto& k : keys) {
            u8(k.type).vec(k.value).vec(k.value1).vec(k.value2);
        }
        return *this;
    }

    ByteReader reader() const { return ByteReader(bytes.data(), bytes.size()); }

    std::vector<std::uint8_t> bytes;
};

// The text of the failure a call raises, or "no failure".
inline std::string failureOf(const std::function<void()>& call)
{
    // Only const char* and std::string failures are caught; any other exception passes out of this
    // function.
    try {
        call();
    } catch (const char* text) {
        return text;
    } catch (const std::string& text) {
        return text;
    }
    return "no failure";
}
