#pragma once
// Picture operations behind texture loading and mip filtering: colour key, resampling to a
// requested size and the box filter that builds each mip level from the one above it.
#include "platform/d3dx8/image.h"

#include <cstdint>

namespace lf::d3dx {

enum class Resample {
    None,  // copy into the top-left corner, transparent black elsewhere (D3DX_FILTER_NONE)
    Point, // nearest texel (D3DX_FILTER_POINT)
    Area,  // every source texel weighted by the area it covers (our choice for all others)
};

// Texels equal to `key` (all 32 bits) become transparent black; key 0 means no key.
void applyColorKey(Image& image, std::uint32_t key);

Image resizeImage(const Image& source, std::uint32_t width, std::uint32_t height, Resample filter);

// The next mip level: half the size (at least 1), each texel the rounded mean of the 2x2
// texels above it (2x1 or 1x2 once a side is 1; odd sides are covered by area weights).
Image boxDownsample(const Image& source);

} // namespace lf::d3dx
