#pragma once
// Texel layouts the texture helpers read and write, and the conversions between them and the
// 0xAARRGGBB words of an Image. The enumerator values are the Direct3D 8 format codes, so the
// D3DX entry points convert with a cast; this header itself needs no device header.
#include "platform/d3dx8/image.h"

#include <cstddef>
#include <cstdint>

namespace lf::d3dx {

constexpr std::uint32_t fourCc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

enum class PixelFormat : std::uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    A8 = 28,
    X4R4G4B4 = 30,
    L8 = 50,
    A8L8 = 51,
    V8U8 = 60,
    Dxt1 = fourCc('D', 'X', 'T', '1'),
    Dxt2 = fourCc('D', 'X', 'T', '2'),
    Dxt3 = fourCc('D', 'X', 'T', '3'),
    Dxt4 = fourCc('D', 'X', 'T', '4'),
    Dxt5 = fourCc('D', 'X', 'T', '5'),
};

// True for the formats this module converts to and from.
bool isConvertible(PixelFormat format);
bool isBlockCompressed(PixelFormat format);

// Bytes of one tightly packed row of texels (of 4x4 blocks for the DXT formats) and the
// number of such rows; 0 for formats this module does not know.
std::size_t rowPitchOf(PixelFormat format, std::uint32_t width);
std::uint32_t rowCountOf(PixelFormat format, std::uint32_t height);

// Writes the whole image in `format`, rows `pitch` bytes apart (block rows for DXT formats).
// Returns false, writing nothing, when the format is not convertible.
bool writePixels(const Image& image, PixelFormat format, std::uint8_t* dst, std::size_t pitch);

// Reads a width x height picture stored in `format`; an empty Image when not convertible.
Image readPixels(const std::uint8_t* src, std::size_t pitch, PixelFormat format, std::uint32_t width,
                 std::uint32_t height);

} // namespace lf::d3dx
