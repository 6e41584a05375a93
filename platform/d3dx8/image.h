#pragma once
// A decoded picture as the texture helpers pass it around: 32-bit 0xAARRGGBB words, row 0 at
// the top, no row padding. Platform-internal; the system's code never sees it.
#include <cstdint>
#include <vector>

namespace lf::d3dx {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;

    Image() = default;
    Image(std::uint32_t w, std::uint32_t h, std::uint32_t fill = 0)
        : width(w), height(h), argb(std::size_t(w) * h, fill)
    {
    }

    std::uint32_t& at(std::uint32_t x, std::uint32_t y) { return argb[std::size_t(y) * width + x]; }
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return argb[std::size_t(y) * width + x]; }
};

} // namespace lf::d3dx
