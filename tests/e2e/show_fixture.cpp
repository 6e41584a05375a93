// lf_e2e_fixture: makes the small files the end-to-end shows are packed from, and reads back
// what a captured run wrote, for the test scripts beside it.
//
//   picture FILE RRGGBB   a 16 x 16 picture of one colour, in the format of FILE's extension:
//                         .png .jpg .bmp .tga, or .dds (DXT1, the colour taken to 5-6-5)
//   music FILE FRAMES     44 100 Hz 16-bit stereo WAV of FRAMES sound frames; the left sample
//                         of frame i is i % 30000 + 1 and the right its negation (never silent)
//   centre PNG...         the colour of each picture's centre pixel, as RRGGBB, a line each
//   region PNG L T R B    "<width> <height> <max> <mean>" of the picture and of its colour
//                         channels in pixels L..R-1 x T..B-1 (mean rounded down)
//   difference PNG PNG [TOP]
//                         "<largest channel difference> <pixels that differ by more than 24 in
//                         some channel>" of two pictures of one size, from row TOP (0) down
//   sound WAV             "<sound frames> <first frame that is not silent, or -1> <left sample
//                         of the last frame>"
#include "sound_fixtures.h"

#include <sndfile.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 16;

int fail(const std::string& message)
{
    std::fprintf(stderr, "lf_e2e_fixture: %s\n", message.c_str());
    return 1;
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// "DDS " and the 124-byte header of a DXT1 texture without mip levels, then one block per
// 4 x 4 texels: both end colours the same 5-6-5 value, every index 0.
std::vector<std::uint8_t> dxt1Dds(std::uint32_t rgb)
{
    std::vector<std::uint8_t> out{'D', 'D', 'S', ' '};
    const std::uint32_t blocks = (kSide / 4) * (kSide / 4);
    const std::uint32_t header[31] = {
        124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000,  // size; caps, height, width, pixel format, linear size
        kSide, kSide, blocks * 8, 0, 0,           // height, width, linear size, depth, mip levels
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,          // reserved
        32, 0x4, 0x31545844, 0, 0, 0, 0, 0,       // pixel format: size, FOURCC, "DXT1", no masks
        0x1000, 0, 0, 0, 0,                       // caps: texture
    };
    for (const std::uint32_t word : header)
        putLittleEndian(out, word);
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const std::uint32_t colour565 = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        putLittleEndian(out, colour565 | colour565 << 16);
        putLittleEndian(out, 0);
    }
    return out;
}

int writePicture(const std::filesystem::path& file, std::uint32_t rgb)
{
    const std::string extension = file.extension().string();
    if (extension == ".dds") {
        const std::vector<std::uint8_t> bytes = dxt1Dds(rgb);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return out ? 0 : fail(file.string() + ": cannot write");
    }
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < kSide * kSide; ++i)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                 static_cast<std::uint8_t>(rgb), 0xFF});
    const char* name = file.c_str();
    int written = 0;
    if (extension == ".png")
        written = stbi_write_png(name, kSide, kSide, 4, rgba.data(), kSide * 4);
    else if (extension == ".jpg")
        written = stbi_write_jpg(name, kSide, kSide, 4, rgba.data(), 95);
    else if (extension == ".bmp")
        written = stbi_write_bmp(name, kSide, kSide, 4, rgba.data());
    else if (extension == ".tga")
        written = stbi_write_tga(name, kSide, kSide, 4, rgba.data());
    else
        return fail(file.string() + ": no picture format for the extension '" + extension + "'");
    return written ? 0 : fail(file.string() + ": cannot write");
}

int writeMusic(const std::filesystem::path& file, std::int64_t frames)
{
    const auto bytes = fixtures::makeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, frames, [](std::int64_t frame, int channel) {
        const auto left = static_cast<std::int16_t>(frame % 30000 + 1);
        return static_cast<std::int16_t>(channel == 0 ? left : -left);
    });
    if (bytes.empty())
        return fail(file.string() + ": cannot make the sound");
    fixtures::writeFile(file, bytes);
    return 0;
}

using Picture = std::unique_ptr<stbi_uc, decltype(&stbi_image_free)>;

Picture loadRgb(const std::filesystem::path& file, int& width, int& height)
{
    int components = 0;
    return Picture(stbi_load(file.c_str(), &width, &height, &components, 3), &stbi_image_free);
}

int printCentre(const std::filesystem::path& file)
{
    int width = 0, height = 0;
    const Picture pixels = loadRgb(file, width, height);
    if (!pixels)
        return fail(file.string() + ": not a picture");
    const stbi_uc* p = pixels.get() + (static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) + static_cast<std::size_t>(width / 2)) * 3;
    std::printf("%02X%02X%02X\n", p[0], p[1], p[2]);
    return 0;
}

int printRegion(const std::filesystem::path& file, long left, long top, long right, long bottom)
{
    int width = 0, height = 0;
    const Picture pixels = loadRgb(file, width, height);
    if (!pixels)
        return fail(file.string() + ": not a picture");
    if (left < 0 || top < 0 || right > width || bottom > height || left >= right || top >= bottom)
        return fail(file.string() + ": the region is empty or leaves the " + std::to_string(width) + " x " +
                    std::to_string(height) + " picture");
    unsigned max = 0;
    unsigned long long sum = 0;
    for (long y = top; y < bottom; ++y) {
        const stbi_uc* row = pixels.get() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(left)) * 3;
        for (long i = 0; i < (right - left) * 3; ++i) {
            max = std::max<unsigned>(max, row[i]);
            sum += row[i];
        }
    }
    const auto count = static_cast<unsigned long long>((right - left) * (bottom - top) * 3);
    std::printf("%d %d %u %llu\n", width, height, max, sum / count);
    return 0;
}

int printDifference(const std::filesystem::path& first, const std::filesystem::path& second, long top)
{
    int width = 0, height = 0, otherWidth = 0, otherHeight = 0;
    const Picture a = loadRgb(first, width, height);
    const Picture b = loadRgb(second, otherWidth, otherHeight);
    if (!a || !b)
        return fail((a ? second : first).string() + ": not a picture");
    if (width != otherWidth || height != otherHeight)
        return fail(first.string() + " and " + second.string() + " differ in size");
    int largest = 0;
    long apart = 0;
    const std::size_t begin = static_cast<std::size_t>(std::clamp(top, 0L, long{height})) * static_cast<std::size_t>(width);
    for (std::size_t pixel = begin; pixel < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++pixel) {
        int pixelLargest = 0;
        for (std::size_t c = 0; c < 3; ++c)
            pixelLargest = std::max(pixelLargest, std::abs(int(a.get()[pixel * 3 + c]) - int(b.get()[pixel * 3 + c])));
        largest = std::max(largest, pixelLargest);
        apart += pixelLargest > 24 ? 1 : 0;
    }
    std::printf("%d %ld\n", largest, apart);
    return 0;
}

// The peak signal-to-noise ratio of two pictures of one size over their colour channels, in
// decibels with one decimal ("inf" when they are equal).
int printPsnr(const std::filesystem::path& first, const std::filesystem::path& second)
{
    int width = 0, height = 0, otherWidth = 0, otherHeight = 0;
    const Picture a = loadRgb(first, width, height);
    const Picture b = loadRgb(second, otherWidth, otherHeight);
    if (!a || !b)
        return fail((a ? second : first).string() + ": not a picture");
    if (width != otherWidth || height != otherHeight)
        return fail(first.string() + " and " + second.string() + " differ in size");
    const std::size_t values = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    double squares = 0.0;
    for (std::size_t i = 0; i < values; ++i) {
        const double d = double(a.get()[i]) - double(b.get()[i]);
        squares += d * d;
    }
    if (squares == 0.0) {
        std::printf("inf\n");
        return 0;
    }
    std::printf("%.1f\n", 10.0 * std::log10(255.0 * 255.0 * double(values) / squares));
    return 0;
}

int printSound(const std::filesystem::path& file)
{
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound)
        return fail(file.string() + ": " + sf_strerror(nullptr));
    std::int64_t firstSounding = -1;
    std::vector<short> samples(static_cast<std::size_t>(info.channels) * 4096);
    std::int64_t frame = 0;
    for (sf_count_t got; firstSounding < 0 && (got = sf_readf_short(sound, samples.data(), 4096)) > 0; frame += got) {
        for (sf_count_t i = 0; i < got * info.channels; ++i) {
            if (samples[static_cast<std::size_t>(i)] != 0) {
                firstSounding = frame + i / info.channels;
                break;
            }
        }
    }
    short last[2] = {0, 0};
    if (info.frames > 0 && info.channels <= 2 && sf_seek(sound, info.frames - 1, SEEK_SET) >= 0)
        sf_readf_short(sound, last, 1);
    sf_close(sound);
    std::printf("%lld %lld %d\n", static_cast<long long>(info.frames), static_cast<long long>(firstSounding), last[0]);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "picture" && argc == 4)
        return writePicture(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 16)));
    if (command == "music" && argc == 4)
        return writeMusic(argv[2], std::atoll(argv[3]));
    if (command == "centre" && argc >= 3) {
        for (int i = 2; i < argc; ++i) {
            if (printCentre(argv[i]) != 0)
                return 1;
        }
        return 0;
    }
    if (command == "region" && argc == 7)
        return printRegion(argv[2], std::atol(argv[3]), std::atol(argv[4]), std::atol(argv[5]), std::atol(argv[6]));
    if (command == "difference" && (argc == 4 || argc == 5))
        return printDifference(argv[2], argv[3], argc == 5 ? std::atol(argv[4]) : 0);
    if (command == "psnr" && argc == 4)
        return printPsnr(argv[2], argv[3]);
    if (command == "sound" && argc == 3)
        return printSound(argv[2]);
    return fail("usage: lf_e2e_fixture picture FILE RRGGBB | music FILE FRAMES | centre PNG... | region PNG L T R B | difference PNG PNG [TOP] | psnr PNG PNG | sound WAV");
}
