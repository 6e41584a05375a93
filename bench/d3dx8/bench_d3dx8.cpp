// Costs of the D3DX work done while a show loads and plays: decoding the 1024x1024 loading
// picture, building its mip chain, DXT1 encoding, the whole texture load on a test device,
// and drawing a line of text.
#include "platform/d3dx8/dxt_codec.h"
#include "platform/d3dx8/font.h"
#include "platform/d3dx8/image_file.h"
#include "platform/d3dx8/image_filter.h"
#include "platform/d3dx8/texture.h"
#include "tests/support/trace_device.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using lf::d3dx::Image;

// A smooth colour picture, roughly what a photographic loading screen compresses like.
Image photoLike(std::uint32_t size)
{
    // The picture is opaque throughout: red follows a sine across x, green a cosine down y, and
    // blue the low byte of x XOR y, which adds fine detail to the smooth gradients.
    Image image(size, size);
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) {
            // sin and cos stay within -1 and 1, so each channel lands in 0 to 254 and fits its
            // byte; at x = 0, for instance, r = 127.
            const auto r = std::uint32_t(127 + 127 * std::sin(x * 0.02));
            const auto g = std::uint32_t(127 + 127 * std::cos(y * 0.015));
            image.at(x, y) = 0xFF000000u | r << 16 | g << 8 | ((x ^ y) & 0xFF);
        }
    return image;
}

std::vector<std::uint8_t> jpegOf(const Image& image)
{
    // The JPEG writer is given three components per pixel, so the ARGB words are unpacked into
    // tightly packed R, G, B bytes and alpha is dropped.
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t t : image.argb)
        rgb.insert(rgb.end(), {std::uint8_t(t >> 16), std::uint8_t(t >> 8), std::uint8_t(t)});
    std::vector<std::uint8_t> out;
    // The writer hands the encoded bytes to the captureless lambda in chunks, and the lambda
    // appends each chunk to the vector passed as context; 90 is the JPEG quality.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::uint8_t*>(data);
            static_cast<std::vector<std::uint8_t>*>(context)->insert(
                static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
        },
        &out, int(image.width), int(image.height), 3, rgb.data(), 90);
    return out;
}

void DecodeJpeg1024(benchmark::State& state)
{
    const auto jpeg = jpegOf(photoLike(1024));
    for (auto _ : state)
        benchmark::DoNotOptimize(lf::d3dx::decodeImageFile(jpeg.data(), jpeg.size()));
}
BENCHMARK(DecodeJpeg1024)->Unit(benchmark::kMillisecond);

void MipChain1024(benchmark::State& state)
{
    const Image top = photoLike(1024);
    for (auto _ : state) {
        // Each iteration starts from a fresh copy of the top level, so every iteration does the
        // same work; downsampling repeats until both sides reach 1.
        Image level = top;
        while (level.width > 1 || level.height > 1)
            level = lf::d3dx::boxDownsample(level);
        benchmark::DoNotOptimize(level);
    }
}
BENCHMARK(MipChain1024)->Unit(benchmark::kMillisecond);

void EncodeDxt1_512(benchmark::State& state)
{
    const Image image = photoLike(512);
    // A 512-pixel side holds 128 blocks of 4 x 4, and DXT1 stores each block in 8 bytes, so the
    // buffer is 128 x 128 x 8 = 131072 bytes, with a pitch of 1024 bytes per block row.
    std::vector<std::uint8_t> blocks(128 * 128 * 8);
    for (auto _ : state)
        lf::d3dx::encodeDxt(image, lf::d3dx::PixelFormat::Dxt1, blocks.data(), 128 * 8);
}
BENCHMARK(EncodeDxt1_512)->Unit(benchmark::kMillisecond);

void CreateTextureFromJpeg1024(benchmark::State& state)
{
    const auto jpeg = jpegOf(photoLike(1024));
    auto* device = new lftest::TraceDevice();
    device->caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP;
    for (auto _ : state) {
        IDirect3DTexture8* texture = nullptr;
        D3DXCreateTextureFromFileInMemory(device, jpeg.data(), UINT(jpeg.size()), &texture);
        // Each loaded texture is released inside the loop and the device's recorded calls are
        // cleared, so neither builds up over the iterations.
        texture->Release();
        device->clearCalls();
    }
    device->Release();
}
BENCHMARK(CreateTextureFromJpeg1024)->Unit(benchmark::kMillisecond);

void DrawTextLine(benchmark::State& state)
{
    auto* device = new lftest::TraceDevice();
    LOGFONT logFont{};
    logFont.lfHeight = 40;
    logFont.lfWeight = 400;
    logFont.lfCharSet = EASTEUROPE_CHARSET;
    std::strcpy(logFont.lfFaceName, "Verdana");
    ID3DXFont* font = nullptr;
    D3DXCreateFontIndirect(device, &logFont, &font);
    const char* line = "Programming, music and graphics by the whole crew";
    for (auto _ : state) {
        RECT box{0, 0, 512, 512};
        font->DrawTextA(line, -1, &box, DT_SINGLELINE, 0xFFFFFFFF);
        device->clearCalls();
    }
    font->Release();
    device->Release();
}
BENCHMARK(DrawTextLine)->Unit(benchmark::kMicrosecond);

} // namespace
