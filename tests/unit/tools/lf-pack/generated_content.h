#pragma once
// Content the packing tests generate from a seed: text as description files hold it, and
// noise that no coder can shrink.
#include "archive_builder.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

namespace test {

// Keys, numbers and names; with `anyByte`, now and then a byte of any value (so that a PPMd
// block's escape byte occurs in the file too).
inline Bytes text(std::size_t size, unsigned seed, bool anyByte = false)
{
    static const char* words[] = {"scene ", "camera ", "light ", "material ", "0.25 ", "\n",
                                  "mesh ", "Texture ", "{ ", "} ", "1.0 ", "particle ", "= "};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        const char* w = words[random() % std::size(words)];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        if (anyByte && random() % 7 == 0)
            out.push_back(static_cast<std::uint8_t>(random()));
    }
    out.resize(size);
    return out;
}

inline Bytes noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(random());
    return out;
}

} // namespace test
