/*
 * Turns an Image into the bytes of a file so that tests can feed the decoders. toComponents
 * unpacks the ARGB texels into the byte order stb_image_write expects, and writeStbFile collects
 * the writer's output through appendBytes. writePnm and makeDds build their headers by hand;
 * putWord writes little-endian words at fixed offsets, and tests reuse it to corrupt chosen
 * fields. surfaceBytes encodes one surface with the pixel-format writer, so a DDS payload has the
 * layout the decoder reads back.
 */
#pragma once
// Image files built in memory for the D3DX tests: stb_image_write for PNG, BMP, TGA and JPEG,
// small hand-written PPM/PGM and DDS files.
#include "platform/d3dx8/image.h"
#include "platform/d3dx8/pixel_format.h"

#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lf::d3dx::test {

enum class StbFile { Png, Bmp, Tga, TgaRle, Jpg };

inline void appendBytes(void* context, void* data, int size)
{
    // stb calls this once for each chunk it writes; the context is the output vector passed to the
    // writer, so the chunks are appended in order.
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The image as R, G, B[, A] bytes per texel.
inline std::vector<std::uint8_t> toComponents(const Image& image, int components)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t t : image.argb) {
        out.push_back(std::uint8_t(t >> 16));
        out.push_back(std::uint8_t(t >> 8));
        out.push_back(std::uint8_t(t));
        // Alpha comes last, after red, green and blue, which is the four-component layout stb
        // expects.
        if (components == 4)
            out.push_back(std::uint8_t(t >> 24));
    }
    return out;
}

inline std::vector<std::uint8_t> writeStbFile(StbFile kind, const Image& image, int components)
{
    const auto pixels = toComponents(image, components);
    const int w = int(image.width), h = int(image.height);
    std::vector<std::uint8_t> out;
    switch (kind) {
    case StbFile::Png:
        // The row stride w * components means rows are packed with no padding, matching what
        // toComponents produces.
        stbi_write_png_to_func(appendBytes, &out, w, h, components, pixels.data(), w * components);
        break;
    case StbFile::Bmp:
        stbi_write_bmp_to_func(appendBytes, &out, w, h, components, pixels.data());
        break;
    case StbFile::Tga:
    case StbFile::TgaRle:
        // stbi_write_tga_with_rle is a global of the stb writer, so it is set before every TGA
        // write; otherwise the setting from the previous write would still apply.
        stbi_write_tga_with_rle = kind == StbFile::TgaRle ? 1 : 0;
        stbi_write_tga_to_func(appendBytes, &out, w, h, components, pixels.data());
        break;
    case StbFile::Jpg:
        // 100 is the highest JPEG quality stb offers, which keeps the loss within the decode
        // test's tolerance.
        stbi_write_jpg_to_func(appendBytes, &out, w, h, components, pixels.data(), 100);
        break;
    }
    return out;
}

// Binary PPM (P6) or, with grey, PGM (P5) of the red channel.
inline std::vector<std::uint8_t> writePnm(const Image& image, bool grey)
{
    // A maximum sample value of 255 marks one byte per sample.
    const std::string header = std::string(grey ? "P5\n" : "P6\n") + std::to_string(image.width) + " " +
                               std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    for (std::uint32_t t : image.argb) {
        // Red is the only sample a PGM texel gets; a PPM texel adds green and blue after it.
        out.push_back(std::uint8_t(t >> 16));
        if (!grey) {
            out.push_back(std::uint8_t(t >> 8));
            out.push_back(std::uint8_t(t));
        }
    }
    return out;
}

struct DdsPixelFormat {
    std::uint32_t flags; // 0x4 four-cc, 0x40 RGB, 0x20000 luminance, 0x1 alpha pixels, 0x2 alpha only
    std::uint32_t fourCc;
    std::uint32_t bits;
    std::uint32_t r, g, b, a;
};

// ddsArgb combines the RGB and alpha-pixels flags with 32-bit masks; ddsRgb565 uses 16-bit masks
// and no alpha; ddsLuminance keeps its 8 bits under the red mask.
inline constexpr DdsPixelFormat ddsArgb{0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
inline constexpr DdsPixelFormat ddsRgb565{0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
inline constexpr DdsPixelFormat ddsLuminance{0x20000, 0, 8, 0xFF, 0, 0, 0};

inline DdsPixelFormat ddsFourCc(PixelFormat format)
{
    // The PixelFormat value itself is written as the four-cc, so the decoder must report that same
    // format for the test to pass.
    return {0x4, std::uint32_t(format), 0, 0, 0, 0, 0};
}

inline void putWord(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t v)
{
    // Little-endian: the low byte goes first. offset + 3 must lie inside the vector.
    for (int i = 0; i < 4; ++i)
        out[offset + i] = std::uint8_t(v >> (8 * i));
}

// "DDS " and its header, followed by `payload` as the texel data.
inline std::vector<std::uint8_t> makeDds(std::uint32_t width, std::uint32_t height, std::uint32_t levels, bool cube,
                                         const DdsPixelFormat& pf, const std::vector<std::uint8_t>& payload)
{
    // 128 bytes: the 4-byte magic word followed by the 124-byte header, whose size is written at
    // offset 4.
    std::vector<std::uint8_t> out(128, 0);
    putWord(out, 0, fourCc('D', 'D', 'S', ' '));
    putWord(out, 4, 124);
    // When more than one level is written, 0x20000 is added, the DDS flag that says the mip count
    // at offset 28 is valid.
    putWord(out, 8, 0x1007 | (levels > 1 ? 0x20000 : 0));
    putWord(out, 12, height);
    putWord(out, 16, width);
    putWord(out, 28, levels);
    // The pixel-format block starts at offset 76 and declares its own size of 32 bytes; its fields
    // follow at 80 to 104.
    putWord(out, 76, 32);
    putWord(out, 80, pf.flags);
    putWord(out, 84, pf.fourCc);
    putWord(out, 88, pf.bits);
    putWord(out, 92, pf.r);
    putWord(out, 96, pf.g);
    putWord(out, 100, pf.b);
    putWord(out, 104, pf.a);
    // The caps word always holds 0x1000; a mip chain adds 0x400008, and a cube adds 0x8.
    putWord(out, 108, 0x1000 | (levels > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
    // For a cube, 0xFE00 sets the cube-map bit and all six face bits in the second caps word.
    putWord(out, 112, cube ? 0xFE00 : 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Texel data of one surface in `format`, as the DDS payload stores it.
inline std::vector<std::uint8_t> surfaceBytes(const Image& image, PixelFormat format)
{
    // For DXT formats the pitch and row count are counted in 4x4 blocks, not texels, so the buffer
    // matches the compressed size.
    const std::size_t pitch = rowPitchOf(format, image.width);
    std::vector<std::uint8_t> out(pitch * rowCountOf(format, image.height));
    writePixels(image, format, out.data(), pitch);
    return out;
}

} // namespace lf::d3dx::test
