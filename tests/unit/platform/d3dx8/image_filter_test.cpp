/*
 * Checks boxDownsample, resizeImage and applyColorKey on tiny hand-built images whose expected
 * texels are worked out by hand, including how averages round and how channels stay separate.
 */
#include "platform/d3dx8/image_filter.h"

#include <gtest/gtest.h>

namespace lf::d3dx {
namespace {

// The texel list replaces argb as given, in row-major order, so callers must pass exactly w * h
// values.
Image imageOf(std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t> texels)
{
    Image image(w, h);
    image.argb = std::move(texels);
    return image;
}

std::uint32_t grey(std::uint32_t v)
{
    // The multiplier copies v into all four bytes, alpha included; grey(5) is 0x05050505.
    return v * 0x01010101u;
}

// The footprint sums, worked by hand: 0 + 4 + 8 + 13 = 25, and 25 / 4 = 6.25 rounds to 6; 2 / 4 =
// 0.5 rounds up to 1; a 3x3 source shrinks to 1x1 over all nine texels, 9 / 9 = 1; alpha 0xFF and
// 0x00 average to 127.5, which becomes 0x80.
TEST(BoxFilter, AveragesEachFootprintWithRounding)
{
    const struct {
        const char* name;
        Image source;
        Image expected;
    } cases[] = {
        {"2x2 to 1x1, quarter rounds down", imageOf(2, 2, {grey(0), grey(4), grey(8), grey(13)}), imageOf(1, 1, {grey(6)})},
        {"2x2 to 1x1, half rounds up", imageOf(2, 2, {grey(0), grey(0), grey(0), grey(2)}), imageOf(1, 1, {grey(1)})},
        {"4x1 to 2x1", imageOf(4, 1, {grey(10), grey(20), grey(255), grey(255)}), imageOf(2, 1, {grey(15), grey(255)})},
        {"1x2 to 1x1", imageOf(1, 2, {0xFF000000, 0x00FFFFFF}), imageOf(1, 1, {0x80808080})},
        {"1x1 stays", imageOf(1, 1, {0x12345678}), imageOf(1, 1, {0x12345678})},
        {"3x3 to 1x1 takes all nine", imageOf(3, 3, {grey(9), grey(0), grey(0), grey(0), grey(0), grey(0), grey(0), grey(0), grey(0)}),
         imageOf(1, 1, {grey(1)})},
        {"channels kept apart", imageOf(2, 1, {0xFF0000FF, 0x00FF0000}), imageOf(1, 1, {0x80800080})},
    };
    for (const auto& c : cases) {
        const Image out = boxDownsample(c.source);
        EXPECT_EQ(out.width, c.expected.width) << c.name;
        EXPECT_EQ(out.height, c.expected.height) << c.name;
        EXPECT_EQ(out.argb, c.expected.argb) << c.name;
    }
}

TEST(Resize, FollowsTheFilterKind)
{
    const Image source = imageOf(2, 2, {1, 2, 3, 4});
    // Point sampling at twice the size repeats each source texel as a 2x2 patch.
    EXPECT_EQ(resizeImage(source, 4, 4, Resample::Point).argb,
              (std::vector<std::uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    // With Resample::None the texels are copied unscaled, and the target texel that has no source
    // texel (x = 2) stays 0.
    EXPECT_EQ(resizeImage(source, 3, 1, Resample::None).argb, (std::vector<std::uint32_t>{1, 2, 0}));
    EXPECT_EQ(resizeImage(source, 4, 4, Resample::Area).argb, resizeImage(source, 4, 4, Resample::Point).argb)
        << "doubling covers each target texel with one source texel";

    const Image wide = imageOf(4, 2, {grey(0), grey(8), grey(16), grey(24), grey(32), grey(40), grey(48), grey(56)});
    EXPECT_EQ(resizeImage(wide, 2, 1, Resample::Area).argb, boxDownsample(wide).argb);
    // Shrinking to 1x1 averages all eight greys: (0 + 8 + ... + 56) / 8 = 224 / 8 = 28.
    EXPECT_EQ(resizeImage(wide, 1, 1, Resample::Area).argb, (std::vector<std::uint32_t>{grey(28)}));
}

TEST(ColorKey, ClearsOnlyExactMatches)
{
    Image image = imageOf(4, 1, {0xFFFF00FF, 0xFEFF00FF, 0x00FF00FF, 0xFF000000});
    // A texel is cleared to 0 only when all 32 bits equal the key; 0xFEFF00FF differs only in
    // alpha and stays as it is.
    applyColorKey(image, 0xFFFF00FF);
    EXPECT_EQ(image.argb, (std::vector<std::uint32_t>{0, 0xFEFF00FF, 0x00FF00FF, 0xFF000000}));

    Image untouched = imageOf(2, 1, {0, 0xFF000000});
    // With key 0, the texel that is already 0 stays 0 and the opaque black texel is untouched.
    applyColorKey(untouched, 0);
    EXPECT_EQ(untouched.argb, (std::vector<std::uint32_t>{0, 0xFF000000}));
}

} // namespace
} // namespace lf::d3dx
