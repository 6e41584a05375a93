/*
 * Converts between the 0xAARRGGBB words of an Image and the stored bytes of each supported texel
 * layout, and hands DXT formats to the DXT codec. writePixels and readPixels walk rows that are
 * pitch bytes apart. For each texel they pack or unpack a value of bytesPerTexel bytes, stored low
 * byte first. bytesPerTexel also serves as the list of uncompressed formats: a size of 0 makes a
 * format unconvertible unless the codec reports a block size for it.
 */
#include "platform/d3dx8/pixel_format.h"

#include "platform/d3dx8/dxt_codec.h"

#include <algorithm>
#include <cstring>

namespace lf::d3dx {
namespace {

struct Channels {
    std::uint32_t a, r, g, b;
};

Channels split(std::uint32_t argb)
{
    return {argb >> 24, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
}

std::uint32_t join(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Channels are not masked here, so each argument must already be within 0..255 or it spills
    // into its neighbour.
    return a << 24 | r << 16 | g << 8 | b;
}

// 8-bit channel to `bits` bits, rounded to nearest.
std::uint32_t narrow(std::uint32_t v, int bits)
{
    const std::uint32_t max = (1u << bits) - 1;
    // Adding 127 before dividing by 255 rounds to nearest: for 5 bits, 255 gives (7905+127)/255 =
    // 31 and 128 gives (3968+127)/255 = 16.
    return (v * max + 127) / 255;
}

// `bits`-bit channel to 8 bits by replicating its high bits into the low ones.
std::uint32_t widen(std::uint32_t v, int bits)
{
    std::uint32_t out = v << (8 - bits);
    // For 5 bits, 31 becomes 248, then 248 | 248>>5 = 255, so the top value maps to full
    // intensity; 16 becomes 128 | 4 = 132.
    for (int shift = bits; shift < 8; shift += bits)
        out |= out >> shift;
    return out & 0xFF;
}

// Luminance with the Rec. 709 weights, as D3DX uses for L8 and A8L8.
std::uint32_t luminance(const Channels& c)
{
    // The weights add up to 10000, so a grey input keeps its level: white gives
    // (2550000+5000)/10000 = 255.
    return (c.r * 2125 + c.g * 7154 + c.b * 721 + 5000) / 10000;
}

std::size_t bytesPerTexel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::X8R8G8B8:
        return 4;
    case PixelFormat::R8G8B8:
        return 3;
    case PixelFormat::R5G6B5:
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4:
    case PixelFormat::X4R4G4B4:
    case PixelFormat::A8L8:
    case PixelFormat::V8U8:
        return 2;
    case PixelFormat::A8:
    case PixelFormat::L8:
        return 1;
    default:
        // 0 marks formats without a per-texel layout, including the DXT ones, which callers test
        // for first.
        return 0;
    }
}

// One texel's stored value (little-endian, up to 4 bytes) from a colour.
std::uint32_t pack(PixelFormat format, std::uint32_t argb)
{
    const Channels c = split(argb);
    switch (format) {
    case PixelFormat::A8R8G8B8:
        return argb;
    case PixelFormat::X8R8G8B8:
        // The stored top byte is set to full whatever the input alpha.
        return argb | 0xFF000000u;
    case PixelFormat::R8G8B8:
        // Only the low three bytes are written for this format, so masking off alpha keeps the
        // value to what is stored.
        return argb & 0xFFFFFFu;
    case PixelFormat::R5G6B5:
        return narrow(c.r, 5) << 11 | narrow(c.g, 6) << 5 | narrow(c.b, 5);
    case PixelFormat::X1R5G5B5:
        return 0x8000u | narrow(c.r, 5) << 10 | narrow(c.g, 5) << 5 | narrow(c.b, 5);
    case PixelFormat::A1R5G5B5:
        // Alpha becomes a single bit: 128 and above is opaque, anything below is transparent.
        return (c.a >= 128 ? 0x8000u : 0u) | narrow(c.r, 5) << 10 | narrow(c.g, 5) << 5 | narrow(c.b, 5);
    case PixelFormat::A4R4G4B4:
        return narrow(c.a, 4) << 12 | narrow(c.r, 4) << 8 | narrow(c.g, 4) << 4 | narrow(c.b, 4);
    case PixelFormat::X4R4G4B4:
        return 0xF000u | narrow(c.r, 4) << 8 | narrow(c.g, 4) << 4 | narrow(c.b, 4);
    case PixelFormat::A8:
        return c.a;
    case PixelFormat::L8:
        return luminance(c);
    case PixelFormat::A8L8:
        return c.a << 8 | luminance(c);
    case PixelFormat::V8U8:
        // Our choice for colour to signed data: red and green, read as unsigned 0..255,
        // are recentred on 128 (U from red, V from green), so 0x80 becomes zero.
        return ((c.g ^ 0x80u) << 8) | (c.r ^ 0x80u);
    default:
        return 0;
    }
}

std::uint32_t unpack(PixelFormat format, std::uint32_t v)
{
    switch (format) {
    case PixelFormat::A8R8G8B8:
        return v;
    case PixelFormat::X8R8G8B8:
    case PixelFormat::R8G8B8:
        // Formats with no stored alpha read back as opaque.
        return v | 0xFF000000u;
    case PixelFormat::R5G6B5:
        return join(0xFF, widen(v >> 11 & 31, 5), widen(v >> 5 & 63, 6), widen(v & 31, 5));
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5: {
        // X1R5G5B5 ignores its top bit and always reads as opaque.
        const std::uint32_t a = format == PixelFormat::X1R5G5B5 || (v & 0x8000u) ? 0xFF : 0;
        return join(a, widen(v >> 10 & 31, 5), widen(v >> 5 & 31, 5), widen(v & 31, 5));
    }
    case PixelFormat::A4R4G4B4:
    case PixelFormat::X4R4G4B4: {
        const std::uint32_t a = format == PixelFormat::X4R4G4B4 ? 0xFF : widen(v >> 12 & 15, 4);
        return join(a, widen(v >> 8 & 15, 4), widen(v >> 4 & 15, 4), widen(v & 15, 4));
    }
    case PixelFormat::A8:
        return join(v & 0xFF, 0, 0, 0);
    case PixelFormat::L8:
        return join(0xFF, v & 0xFF, v & 0xFF, v & 0xFF);
    case PixelFormat::A8L8:
        return join(v >> 8 & 0xFF, v & 0xFF, v & 0xFF, v & 0xFF);
    case PixelFormat::V8U8:
        // This undoes pack's recentring by returning U to red and V to green; blue is set to full.
        return join(0xFF, (v & 0xFF) ^ 0x80u, (v >> 8 & 0xFF) ^ 0x80u, 0xFF);
    default:
        return 0;
    }
}

} // namespace

bool isBlockCompressed(PixelFormat format)
{
    // Only the DXT codec's block size decides which formats are block compressed.
    return dxtBlockBytes(format) != 0;
}

bool isConvertible(PixelFormat format)
{
    return bytesPerTexel(format) != 0 || isBlockCompressed(format);
}

std::size_t rowPitchOf(PixelFormat format, std::uint32_t width)
{
    if (const std::size_t block = dxtBlockBytes(format))
        return std::max<std::size_t>(1, (std::size_t(width) + 3) / 4) * block;
    return bytesPerTexel(format) * width;
}

std::uint32_t rowCountOf(PixelFormat format, std::uint32_t height)
{
    if (!isConvertible(format))
        return 0;
    // Heights become block rows in the same way: height 5 gives 2 rows, and height 0 gives 1.
    return isBlockCompressed(format) ? std::max<std::uint32_t>(1, (height + 3) / 4) : height;
}

bool writePixels(const Image& image, PixelFormat format, std::uint8_t* dst, std::size_t pitch)
{
    if (isBlockCompressed(format)) {
        encodeDxt(image, format, dst, pitch);
        return true;
    }
    const std::size_t size = bytesPerTexel(format);
    if (size == 0)
        return false;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint8_t* row = dst + y * pitch;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t v = pack(format, image.at(x, y));
            for (std::size_t i = 0; i < size; ++i)
                row[x * size + i] = std::uint8_t(v >> (8 * i));
        }
    }
    return true;
}

Image readPixels(const std::uint8_t* src, std::size_t pitch, PixelFormat format, std::uint32_t width,
                 std::uint32_t height)
{
    if (isBlockCompressed(format))
        return decodeDxt(src, pitch, format, width, height);
    const std::size_t size = bytesPerTexel(format);
    if (size == 0)
        return {};
    Image image(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = src + y * pitch;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < size; ++i)
                v |= std::uint32_t(row[x * size + i]) << (8 * i);
            image.at(x, y) = unpack(format, v);
        }
    }
    return image;
}

} // namespace lf::d3dx
