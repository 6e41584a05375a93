/*
 * Decodes a DDS file held in memory into an `ImageFile`. `decodeDds` checks the magic number,
 * header size and dimensions, then takes the mip count, the cube flags and the pixel format from
 * the header. A format is either a block-compressed FourCC or uncompressed data described by
 * channel masks in `MaskLayout`. Each face's mip chain is then read in turn from byte 128, one
 * level after another, through `readPixels` or `readMasked`. Any unsupported header or data too
 * short for a level gives nullopt.
 */
#include "platform/d3dx8/image_file.h"

#include <algorithm>
#include <bit>

namespace lf::d3dx {
namespace {

constexpr std::size_t headerEnd = 128; // "DDS " and the 124-byte header

constexpr std::uint32_t flagMipCount = 0x20000;
constexpr std::uint32_t pfAlphaPixels = 0x1;
constexpr std::uint32_t pfAlpha = 0x2;
constexpr std::uint32_t pfFourCc = 0x4;
constexpr std::uint32_t pfRgb = 0x40;
constexpr std::uint32_t pfLuminance = 0x20000;
constexpr std::uint32_t caps2Cube = 0x200;
constexpr std::uint32_t caps2AllFaces = 0xFC00;
constexpr std::uint32_t caps2Volume = 0x200000;

// Reads a little-endian 32-bit value. The caller must ensure that offset + 4 bytes lie inside
// `data`; every header read stays below 128 bytes, which `decodeDds` checks first.
std::uint32_t word(const std::uint8_t* data, std::size_t offset)
{
    return std::uint32_t(data[offset]) | std::uint32_t(data[offset + 1]) << 8 |
           std::uint32_t(data[offset + 2]) << 16 | std::uint32_t(data[offset + 3]) << 24;
}

// Uncompressed texels described by channel masks.
struct MaskLayout {
    std::uint32_t bytes = 0;
    std::uint32_t r = 0, g = 0, b = 0, a = 0;
    bool luminance = false;
};

// Scales a masked field to 0-255. For example, mask 0x7E0 has shift 5 and max 63, and a field
// value of 32 gives 32 * 255 / 63 = 129. The 64-bit product keeps a 32-bit-wide mask from
// overflowing. The zero-mask test comes first because `countr_zero(0)` is 32, which is too wide to
// shift by.
std::uint32_t channel(std::uint32_t v, std::uint32_t mask, std::uint32_t missing)
{
    if (mask == 0)
        return missing;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return std::uint32_t(std::uint64_t((v & mask) >> shift) * 255 / max);
}

// Texels are assumed tightly packed, with rows of width * bytes and no padding. Each texel is
// assembled little-endian. A missing alpha reads as opaque, and luminance is copied into all three
// colour channels.
Image readMasked(const std::uint8_t* src, const MaskLayout& layout, std::uint32_t width, std::uint32_t height)
{
    Image image(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = src + (std::size_t(y) * width + x) * layout.bytes;
            std::uint32_t v = 0;
            for (std::uint32_t i = 0; i < layout.bytes; ++i)
                v |= std::uint32_t(p[i]) << (8 * i);
            const std::uint32_t a = channel(v, layout.a, 0xFF);
            const std::uint32_t r = channel(v, layout.r, 0);
            const std::uint32_t g = layout.luminance ? r : channel(v, layout.g, 0);
            const std::uint32_t b = layout.luminance ? r : channel(v, layout.b, 0);
            image.at(x, y) = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return image;
}

// Names the uncompressed layout when it exactly matches one in the table; for luminance, the green
// and blue masks are not compared. Any other layout is reported as A8R8G8B8 or X8R8G8B8, depending
// on whether it has an alpha mask.
PixelFormat maskedFormat(const MaskLayout& m)
{
    struct Known {
        PixelFormat format;
        std::uint32_t bytes, r, g, b, a;
        bool luminance;
    };
    static constexpr Known known[] = {
        {PixelFormat::A8R8G8B8, 4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false},
        {PixelFormat::X8R8G8B8, 4, 0xFF0000, 0xFF00, 0xFF, 0, false},
        {PixelFormat::R8G8B8, 3, 0xFF0000, 0xFF00, 0xFF, 0, false},
        {PixelFormat::R5G6B5, 2, 0xF800, 0x7E0, 0x1F, 0, false},
        {PixelFormat::X1R5G5B5, 2, 0x7C00, 0x3E0, 0x1F, 0, false},
        {PixelFormat::A1R5G5B5, 2, 0x7C00, 0x3E0, 0x1F, 0x8000, false},
        {PixelFormat::A4R4G4B4, 2, 0xF00, 0xF0, 0xF, 0xF000, false},
        {PixelFormat::X4R4G4B4, 2, 0xF00, 0xF0, 0xF, 0, false},
        {PixelFormat::A8, 1, 0, 0, 0, 0xFF, false},
        {PixelFormat::L8, 1, 0xFF, 0, 0, 0, true},
        {PixelFormat::A8L8, 2, 0xFF, 0, 0, 0xFF00, true},
    };
    for (const Known& k : known) {
        if (k.bytes == m.bytes && k.r == m.r && k.a == m.a && k.luminance == m.luminance &&
            (m.luminance || (k.g == m.g && k.b == m.b)))
            return k.format;
    }
    return m.a ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
}

std::size_t levelBytes(PixelFormat compressed, const MaskLayout& layout, std::uint32_t w, std::uint32_t h)
{
    // Compressed sizes come from the format's row pitch and row count; mask layouts are width *
    // height * bytes.
    if (compressed != PixelFormat::Unknown)
        return rowPitchOf(compressed, w) * rowCountOf(compressed, h);
    return std::size_t(w) * h * layout.bytes;
}

} // namespace

std::optional<ImageFile> decodeDds(const std::uint8_t* data, std::size_t size)
{
    // The header must start with "DDS " and give its size as 124.
    if (size < headerEnd || word(data, 0) != fourCc('D', 'D', 'S', ' ') || word(data, 4) != 124)
        return std::nullopt;
    ImageFile file;
    file.type = ImageFileType::Dds;
    file.height = word(data, 12);
    file.width = word(data, 16);
    if (file.width == 0 || file.height == 0 || file.width > maxImageSide || file.height > maxImageSide)
        return std::nullopt;

    // The full chain length is the bit width of the larger side. For example, 256x64 gives 9
    // levels, from 256 down to 1. A mip count above that is cut to it, and a missing flag or a
    // zero count gives one level.
    const std::uint32_t fullChain = std::bit_width(std::max(file.width, file.height));
    const std::uint32_t mipCount = word(data, 28);
    file.levels = (word(data, 8) & flagMipCount) && mipCount > 0 ? std::min(mipCount, fullChain) : 1;

    const std::uint32_t caps2 = word(data, 112);
    if (caps2 & caps2Volume)
        return std::nullopt;
    // A cube needs all six face bits set and square faces.
    if (caps2 & caps2Cube) {
        // Cube maps with only some faces cannot become cube textures.
        if ((caps2 & caps2AllFaces) != caps2AllFaces || file.width != file.height)
            return std::nullopt;
        file.cube = true;
    }

    const std::uint32_t pfFlags = word(data, 80);
    PixelFormat compressed = PixelFormat::Unknown;
    MaskLayout layout;
    if (pfFlags & pfFourCc) {
        // The FourCC word is taken directly as a `PixelFormat` value and kept only if
        // `isBlockCompressed` accepts it.
        compressed = PixelFormat(word(data, 84));
        if (!isBlockCompressed(compressed))
            return std::nullopt;
        file.format = compressed;
    } else if (pfFlags & (pfRgb | pfLuminance | pfAlpha)) {
        const std::uint32_t bits = word(data, 88);
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return std::nullopt;
        layout.bytes = bits / 8;
        layout.luminance = (pfFlags & pfLuminance) != 0;
        // Each mask is read only when the flags say it is valid. The red mask also carries the
        // luminance mask.
        layout.r = (pfFlags & (pfRgb | pfLuminance)) ? word(data, 92) : 0;
        layout.g = (pfFlags & pfRgb) ? word(data, 96) : 0;
        layout.b = (pfFlags & pfRgb) ? word(data, 100) : 0;
        layout.a = (pfFlags & (pfAlphaPixels | pfAlpha)) ? word(data, 104) : 0;
        file.format = maskedFormat(layout);
    } else {
        return std::nullopt;
    }

    // The faces are stored one after another, each with its whole mip chain.
    std::size_t offset = headerEnd;
    const std::uint32_t faces = file.cube ? 6 : 1;
    for (std::uint32_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < file.levels; ++level) {
            // Each level halves its parent, but no side goes below 1. For example, level 7 of
            // 256x64 is 2x1.
            const std::uint32_t w = std::max<std::uint32_t>(1, file.width >> level);
            const std::uint32_t h = std::max<std::uint32_t>(1, file.height >> level);
            const std::size_t bytes = levelBytes(compressed, layout, w, h);
            // This compares against the bytes remaining, rather than computing offset + bytes, so
            // the sum cannot overflow. `offset` never passes `size`, because it grows only by
            // sizes that passed this check.
            if (bytes > size - offset)
                return std::nullopt;
            if (compressed != PixelFormat::Unknown)
                file.surfaces.push_back(readPixels(data + offset, rowPitchOf(compressed, w), compressed, w, h));
            else
                file.surfaces.push_back(readMasked(data + offset, layout, w, h));
            offset += bytes;
        }
    }
    return file;
}

} // namespace lf::d3dx
