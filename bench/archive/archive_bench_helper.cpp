// Helper of archive_figures.sh: writes the mixed content folder the figures are measured on,
// takes the descrambled archive out of a packed show (to time UnRAR's own test on it), and
// times the player's archive load in this process, as the player does it at start-up.
//   archive_bench_helper corpus <dir> <megabytes>
//   archive_bench_helper descramble <show> <archive.rar>
//   archive_bench_helper load <show> <runs>     prints the best load time in seconds
#include "data/data_archive.h"
#include "data/scramble.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Writes the whole buffer to path, creating any missing parent folders first, so corpus can write
// into text/, meshes/ and images/ under a root that does not exist yet.
void save(const fs::path& path, const Bytes& bytes)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends the object representation of value, sizeof(T) bytes in the host's byte order; the mesh
// and picture writers build their floats and 16-bit fields with it.
template <typename T>
void append(Bytes& out, T value)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Description and script text: keys, numbers and names as the show's files hold them.
Bytes descriptionText(std::mt19937& random, std::size_t size)
{
    static const char* keys[] = {"Type", "name", "texture", "shadow_map_size", "birth_rate",
                                 "diffuse", "specular", "position", "rotation", "camera",
                                 "blend_mode", "duration", "channel", "target", "scale"};
    static const char* values[] = {"Material", "ParticleSys", "Controller1D", "TextureList",
                                   "ship_hull", "<backbuffer", "flare.png", "sky_cube"};
    std::string text;
    // Lines are added until the text holds at least size bytes, and the return cuts the last line
    // short, so the result is exactly size bytes. A line can read "diffuse = -423.7", since the
    // fraction is printed without zero padding.
    while (text.size() < size) {
        text += keys[random() % 15];
        text += " = ";
        if (random() % 2)
            text += std::to_string(static_cast<int>(random() % 2000) - 1000) + "." +
                    std::to_string(random() % 1000);
        else
            text += values[random() % 8];
        // random() % 5 is zero one time in five on average, and then the line is followed by a
        // blank line.
        text += random() % 5 ? "\n" : "\n\n";
    }
    return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

// A tessellated, slightly noisy torus: positions, normals, texture coordinates, then indices.
Bytes meshFile(std::mt19937& random, int rings, int sides)
{
    std::normal_distribution<float> noise(0.0f, 0.01f);
    Bytes out;
    // The ring radius falls between 2.0 and 3.98 while the tube radius is a fixed 0.5; only
    // positions get noise, so normals stay exact.
    const float major = 2.0f + static_cast<float>(random() % 100) / 50.0f;
    // Both loops run to rings and sides inclusive, so the seam vertices are repeated and the
    // texture coordinates reach 1. Each vertex is eight floats, 32 bytes.
    for (int r = 0; r <= rings; ++r) {
        for (int s = 0; s <= sides; ++s) {
            const float u = 6.2831853f * static_cast<float>(r) / static_cast<float>(rings);
            const float v = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides);
            const float nx = std::cos(u) * std::cos(v), ny = std::sin(u) * std::cos(v), nz = std::sin(v);
            append(out, (major + 0.5f * std::cos(v)) * std::cos(u) + noise(random));
            append(out, (major + 0.5f * std::cos(v)) * std::sin(u) + noise(random));
            append(out, 0.5f * nz + noise(random));
            append(out, nx);
            append(out, ny);
            append(out, nz);
            append(out, static_cast<float>(r) / static_cast<float>(rings));
            append(out, static_cast<float>(s) / static_cast<float>(sides));
        }
    }
    // Two triangles per grid cell, six 16-bit indices. At most 250 x 120 = 30 000 vertices, so
    // every index fits in uint16. With rings 100 and sides 60 this gives 6 161 vertices (197 152
    // bytes) and 72 000 bytes of indices.
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const auto a = static_cast<std::uint16_t>(r * (sides + 1) + s);
            const auto b = static_cast<std::uint16_t>(a + sides + 1);
            for (const std::uint16_t index : {a, b, static_cast<std::uint16_t>(a + 1),
                                              static_cast<std::uint16_t>(a + 1), b,
                                              static_cast<std::uint16_t>(b + 1)})
                append(out, index);
        }
    }
    return out;
}

// An uncompressed 24-bit picture (TGA): gradients, shapes and grain.
Bytes pictureFile(std::mt19937& random, int width, int height)
{
    // Twelve fixed header bytes, then width, height, 24 bits per pixel and a zero byte make an
    // 18-byte header before the pixels.
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    append(out, static_cast<std::uint16_t>(width));
    append(out, static_cast<std::uint16_t>(height));
    out.push_back(24);
    out.push_back(0);
    const int cx = static_cast<int>(random() % static_cast<unsigned>(width));
    const int cy = static_cast<int>(random() % static_cast<unsigned>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // d is the squared distance from a random centre divided by 64. The third byte draws a
            // bright disc where d < 400, within 160 pixels of the centre, fading from 255 to 56.
            const int d = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 64;
            const int grain = static_cast<int>(random() % 8);
            out.push_back(static_cast<std::uint8_t>((x + grain) & 0xFF));
            out.push_back(static_cast<std::uint8_t>((y / 2 + d) & 0xFF));
            out.push_back(static_cast<std::uint8_t>(d < 400 ? 255 - d / 2 : 40 + grain));
        }
    }
    return out;
}

// An already compressed picture (as JPEG or PNG files are): no redundancy left.
Bytes compressedPicture(std::mt19937& random, std::size_t size)
{
    // Uniform random bytes leave no redundancy for a compressor to find.
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(random());
    return out;
}

int corpus(const fs::path& root, double megabytes)
{
    // A fixed seed gives the same files on every run with the same megabytes argument.
    std::mt19937 random(2026);
    const auto target = static_cast<std::size_t>(megabytes * 1e6);
    std::size_t total = 0;
    // Files cycle in groups of five: one text, two meshes, one picture, one random-byte file. The
    // loop stops after the first file that brings total to target, so the folder can exceed the
    // target by up to one file.
    for (int i = 0; total < target; ++i) {
        Bytes bytes;
        fs::path path;
        switch (i % 5) {
        case 0:
            bytes = descriptionText(random, 20000 + random() % 200000);
            path = root / "text" / ("desc" + std::to_string(i) + ".txt");
            break;
        case 1:
        case 2:
            bytes = meshFile(random, 100 + static_cast<int>(random() % 150), 60 + static_cast<int>(random() % 60));
            path = root / "meshes" / ("mesh" + std::to_string(i) + ".bin");
            break;
        case 3:
            // Width 256 or 512, height 256: 196 626 or 393 234 bytes with the header.
            bytes = pictureFile(random, 256 << (random() % 2), 256);
            path = root / "images" / ("pic" + std::to_string(i) + ".tga");
            break;
        default:
            bytes = compressedPicture(random, 30000 + random() % 300000);
            path = root / "images" / ("photo" + std::to_string(i) + ".jpg");
            break;
        }
        save(path, bytes);
        total += bytes.size();
    }
    std::printf("%s: %.1f MB of text, meshes and images\n", root.c_str(), static_cast<double>(total) / 1e6);
    return 0;
}

int descramble(const fs::path& show, const fs::path& output)
{
    // A missing or unreadable show yields no bytes and is reported as too short.
    std::ifstream in(show, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 4) {
        std::fprintf(stderr, "%s: too short\n", show.c_str());
        return 1;
    }
    const std::size_t end = bytes.size() - 4;
    // The last four bytes are read as a little-endian trailer. The top byte is widened before its
    // shift, so a set high bit cannot overflow int.
    const std::uint32_t trailer = bytes[end] | bytes[end + 1] << 8 | bytes[end + 2] << 16 |
                                  static_cast<std::uint32_t>(bytes[end + 3]) << 24;
    const std::uint32_t length = scramble::archiveLength(trailer);
    // The archive lies directly before the trailer: in a 1 000-byte file end is 996, and a length
    // of 900 takes bytes 96 to 995.
    if (length > end) {
        std::fprintf(stderr, "%s: trailer gives %u bytes, more than the file holds\n", show.c_str(), length);
        return 1;
    }
    Bytes archive(bytes.begin() + static_cast<std::ptrdiff_t>(end - length), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    // Each byte is descrambled with its index from the start of the archive, not its offset in the
    // show.
    for (std::size_t i = 0; i < archive.size(); ++i)
        archive[i] = scramble::descrambleByte(archive[i], static_cast<std::uint32_t>(i));
    save(output, archive);
    return 0;
}

// The best of `runs` loads; the archive is read and unpacked whole each time.
int load(const fs::path& show, int runs)
{
    // Only the DataArchive construction is timed. best keeps the fastest run; bytes is the
    // unpacked size after the last run. With runs of 0 or less it prints 0.0000 0.
    double best = 0.0;
    std::size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const DataArchive archive(show.c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best)
            best = seconds;
        bytes = 0;
        for (const auto& file : archive.files())
            bytes += file.second.size();
    }
    std::printf("%.4f %zu\n", best, bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // Each command needs exactly two arguments. std::stod and std::stoi throw on text that is not
    // a number. Exit code 2 marks a usage error.
    if (command == "corpus" && argc == 4)
        return corpus(argv[2], std::stod(argv[3]));
    if (command == "descramble" && argc == 4)
        return descramble(argv[2], argv[3]);
    if (command == "load" && argc == 4)
        return load(argv[2], std::stoi(argv[3]));
    std::fprintf(stderr, "usage: %s corpus <dir> <megabytes> | descramble <show> <archive.rar> | load <show> <runs>\n", argv[0]);
    return 2;
}
