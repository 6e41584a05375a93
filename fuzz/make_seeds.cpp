// Writes the seeds that no authoring tool makes, with the system's own writers where it has
// them: controller blocks and records, small pictures in every decoded file type, DDS files of
// each stored form, and vertex declarations. Usage: make_seeds <corpus-dir>
// With `show <folder> <file>` it writes instead the whole-start-up target's input for a show's
// content folder: every file under it, named as the archive names it.
#include "anim/controller_1d.h"
#include "anim/controller_3d.h"
#include "anim/tm_controller.h"
#include "fuzz/show_bundle.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Any key type byte from 3 on means Hermite.
constexpr std::uint8_t curveHermite = 3;

using Bytes = std::vector<std::uint8_t>;

// Set by main before any seed function runs; save builds every path under it, so the seed
// functions must not be called before it is set.
fs::path corpus;

// Each seed lands in corpus/<target>/<name>; the target folder is created on each call, and an
// existing file of the same name is overwritten.
void save(const std::string& target, const std::string& name, const Bytes& bytes)
{
    fs::create_directories(corpus / target);
    std::ofstream(corpus / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian, lowest byte first: 124 becomes 7C 00 00 00.
void putWord(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The controllers target reads a selector byte, then the block or record.
void controllerSeeds()
{
    // Leading byte 0 sends the block to the controllers target's 1D reader, as data[0] % 5 == 0
    // there.
    Controller1D ramp;
    ramp.setKeys({0, 1000, 2500}, {{CurveLinear, 0.0f}, {CurveBezier, 1.0f, 0.5f, 2.0f}, {CurveHold, 3.0f}});
    Bytes oneD{0};
    ramp.writeBlock(oneD);
    save("controllers", "block_1d", oneD);

    Controller3D path;
    const D3DXVECTOR3 tangent(1, 0, -1);
    path.setVectorKeys({0, 800}, {{curveHermite, D3DXVECTOR3(0, 1, 2), tangent, tangent},
                                  {CurveLinear, D3DXVECTOR3(4, 5, 6), tangent, tangent}});
    // Leading byte 1 picks the 3D reader; the second seed below writes a 3D controller built from
    // three 1D tracks instead of vector keys.
    Bytes threeD{1};
    path.writeBlock(threeD, 0);
    save("controllers", "block_3d_vector", threeD);
    Controller3D tracks;
    tracks.setTracks(ramp, Controller1D(2.0f), ramp);
    Bytes components{1};
    tracks.writeBlock(components, 0);
    save("controllers", "block_3d_tracks", components);

    const TransformDefaults defaults{D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 1, 0), 0.5f, D3DXVECTOR3(1, 1, 1)};
    TmController transform;
    transform.position = path;
    transform.rotation = tracks;
    transform.roll = ramp;
    for (const bool rollMode : {false, true}) {
        // Bytes 2 and 3 pick the Euler and roll transform readers, and the defaults must come
        // before the block because readTransform reads TransformDefaults first.
        Bytes block{static_cast<std::uint8_t>(rollMode ? 3 : 2)};
        defaults.write(block);
        transform.writeBlock(block, rollMode);
        save("controllers", rollMode ? "transform_roll" : "transform_euler", block);
    }

    const std::string record = ramp.writeProps();
    // Byte 4 reaches the target's default case, which takes the rest of the input as record text.
    Bytes props{4};
    props.insert(props.end(), record.begin(), record.end());
    save("controllers", "record_1d", props);
}

// stb may call this several times per picture, so each call appends its chunk rather than
// replacing the buffer.
void writeToBytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// 8 x 8 RGBA gradients in every type stb writes, and a binary PPM.
void pictureSeeds()
{
    constexpr int side = 8;
    Bytes rgba;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // x and y run to 7, so x * 32 tops out at 224 and 255 - x * 16 bottoms out at 143, all
            // within a byte.
            rgba.insert(rgba.end(), {std::uint8_t(x * 32), std::uint8_t(y * 32), 128, std::uint8_t(255 - x * 16)});
        }
    }
    Bytes png, jpg, tga, bmp;
    stbi_write_png_to_func(writeToBytes, &png, side, side, 4, rgba.data(), side * 4);
    stbi_write_jpg_to_func(writeToBytes, &jpg, side, side, 4, rgba.data(), 90);
    stbi_write_tga_to_func(writeToBytes, &tga, side, side, 4, rgba.data());
    stbi_write_bmp_to_func(writeToBytes, &bmp, side, side, 4, rgba.data());
    // For side 8 the header reads "P6\n8 8\n255\n", and the loop below copies three of every four
    // RGBA bytes, dropping alpha.
    const std::string header = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        ppm.insert(ppm.end(), rgba.begin() + i, rgba.begin() + i + 3);
    for (const auto& [name, bytes] : {std::pair{"tiny.png", png}, {"tiny.jpg", jpg}, {"tiny.tga", tga},
                                      {"tiny.bmp", bmp}, {"tiny.ppm", ppm}})
        save("image_file", name, bytes);
}

// The seven words from pixelFlags to a are written straight into the header's pixel format in this
// order; cube makes the file hold six faces.
struct DdsForm {
    const char* name;
    std::uint32_t width, height, levels;
    std::uint32_t pixelFlags, fourCc, bits, r, g, b, a;
    bool cube;
};

// Texel bytes of one face: every level, blocks of 4 x 4 for the compressed forms.
std::size_t faceBytes(const DdsForm& form)
{
    std::size_t total = 0;
    for (std::uint32_t level = 0, w = form.width, h = form.height; level < form.levels; ++level) {
        // The fourCc 0x31545844, used by the dxt1.dds form, takes 8 bytes per 4 x 4 block and the
        // other compressed forms 16. For dxt5_mips (8 x 4, four levels) the levels are 8x4, 4x2,
        // 2x1 and 1x1, each rounding up to whole blocks: 32 + 16 + 16 + 16 = 80 bytes.
        if (form.fourCc != 0)
            total += std::size_t((w + 3) / 4) * ((h + 3) / 4) * (form.fourCc == 0x31545844 ? 8 : 16);
        else
            total += std::size_t(w) * h * form.bits / 8;
        // Halving stops at 1, so r5g6b5_mips at 16 bits gives 4x4, 2x2 and 1x1 levels: 32 + 8 + 2
        // = 42 bytes.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

Bytes ddsFile(const DdsForm& form)
{
    Bytes out{'D', 'D', 'S', ' '};
    putWord(out, 124);
    putWord(out, 0x1007 | (form.levels > 1 ? 0x20000 : 0));  // caps, height, width, format, mips
    putWord(out, form.height);
    putWord(out, form.width);
    // From the size word through the last zero word below there are 31 words, the 124 bytes
    // written as the header size, so texels start at byte 128.
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, form.levels);
    for (int i = 0; i < 11; ++i)
        putWord(out, 0);
    putWord(out, 32);
    for (const std::uint32_t v : {form.pixelFlags, form.fourCc, form.bits, form.r, form.g, form.b, form.a})
        putWord(out, v);
    putWord(out, 0x1000 | (form.levels > 1 ? 0x400008 : 0));
    putWord(out, form.cube ? 0xFE00 : 0);
    for (int i = 0; i < 3; ++i)
        putWord(out, 0);
    // cube_x8r8g8b8 holds 2 * 2 * 4 = 16 bytes a face, 96 in all; the filler i * 37 + 11 is cut to
    // its low byte.
    const std::size_t texels = faceBytes(form) * (form.cube ? 6 : 1);
    for (std::size_t i = 0; i < texels; ++i)
        out.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    return out;
}

void ddsSeeds()
{
    const DdsForm forms[] = {
        {"dxt1.dds", 8, 8, 1, 0x4, 0x31545844, 0, 0, 0, 0, 0, false},
        {"dxt3.dds", 4, 4, 1, 0x4, 0x33545844, 0, 0, 0, 0, 0, false},
        {"dxt5_mips.dds", 8, 4, 4, 0x4, 0x35545844, 0, 0, 0, 0, 0, false},
        {"a8r8g8b8.dds", 4, 4, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false},
        {"r5g6b5_mips.dds", 4, 4, 3, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0, false},
        {"l8.dds", 4, 2, 1, 0x20000, 0, 8, 0xFF, 0, 0, 0, false},
        {"cube_x8r8g8b8.dds", 2, 2, 1, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, true},
    };
    for (const DdsForm& form : forms) {
        const Bytes file = ddsFile(form);
        save("dds", form.name, file);
        // The same file also seeds the image_file target, whose decoder is chosen by the file's
        // own bytes.
        save("image_file", form.name, file);
    }
}

// Token kinds of a declaration, in bits 29-31.
constexpr std::uint32_t streamToken(std::uint32_t stream) { return 0x20000000u | stream; }
// dataToken(2, 3) is 0x40020003: the type in bits 16 and up, the register in the low bits.
constexpr std::uint32_t dataToken(std::uint32_t type, std::uint32_t reg) { return 0x40000000u | type << 16 | reg; }
constexpr std::uint32_t skipToken(std::uint32_t count) { return 0x50000000u | count << 16; }
constexpr std::uint32_t constToken(std::uint32_t count, std::uint32_t first) { return 0x80000000u | count << 25 | first; }
constexpr std::uint32_t endToken = 0xFFFFFFFF;

void declarationSeeds()
{
    // The third declaration's constToken(2, 4) is 0x84000004, and eight data words follow it
    // before the next stream token.
    const std::vector<std::vector<std::uint32_t>> declarations = {
        {streamToken(0), dataToken(2, 0), dataToken(2, 3), dataToken(1, 7), endToken},
        {streamToken(0), dataToken(2, 0), skipToken(2), dataToken(4, 5), streamToken(1), dataToken(5, 1),
         dataToken(7, 2), endToken},
        {constToken(2, 4), 0x3F800000, 0, 0, 0x3F800000, 0, 0x3F800000, 0, 0, streamToken(0), dataToken(3, 0),
         dataToken(6, 9), endToken},
    };
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        Bytes bytes;
        for (const std::uint32_t token : declarations[i])
            putWord(bytes, token);
        save("vertex_declaration", "declaration_" + std::to_string(i), bytes);
    }
}

// Names as lf-pack stores them: relative to the folder, backslashes between folders.
int writeShowBundle(const fs::path& folder, const fs::path& out)
{
    std::vector<lffuzz::BundleFile> files;
    // Every regular file at any depth is taken; folders themselves add no entry.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        // A file at sub/a.bin under the folder becomes the name sub\a.bin.
        std::string name = fs::relative(entry.path(), folder).generic_string();
        for (char& c : name)
            if (c == '/')
                c = '\\';
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({name, Bytes(std::istreambuf_iterator<char>(in), {})});
    }
    // The directory iterator's order is unspecified, so sorting by name keeps the bundle's bytes
    // the same from run to run.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    const Bytes bundle = lffuzz::writeBundle(files);
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "show")
        return writeShowBundle(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus-dir> | make_seeds show <folder> <file>\n");
        return 2;
    }
    corpus = argv[1];
    // These run only after corpus is set, and each writes to its own target folder, so their order
    // does not matter.
    controllerSeeds();
    pictureSeeds();
    ddsSeeds();
    declarationSeeds();
    return 0;
}
