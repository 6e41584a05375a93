#pragma once
// Small BMP files made in code for the resource table.
#include "platform/win32/win32_types.h"

#include <cstdint>
#include <vector>

// A 24-bit bottom-up BMP of the given 0xRRGGBB pixels, rows listed from the top.
inline std::vector<BYTE> makeBmp(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    const int rowBytes = (width * 3 + 3) & ~3;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * height);
    const std::uint32_t fileSize = 54 + imageSize;
    std::vector<BYTE> file(fileSize, 0);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<BYTE>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageSize);
    for (int y = 0; y < height; ++y) {
        BYTE* row = file.data() + 54 + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            row[x * 3] = static_cast<BYTE>(pixel);
            row[x * 3 + 1] = static_cast<BYTE>(pixel >> 8);
            row[x * 3 + 2] = static_cast<BYTE>(pixel >> 16);
        }
    }
    return file;
}

// 0x00BBGGRR, as GetPixel answers, of a 0xRRGGBB colour.
constexpr DWORD colorRef(std::uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
