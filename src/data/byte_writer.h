#pragma once
// The writing side of ByteReader: little-endian values and u8-length strings appended to a
// byte vector, in the layout the binary scene and geometry files use. A string longer than a
// length byte can announce raises a text failure naming it instead of being cut.
#include "common/text_failure.h"
#include "data/little_endian.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline void appendU8(std::vector<std::uint8_t>& out, std::uint8_t v)
{
    out.push_back(v);
}

inline void appendF32(std::vector<std::uint8_t>& out, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    appendLe32(out, bits);
}

inline void appendString(std::vector<std::uint8_t>& out, const std::string& text)
{
    if (text.size() > 0xFF) {
        raiseFailure("Name longer than 255 bytes: \"" + text + "\"");
    }
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}
