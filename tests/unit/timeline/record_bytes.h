#pragma once
// Builds the bytes of script records and frames in code, so each test shows exactly what the
// file holds.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace record_bytes {

using Bytes = std::vector<std::uint8_t>;

inline void appendWord(Bytes& out, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(word >> shift));
    }
}

inline Bytes intArg(std::int32_t value)
{
    Bytes out{0xFF};
    appendWord(out, static_cast<std::uint32_t>(value));
    return out;
}

inline Bytes floatArg(float value)
{
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    Bytes out{0xFE};
    appendWord(out, word);
    return out;
}

inline Bytes textArg(std::string_view text)
{
    Bytes out{static_cast<std::uint8_t>(text.size() >> 8), static_cast<std::uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// A record: type code byte, time, then the argument pieces as given.
inline Bytes record(std::uint8_t code, std::int32_t time, std::initializer_list<Bytes> arguments = {})
{
    Bytes out{code};
    appendWord(out, static_cast<std::uint32_t>(time));
    for (const Bytes& argument : arguments) {
        out.insert(out.end(), argument.begin(), argument.end());
    }
    return out;
}

// A frame: the record's length, then the record.
inline Bytes frame(const Bytes& recordBytes)
{
    Bytes out;
    appendWord(out, static_cast<std::uint32_t>(recordBytes.size()));
    out.insert(out.end(), recordBytes.begin(), recordBytes.end());
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> pieces)
{
    Bytes out;
    for (const Bytes& piece : pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

} // namespace record_bytes
