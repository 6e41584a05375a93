/*
 * Colour keying and resampling on Image pictures. resizeImage settles equal and empty sizes
 * itself, copies or point-samples for None and Point, and otherwise hands off to resizeArea.
 * resizeArea builds one Span table per axis with areaSpans and weights each destination texel by
 * the product of its row and column weights. boxDownsample is resizeImage with Area at half size.
 */
#include "platform/d3dx8/image_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lf::d3dx {
namespace {

// Source texels that one destination texel covers along one axis, with their weights.
struct Span {
    // weights[i] belongs to source texel first + i; the weights of one span add up to 1.
    std::uint32_t first = 0;
    std::vector<double> weights;
};

std::vector<Span> areaSpans(std::uint32_t sourceSize, std::uint32_t destSize)
{
    std::vector<Span> spans(destSize);
    // Source 3 to destination 2 gives scale 1.5: texel 0 covers [0, 1.5), weights 2/3 and 1/3 on
    // sources 0 and 1; texel 1 covers [1.5, 3), weights 1/3 and 2/3 on sources 1 and 2.
    const double scale = double(sourceSize) / destSize;
    for (std::uint32_t d = 0; d < destSize; ++d) {
        const double lo = d * scale, hi = (d + 1) * scale;
        Span& span = spans[d];
        span.first = std::uint32_t(lo);
        // ceil(hi) - 1 is the last source texel the interval touches; the min keeps floating-point
        // rounding from stepping past the source end.
        const auto last = std::min<std::uint32_t>(sourceSize - 1, std::uint32_t(std::ceil(hi)) - 1);
        for (std::uint32_t s = span.first; s <= last; ++s) {
            const double cover = std::min<double>(hi, s + 1) - std::max<double>(lo, s);
            span.weights.push_back(cover / scale);
        }
    }
    return spans;
}

Image resizeArea(const Image& source, std::uint32_t width, std::uint32_t height)
{
    const auto xs = areaSpans(source.width, width);
    const auto ys = areaSpans(source.height, height);
    Image out(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::array<double, 4> sum{};
            for (std::size_t j = 0; j < ys[y].weights.size(); ++j) {
                for (std::size_t i = 0; i < xs[x].weights.size(); ++i) {
                    const double w = ys[y].weights[j] * xs[x].weights[i];
                    const std::uint32_t t = source.at(xs[x].first + std::uint32_t(i), ys[y].first + std::uint32_t(j));
                    // Each of the four bytes is averaged on its own, so colour is not weighted by
                    // alpha.
                    for (int k = 0; k < 4; ++k)
                        sum[k] += w * double(t >> (8 * k) & 0xFF);
                }
            }
            std::uint32_t texel = 0;
            // Rounds to nearest and clamps, so a sum slightly above 255 from weight rounding still
            // fits a byte.
            for (int k = 0; k < 4; ++k)
                texel |= std::uint32_t(std::clamp(std::floor(sum[k] + 0.5), 0.0, 255.0)) << (8 * k);
            out.at(x, y) = texel;
        }
    }
    return out;
}

} // namespace

void applyColorKey(Image& image, std::uint32_t key)
{
    // Zero already is transparent black, so it doubles as "no key".
    if (key == 0)
        return;
    std::replace(image.argb.begin(), image.argb.end(), key, 0u);
}

Image resizeImage(const Image& source, std::uint32_t width, std::uint32_t height, Resample filter)
{
    // Equal sizes give an unfiltered copy whatever the filter.
    if (source.width == width && source.height == height)
        return source;
    // An empty source or target gives transparent black at the requested size, which may itself be
    // empty.
    if (source.width == 0 || source.height == 0 || width == 0 || height == 0)
        return Image(width, height);
    Image out(width, height);
    switch (filter) {
    case Resample::None:
        // Only the overlap is copied; a larger target keeps transparent black outside it.
        for (std::uint32_t y = 0; y < std::min(height, source.height); ++y)
            for (std::uint32_t x = 0; x < std::min(width, source.width); ++x)
                out.at(x, y) = source.at(x, y);
        return out;
    case Resample::Point:
        // Texel x takes source x * sourceWidth / width, rounded down, in 64-bit so the product
        // cannot overflow: 4 to 2 picks 0 and 2; 2 to 4 picks 0, 0, 1, 1.
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                out.at(x, y) = source.at(std::uint32_t(std::uint64_t(x) * source.width / width),
                                         std::uint32_t(std::uint64_t(y) * source.height / height));
        return out;
    case Resample::Area:
        break;
    }
    return resizeArea(source, width, height);
}

Image boxDownsample(const Image& source)
{
    // An odd side gives a non-integer scale, e.g. 5 to 2 is 2.5 source texels each, so the middle
    // texel is shared between both halves.
    return resizeImage(source, std::max<std::uint32_t>(1, source.width / 2),
                       std::max<std::uint32_t>(1, source.height / 2), Resample::Area);
}

} // namespace lf::d3dx
