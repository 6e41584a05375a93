/*
 * Converts between 32-bit ARGB `Image`s and DXT1-5 blocks of 4x4 texels. `encodeDxt` gathers each
 * block, repeating edge texels, and `encodeBlock` picks a path for it. DXT1 blocks with any texel
 * whose alpha is below 128 go through the local three-colour encoder, and other DXT1 blocks go to
 * stb_dxt without alpha. DXT2 and DXT3 write 4-bit explicit alpha followed by an stb_dxt colour
 * block, and DXT4 and DXT5 go to stb_dxt with alpha. `decodeDxt` rebuilds each block's colours and
 * then its alpha, and keeps only the texels inside the image.
 */
#include "platform/d3dx8/dxt_codec.h"

#include <stb/stb_dxt.h>

#include <algorithm>
#include <array>

namespace lf::d3dx {
namespace {

using Block = std::array<std::uint32_t, 16>; // 0xAARRGGBB texels, row-major

std::uint32_t to565(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Rounds each channel to the nearest step: 255 becomes 31, and 128 gives (3968 + 127) / 255 =
    // 16.
    return ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255);
}

std::array<std::uint32_t, 3> from565(std::uint32_t c)
{
    const std::uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    // Replicates the top bits into the low ones, so the maximum field (31 or 63) maps to 255, and
    // a 5-bit 16 maps to 132.
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

std::uint32_t read16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t read32(const std::uint8_t* p)
{
    return read16(p) | read16(p + 2) << 16;
}

void write16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

// Colour part of a block. DXT3 and DXT5 always use four colours; DXT1 uses three colours and
// transparent black when the first endpoint is not greater than the second.
void decodeColours(const std::uint8_t* p, bool alwaysFour, Block& out)
{
    const std::uint32_t c0 = read16(p), c1 = read16(p + 2);
    const auto e0 = from565(c0), e1 = from565(c1);
    std::array<std::uint32_t, 4> palette{};
    // The raw 16-bit endpoints are compared as unsigned values, so equal endpoints select the
    // three-colour mode in DXT1.
    const bool four = alwaysFour || c0 > c1;
    for (int i = 0; i < 4; ++i) {
        if (!four && i == 3)
            break; // palette[3] stays transparent black
        std::array<std::uint32_t, 3> c{};
        for (int k = 0; k < 3; ++k) {
            if (i < 2)
                c[k] = i == 0 ? e0[k] : e1[k];
            else if (four)
                c[k] = i == 2 ? (2 * e0[k] + e1[k]) / 3 : (e0[k] + 2 * e1[k]) / 3;
            else
                c[k] = (e0[k] + e1[k]) / 2;
        }
        palette[i] = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
    }
    // Two index bits per texel, with texel 0 in the lowest bits.
    const std::uint32_t indices = read32(p + 4);
    for (int t = 0; t < 16; ++t)
        out[t] = palette[indices >> (2 * t) & 3];
}

void decodeExplicitAlpha(const std::uint8_t* p, Block& out)
{
    for (int t = 0; t < 16; ++t) {
        // Each byte holds two texels, the even one in the low nibble. Multiplying by 17 maps 15 to
        // 255.
        const std::uint32_t a = (p[t / 2] >> (4 * (t % 2))) & 15;
        out[t] = (out[t] & 0xFFFFFFu) | (a * 17) << 24;
    }
}

void decodeInterpolatedAlpha(const std::uint8_t* p, Block& out)
{
    const std::uint32_t a0 = p[0], a1 = p[1];
    std::array<std::uint32_t, 8> palette{a0, a1};
    // A first endpoint greater than the second gives six interpolated steps. For example, 200 and
    // 60 give (6 * 200 + 60) / 7 = 180 first. Otherwise there are four steps, followed by fixed 0
    // and 255.
    if (a0 > a1) {
        for (std::uint32_t i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (std::uint32_t i = 1; i < 5; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // The 48 index bits hold three bits per texel, with texel 0 lowest.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= std::uint64_t(p[2 + i]) << (8 * i);
    for (int t = 0; t < 16; ++t)
        out[t] = (out[t] & 0xFFFFFFu) | palette[bits >> (3 * t) & 7] << 24;
}

std::uint32_t distance2(std::uint32_t argb, const std::array<std::uint32_t, 3>& c)
{
    const int dr = int(argb >> 16 & 0xFF) - int(c[0]);
    const int dg = int(argb >> 8 & 0xFF) - int(c[1]);
    const int db = int(argb & 0xFF) - int(c[2]);
    return std::uint32_t(dr * dr + dg * dg + db * db);
}

// DXT1 three-colour mode: the endpoints span the opaque texels' colour box (the smaller one
// first, which selects the mode), the others take index 3, transparent black.
void encodeDxt1WithTransparency(const Block& block, std::uint8_t* dst)
{
    // The colour box spans only texels with alpha 128 or more, the same ones the index loop treats
    // as opaque.
    std::array<std::uint32_t, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (std::uint32_t t : block) {
        if ((t >> 24) < 128)
            continue;
        const std::uint32_t c[3] = {t >> 16 & 0xFF, t >> 8 & 0xFF, t & 0xFF};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    // With no opaque texel, `lo` stays above `hi`, and both endpoints become black.
    if (lo[0] > hi[0])
        lo = hi = {0, 0, 0};
    // `to565` never decreases as a channel grows, so `c0` from `lo` is at most `c1` from `hi`.
    // That keeps c0 <= c1, which the decoder reads as three-colour mode.
    const std::uint32_t c0 = to565(lo[0], lo[1], lo[2]);
    const std::uint32_t c1 = to565(hi[0], hi[1], hi[2]);
    const auto e0 = from565(c0), e1 = from565(c1);
    const std::array<std::array<std::uint32_t, 3>, 3> palette{
        e0, e1, std::array<std::uint32_t, 3>{(e0[0] + e1[0]) / 2, (e0[1] + e1[1]) / 2, (e0[2] + e1[2]) / 2}};
    std::uint32_t indices = 0;
    for (int t = 0; t < 16; ++t) {
        // Transparent texels take index 3. Opaque texels take the nearest of the three colours,
        // and a tie keeps the lower index.
        std::uint32_t best = 3;
        if ((block[t] >> 24) >= 128) {
            best = 0;
            for (std::uint32_t i = 1; i < 3; ++i)
                if (distance2(block[t], palette[i]) < distance2(block[t], palette[best]))
                    best = i;
        }
        indices |= best << (2 * t);
    }
    write16(dst, c0);
    write16(dst + 2, c1);
    write16(dst + 4, indices & 0xFFFF);
    write16(dst + 6, indices >> 16);
}

// stb_dxt takes R, G, B, A bytes per texel.
std::array<std::uint8_t, 64> toRgbaBytes(const Block& block, bool premultiply)
{
    std::array<std::uint8_t, 64> rgba{};
    for (int t = 0; t < 16; ++t) {
        const std::uint32_t a = block[t] >> 24;
        std::uint32_t c[3] = {block[t] >> 16 & 0xFF, block[t] >> 8 & 0xFF, block[t] & 0xFF};
        for (int k = 0; k < 3; ++k) {
            // Premultiplying rounds: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
            rgba[4 * t + k] = std::uint8_t(premultiply ? (c[k] * a + 127) / 255 : c[k]);
        }
        rgba[4 * t + 3] = std::uint8_t(a);
    }
    return rgba;
}

void encodeBlock(const Block& block, PixelFormat format, std::uint8_t* dst)
{
    const bool premultiply = format == PixelFormat::Dxt2 || format == PixelFormat::Dxt4;
    const auto rgba = toRgbaBytes(block, premultiply);
    switch (format) {
    case PixelFormat::Dxt1:
        // The same 128 threshold as `encodeDxt1WithTransparency` decides which path is taken. The
        // stb call, with its alpha flag at 0, writes an 8-byte colour block.
        if (std::any_of(block.begin(), block.end(), [](std::uint32_t t) { return (t >> 24) < 128; }))
            encodeDxt1WithTransparency(block, dst);
        else
            stb_compress_dxt_block(dst, rgba.data(), 0, STB_DXT_HIGHQUAL);
        break;
    case PixelFormat::Dxt2:
    case PixelFormat::Dxt3:
        // Each alpha is rounded to 4 bits, and two texels share a byte with the even texel in the
        // low nibble, as `decodeExplicitAlpha` expects. The colour block follows at byte 8.
        for (int t = 0; t < 16; t += 2) {
            const std::uint32_t a0 = ((block[t] >> 24) * 15 + 127) / 255;
            const std::uint32_t a1 = ((block[t + 1] >> 24) * 15 + 127) / 255;
            dst[t / 2] = std::uint8_t(a0 | a1 << 4);
        }
        stb_compress_dxt_block(dst + 8, rgba.data(), 0, STB_DXT_HIGHQUAL);
        break;
    default:
        // Reached only for DXT4 and DXT5 through `encodeDxt`, because it returns early for any
        // other format. With alpha 1, stb_dxt writes the 8-byte alpha block and then the colour
        // block.
        stb_compress_dxt_block(dst, rgba.data(), 1, STB_DXT_HIGHQUAL);
        break;
    }
}

} // namespace

// 0 marks a format that is not DXT, and both `encodeDxt` and `decodeDxt` stop on it.
std::size_t dxtBlockBytes(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Dxt1:
        return 8;
    case PixelFormat::Dxt2:
    case PixelFormat::Dxt3:
    case PixelFormat::Dxt4:
    case PixelFormat::Dxt5:
        return 16;
    default:
        return 0;
    }
}

void encodeDxt(const Image& image, PixelFormat format, std::uint8_t* dst, std::size_t blockRowPitch)
{
    const std::size_t blockBytes = dxtBlockBytes(format);
    if (blockBytes == 0 || image.width == 0 || image.height == 0)
        return;
    // Block counts round up; for example, a width of 10 needs 3 blocks.
    for (std::uint32_t by = 0; by < (image.height + 3) / 4; ++by) {
        for (std::uint32_t bx = 0; bx < (image.width + 3) / 4; ++bx) {
            // Edge blocks repeat the last row and column of the image.
            Block block{};
            for (std::uint32_t t = 0; t < 16; ++t) {
                // For example, with width 10, block 2's last column asks for x = 11 and gets 9.
                const std::uint32_t x = std::min(bx * 4 + t % 4, image.width - 1);
                const std::uint32_t y = std::min(by * 4 + t / 4, image.height - 1);
                block[t] = image.at(x, y);
            }
            // Block rows lie `blockRowPitch` bytes apart; the caller's buffer must hold them all.
            encodeBlock(block, format, dst + by * blockRowPitch + bx * blockBytes);
        }
    }
}

Image decodeDxt(const std::uint8_t* src, std::size_t blockRowPitch, PixelFormat format,
                std::uint32_t width, std::uint32_t height)
{
    const std::size_t blockBytes = dxtBlockBytes(format);
    if (blockBytes == 0)
        return {};
    Image image(width, height);
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            const std::uint8_t* p = src + by * blockRowPitch + bx * blockBytes;
            Block block{};
            if (format == PixelFormat::Dxt1) {
                decodeColours(p, false, block);
            } else {
                // Colours are decoded first, with alpha 0xFF, and the alpha decoders then
                // overwrite only the top byte. Reversing the order would lose the alpha.
                decodeColours(p + 8, true, block);
                if (format == PixelFormat::Dxt2 || format == PixelFormat::Dxt3)
                    decodeExplicitAlpha(p, block);
                else
                    decodeInterpolatedAlpha(p, block);
            }
            for (std::uint32_t t = 0; t < 16; ++t) {
                const std::uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
                // Texels of edge blocks that fall past the image are dropped.
                if (x < width && y < height)
                    image.at(x, y) = block[t];
            }
        }
    }
    return image;
}

} // namespace lf::d3dx
