/*
 * Tests the per-format texel conversions writePixels, readPixels, rowPitchOf and rowCountOf,
 * together with the DXT block codec. Single texels are written, compared with their expected
 * little-endian bytes and read back, which shows how each format narrows and then widens the
 * channels. Hand-made DXT1 blocks pin down both palette modes, and the round trips check that
 * compressing a smooth picture stays within block precision and that flat or transparent regions
 * survive exactly.
 */
#include "platform/d3dx8/dxt_codec.h"
#include "platform/d3dx8/pixel_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace lf::d3dx {
namespace {

TEST(PixelFormat, ConvertsOneTexelEachWay)
{
    const struct {
        PixelFormat format;
        std::uint32_t colour;
        std::vector<std::uint8_t> stored;
        std::uint32_t readBack;
    } cases[] = {
        {PixelFormat::A8R8G8B8, 0x80112233, {0x33, 0x22, 0x11, 0x80}, 0x80112233},
        {PixelFormat::X8R8G8B8, 0x00112233, {0x33, 0x22, 0x11, 0xFF}, 0xFF112233},
        {PixelFormat::R8G8B8, 0x00112233, {0x33, 0x22, 0x11}, 0xFF112233},
        {PixelFormat::R5G6B5, 0xFFFF0000, {0x00, 0xF8}, 0xFFFF0000},
        {PixelFormat::R5G6B5, 0xFF808080, {0x10, 0x84}, 0xFF848284},
        {PixelFormat::A1R5G5B5, 0x7FFF0000, {0x00, 0x7C}, 0x00FF0000},
        {PixelFormat::X1R5G5B5, 0x00FF0000, {0x00, 0xFC}, 0xFFFF0000},
        {PixelFormat::A4R4G4B4, 0x80FF8000, {0x80, 0x8F}, 0x88FF8800},
        {PixelFormat::A8, 0x7F123456, {0x7F}, 0x7F000000},
        {PixelFormat::L8, 0xFF00FF00, {0xB6}, 0xFFB6B6B6},
        {PixelFormat::A8L8, 0x40FFFFFF, {0xFF, 0x40}, 0x40FFFFFF},
        {PixelFormat::V8U8, 0xFF80FF00, {0x00, 0x7F}, 0xFF80FFFF},
    };
    // Narrowing and widening, worked for R5G6B5 with 0xFF808080: 0x80 keeps 5 bits (16) for red
    // and blue and 6 bits (32) for green, giving 0x8410. Reading back replicates the top bits into
    // the low ones, so (16 << 3) | (16 >> 2) = 0x84 and (32 << 2) | (32 >> 4) = 0x82.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " colour " << std::hex << c.colour);
        // For a single texel, the row pitch is the number of bytes that texel takes up.
        ASSERT_EQ(rowPitchOf(c.format, 1), c.stored.size());
        std::vector<std::uint8_t> bytes(c.stored.size());
        ASSERT_TRUE(writePixels(Image(1, 1, c.colour), c.format, bytes.data(), bytes.size()));
        EXPECT_EQ(bytes, c.stored);
        // The read-back value can differ from the input: alpha 0x7F falls below half and becomes 0
        // in A1R5G5B5, and A4R4G4B4 widens each 4-bit value by repeating it, so 0x8 becomes 0x88.
        EXPECT_EQ(readPixels(bytes.data(), bytes.size(), c.format, 1, 1).argb[0], c.readBack);
    }
}

TEST(PixelFormat, HonoursRowPitchAndRefusesUnknownFormats)
{
    Image image(2, 2);
    image.argb = {1, 2, 3, 4};
    std::vector<std::uint8_t> bytes(2 * 12, 0xEE);
    // Two A8R8G8B8 texels fill 8 bytes of each 12-byte row, which leaves bytes 8 to 11 as padding.
    ASSERT_TRUE(writePixels(image, PixelFormat::A8R8G8B8, bytes.data(), 12));
    EXPECT_EQ(bytes[8], 0xEE) << "padding after a row stays untouched";
    // Byte 12 is the lowest byte of texel 3, the first texel of row 1, whose value is 3.
    EXPECT_EQ(bytes[12], 3);
    EXPECT_EQ(readPixels(bytes.data(), 12, PixelFormat::A8R8G8B8, 2, 2).argb, image.argb);

    // An unknown format makes writePixels return false and readPixels return an empty image.
    EXPECT_FALSE(writePixels(image, PixelFormat(77), bytes.data(), 12));
    EXPECT_TRUE(readPixels(bytes.data(), 12, PixelFormat(77), 2, 2).argb.empty());
    // DXT pitches count 4-texel blocks across: 5 texels need 2 DXT1 blocks of 8 bytes each, and 1
    // texel needs one DXT5 block of 16 bytes. 5 rows need 2 block rows.
    EXPECT_EQ(rowPitchOf(PixelFormat::Dxt1, 5), 16u);
    EXPECT_EQ(rowPitchOf(PixelFormat::Dxt5, 1), 16u);
    EXPECT_EQ(rowCountOf(PixelFormat::Dxt3, 5), 2u);
}

// One DXT1 block by hand: endpoints red and blue, texels 0..3 pick palette entries 0..3.
std::vector<std::uint8_t> dxt1Block(std::uint16_t c0, std::uint16_t c1)
{
    // The index byte 0xE4 is 11 10 01 00 in binary, read two bits at a time from the bottom, so
    // texels 0 to 3 of row 0 pick entries 0 to 3; the zero bytes send every other row to entry 0.
    return {std::uint8_t(c0), std::uint8_t(c0 >> 8), std::uint8_t(c1), std::uint8_t(c1 >> 8), 0xE4, 0, 0, 0};
}

TEST(Dxt, DecodesBothDxt1Modes)
{
    // With c0 > c1 the block has four colours: entries 2 and 3 blend the endpoints at thirds, and
    // 2/3 of 255 gives 0xAA while 1/3 gives 0x55.
    const auto four = decodeDxt(dxt1Block(0xF800, 0x001F).data(), 8, PixelFormat::Dxt1, 4, 4);
    EXPECT_EQ(std::vector<std::uint32_t>(four.argb.begin(), four.argb.begin() + 4),
              (std::vector<std::uint32_t>{0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}));
    EXPECT_EQ(four.at(0, 1), 0xFFFF0000u) << "texels with index bits 0 pick the first endpoint";

    // With c0 <= c1 the block has three colours: entry 2 is the midpoint, 0x7F per channel, and
    // entry 3 is transparent black.
    const auto three = decodeDxt(dxt1Block(0x001F, 0xF800).data(), 8, PixelFormat::Dxt1, 4, 4);
    EXPECT_EQ(std::vector<std::uint32_t>(three.argb.begin(), three.argb.begin() + 4),
              (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x00000000}));
}

// A smooth 8x8 picture: colours along one line in colour space, as blocks can hold them (seven
// values per block on four palette entries: up to half a palette step, 18, off), and
// an alpha ramp (opaque throughout for DXT1, whose alpha is one bit).
Image gradient(bool opaque)
{
    Image image(8, 8);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            // t runs from 0 to 14, so red spans 0 to 252, green 20 to 188 and blue 200 to 60, all
            // within one byte. The ramp alpha spans 16 to 240.
            const std::uint32_t t = x + y;
            const std::uint32_t alpha = opaque ? 0xFF : x * 32 + 16;
            image.at(x, y) = alpha << 24 | (t * 18) << 16 | (t * 12 + 20) << 8 | (200 - t * 10);
        }
    return image;
}

// The shift picks the channel: 0 blue, 8 green, 16 red, 24 alpha; a and b must hold the same
// number of texels.
int maxError(const Image& a, const Image& b, int shift)
{
    int worst = 0;
    for (std::size_t i = 0; i < a.argb.size(); ++i)
        worst = std::max(worst, std::abs(int(a.argb[i] >> shift & 0xFF) - int(b.argb[i] >> shift & 0xFF)));
    return worst;
}

TEST(Dxt, RoundTripsWithinBlockPrecision)
{
    const struct {
        PixelFormat format;
        int colourError;
        int alphaError; // -1: the format keeps no graded alpha
    } cases[] = {
        {PixelFormat::Dxt1, 20, -1},
        {PixelFormat::Dxt3, 20, 8},
        {PixelFormat::Dxt5, 20, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        const Image source = gradient(c.format == PixelFormat::Dxt1);
        const std::size_t pitch = rowPitchOf(c.format, 8);
        // An 8x8 picture is two block rows, so the buffer holds two pitches.
        std::vector<std::uint8_t> bytes(pitch * 2);
        ASSERT_TRUE(writePixels(source, c.format, bytes.data(), pitch));
        const Image back = readPixels(bytes.data(), pitch, c.format, 8, 8);
        for (int shift : {0, 8, 16})
            EXPECT_LE(maxError(source, back, shift), c.colourError);
        if (c.alphaError >= 0) {
            EXPECT_LE(maxError(source, back, 24), c.alphaError);
        }
    }
}

TEST(Dxt, Dxt1KeepsTransparentTexelsAndFlatColoursExact)
{
    // Left half opaque orange (exact in 5:6:5), right half transparent: a colour-keyed picture.
    Image source(6, 5);
    // 6x5 is not a multiple of 4, so the edge blocks are only partly covered; the orange,
    // 0xFFFF8200, survives the 5:6:5 endpoints exactly.
    for (std::uint32_t y = 0; y < 5; ++y)
        for (std::uint32_t x = 0; x < 6; ++x)
            source.at(x, y) = x < 3 ? 0xFFFF8200 : 0x00000000;
    for (PixelFormat format : {PixelFormat::Dxt1, PixelFormat::Dxt3, PixelFormat::Dxt5}) {
        SCOPED_TRACE(int(format));
        const std::size_t pitch = rowPitchOf(format, 6);
        std::vector<std::uint8_t> bytes(pitch * 2);
        writePixels(source, format, bytes.data(), pitch);
        const Image back = readPixels(bytes.data(), pitch, format, 6, 5);
        for (std::uint32_t y = 0; y < 5; ++y)
            for (std::uint32_t x = 0; x < 6; ++x) {
                if (x < 3)
                    EXPECT_EQ(back.at(x, y), 0xFFFF8200u) << x << "," << y;
                else
                    EXPECT_EQ(back.at(x, y) >> 24, 0u) << x << "," << y;
            }
    }
}

} // namespace
} // namespace lf::d3dx
