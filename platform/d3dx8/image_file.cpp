/*
 * Turns image bytes held in memory into an ImageFile. sniff reads the leading bytes to pick a
 * kind. DDS goes to decodeDds, binary PPM/PGM must first pass pnmFits, and every other kind goes
 * through stb_image: its header sides are checked against maxImageSide, then its pixels are
 * repacked from RGBA bytes into 0xAARRGGBB words as one surface. imageFileProblem runs the same
 * decode and, only when that fails, repeats the cheap checks one by one to name the one that
 * refused the data.
 */
#include "platform/d3dx8/image_file.h"

#include <stb/stb_image.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <memory>

namespace lf::d3dx {
namespace {

// Data shorter than the signature never matches, so memcmp never reads past size.
bool startsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// The file kind as its first bytes tell it; TGA has no signature and is what remains.
ImageFileType sniff(const std::uint8_t* data, std::size_t size)
{
    if (startsWith(data, size, "BM", 2))
        return ImageFileType::Bmp;
    if (startsWith(data, size, "\xFF\xD8\xFF", 3))
        return ImageFileType::Jpg;
    if (startsWith(data, size, "\x89PNG", 4))
        return ImageFileType::Png;
    if (startsWith(data, size, "DDS ", 4))
        return ImageFileType::Dds;
    if (startsWith(data, size, "P5", 2) || startsWith(data, size, "P6", 2))
        return ImageFileType::Ppm;
    // Anything unmatched, unrelated bytes included, is labelled Tga here; stb_image then decides
    // whether it really is one.
    return ImageFileType::Tga;
}

// Reads one decimal field of a PPM/PGM header, after whitespace and "#" comments; -1 when
// there is none.
long pnmField(const std::uint8_t* data, std::size_t size, std::size_t& at)
{
    // A '#' skips to the end of its line; the outer loop then steps over the line break as
    // ordinary whitespace, so several comment lines in a row are all skipped.
    while (at < size && (std::isspace(data[at]) || data[at] == '#')) {
        if (data[at] == '#') {
            while (at < size && data[at] != '\n' && data[at] != '\r')
                ++at;
        } else {
            ++at;
        }
    }
    // -1 stays when the next byte is no digit, which lets the caller tell a missing field from a
    // written 0.
    long value = -1;
    // Reading stops once the value reaches 1 << 24, so a long run of digits cannot overflow long;
    // such a value is already far above maxval 255 and maxImageSide.
    while (at < size && std::isdigit(data[at]) && value < (1L << 24))
        value = (value < 0 ? 0 : value * 10) + (data[at++] - '0');
    return value;
}

// Whether a binary PPM/PGM is one stb_image can be trusted with: 8-bit samples (maxval up to
// 255; the decoder's 16-bit path runs off its buffer) and every sample present after the
// header. The image's sides are checked by the caller.
bool pnmFits(const std::uint8_t* data, std::size_t size)
{
    // Offset 2 steps over the two signature bytes that sniff matched.
    std::size_t at = 2;
    const long width = pnmField(data, size, at);
    const long height = pnmField(data, size, at);
    const long maxValue = pnmField(data, size, at);
    // at >= size means the header runs to the end of the data with no separator byte after maxval,
    // so no sample can follow.
    if (width <= 0 || height <= 0 || maxValue <= 0 || maxValue > 255 || at >= size)
        return false;
    // P6 stores three samples per pixel, P5 one.
    const std::size_t channels = data[1] == '6' ? 3 : 1;
    // at sits on the single whitespace byte that ends the header, so samples start at at + 1, and
    // at < size above keeps the subtraction from wrapping. For example "P6 2 2 255" plus a newline
    // needs 2 * 2 * 3 = 12 more bytes.
    return size - (at + 1) >= std::size_t(width) * std::size_t(height) * channels;
}

// Records how many channels the file itself held; the pixels are expanded to four channels by the
// decode regardless.
PixelFormat formatOfComponents(int components)
{
    switch (components) {
    case 1:
        return PixelFormat::L8;
    case 2:
        return PixelFormat::A8L8;
    case 3:
        return PixelFormat::X8R8G8B8;
    default:
        return PixelFormat::A8R8G8B8;
    }
}

std::optional<ImageFile> decodeWithStb(const std::uint8_t* data, std::size_t size, ImageFileType type)
{
    // stb_image takes an int length, so larger data is refused rather than cut short by the cast.
    if (size > std::size_t(INT_MAX))
        return std::nullopt;
    int width = 0, height = 0, components = 0;
    // The size check comes first so that a lying header cannot make us allocate gigabytes.
    if (!stbi_info_from_memory(data, int(size), &width, &height, &components))
        return std::nullopt;
    // The <= 0 tests come first in the || chain, so the unsigned casts only ever see positive
    // sides.
    if (width <= 0 || height <= 0 || std::uint32_t(width) > maxImageSide || std::uint32_t(height) > maxImageSide)
        return std::nullopt;
    // Asking for 4 channels makes stb_image expand grey, grey+alpha and RGB to RGBA, with alpha
    // 255 where the file has none; components still reports the file's own count. The unique_ptr
    // frees the buffer on every return.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> rgba(
        stbi_load_from_memory(data, int(size), &width, &height, &components, 4), &stbi_image_free);
    if (!rgba)
        return std::nullopt;

    ImageFile file;
    file.type = type;
    file.format = formatOfComponents(components);
    file.width = std::uint32_t(width);
    file.height = std::uint32_t(height);
    Image image(file.width, file.height);
    const stbi_uc* p = rgba.get();
    for (std::uint32_t& texel : image.argb) {
        // stb_image gives R, G, B, A bytes in that order; bytes 10 20 30 255 become 0xFF0A141E.
        texel = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        p += 4;
    }
    // One surface only: levels stays 1 and cube false, so surface(0, 0) finds it.
    file.surfaces.push_back(std::move(image));
    return file;
}

const char* typeName(ImageFileType type)
{
    switch (type) {
    case ImageFileType::Bmp:
    case ImageFileType::Dib:
        return "BMP";
    case ImageFileType::Jpg:
        return "JPEG";
    case ImageFileType::Tga:
        return "TGA";
    case ImageFileType::Png:
        return "PNG";
    case ImageFileType::Dds:
        return "DDS";
    case ImageFileType::Ppm:
        return "PPM/PGM";
    }
    // Reached only for a value outside the listed enumerators.
    return "picture";
}

} // namespace

std::string imageFileProblem(const void* data, std::size_t size)
{
    // The full decode runs first, so no problem is ever reported for data that loads.
    if (decodeImageFile(data, size))
        return {};
    if (data == nullptr || size == 0)
        return "empty file";
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const ImageFileType type = sniff(bytes, size);
    const std::string name = typeName(type);
    // DDS failures are not broken down further.
    if (type == ImageFileType::Dds)
        return "truncated, damaged or unsupported DDS data";
    if (type == ImageFileType::Ppm && !pnmFits(bytes, size))
        return "truncated PPM/PGM data, or samples wider than 8 bits";
    int width = 0, height = 0, components = 0;
    // Repeats decodeWithStb's header read to find which step refused the data.
    if (size > std::size_t(INT_MAX) || !stbi_info_from_memory(bytes, int(size), &width, &height, &components)) {
        // TGA has no signature: bytes that are no TGA header either are of no known kind.
        return type == ImageFileType::Tga ? "unknown format: not a BMP, JPEG, PNG, TGA, PPM/PGM or DDS picture"
                                          : "truncated or damaged " + name + " header";
    }
    const std::string sides = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0 || std::uint32_t(width) > maxImageSide || std::uint32_t(height) > maxImageSide)
        return name + " picture of " + sides + " pixels: sides must be 1 to " + std::to_string(maxImageSide);
    // The header was readable and its sides in range, so the failure came from stb_image's pixel
    // decode.
    return "truncated or damaged " + name + " data (its header gives " + sides + ")";
}

std::optional<ImageFile> decodeImageFile(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const ImageFileType type = sniff(bytes, size);
    if (type == ImageFileType::Dds)
        return decodeDds(bytes, size);
    // Rejected PPM/PGM data never reaches stb_image.
    if (type == ImageFileType::Ppm && !pnmFits(bytes, size))
        return std::nullopt;
    return decodeWithStb(bytes, size, type);
}

} // namespace lf::d3dx
