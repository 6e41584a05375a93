#pragma once
// Image files held in memory, decoded into pictures: BMP/DIB, JPEG, TGA, PNG and PPM/PGM
// through stb_image, DDS through our own reader. Bad, truncated or oversized data gives no
// result instead of a crash.
#include "platform/d3dx8/image.h"
#include "platform/d3dx8/pixel_format.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf::d3dx {

// The D3DXIMAGE_FILEFORMAT codes.
enum class ImageFileType : std::uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4, Ppm = 5, Dib = 6 };

// Sides longer than this are refused before anything is allocated.
constexpr std::uint32_t maxImageSide = 16384;

struct ImageFile {
    ImageFileType type = ImageFileType::Bmp;
    PixelFormat format = PixelFormat::Unknown; // how the file stores its texels
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t levels = 1; // mip levels held by the file
    bool cube = false;        // six faces, +X -X +Y -Y +Z -Z
    std::vector<Image> surfaces; // face-major: surfaces[face * levels + level]

    const Image& surface(std::uint32_t face, std::uint32_t level) const { return surfaces[face * levels + level]; }
};

std::optional<ImageFile> decodeImageFile(const void* data, std::size_t size);

// Why decodeImageFile gives no picture for these bytes, in words for the authoring tools
// ("unknown format: ...", "truncated or damaged PNG data ..."); empty when they decode.
std::string imageFileProblem(const void* data, std::size_t size);

// The DDS part, also usable on its own.
std::optional<ImageFile> decodeDds(const std::uint8_t* data, std::size_t size);

} // namespace lf::d3dx
