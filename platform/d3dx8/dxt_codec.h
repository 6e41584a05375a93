#pragma once
// DXT1, DXT3 and DXT5 block compression (DXT2 and DXT4 are read as DXT3 and DXT5: their colours
// are premultiplied, which a reader cannot undo). Blocks are 4x4 texels, 8 bytes for DXT1 and 16
// for the others, stored left to right and top to bottom; partial blocks at the right and
// bottom edges are padded.
#include "platform/d3dx8/image.h"
#include "platform/d3dx8/pixel_format.h"

#include <cstddef>
#include <cstdint>

namespace lf::d3dx {

std::size_t dxtBlockBytes(PixelFormat format);

// Encodes the image; a DXT1 block with texels of alpha below 128 uses the three-colour mode
// whose fourth index is transparent black.
void encodeDxt(const Image& image, PixelFormat format, std::uint8_t* dst, std::size_t blockRowPitch);

Image decodeDxt(const std::uint8_t* src, std::size_t blockRowPitch, PixelFormat format,
                std::uint32_t width, std::uint32_t height);

} // namespace lf::d3dx
