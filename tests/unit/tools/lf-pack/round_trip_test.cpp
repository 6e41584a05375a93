// Content packed by the tool's writer and read back by the player's reader, byte for byte,
// across levels, solid mode and the standard filters; UnRAR's own command accepts every
// archive written.
#include "archive_builder.h"
#include "filter_choice.h"
#include "generated_content.h"
#include "rar_writer.h"
#include "show_file.h"

#include "data/data_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

namespace {

using test::Bytes;
using test::noise;
using test::text;
using Content = std::map<std::string, Bytes>;

// Vertex-like records: slowly changing floats with repeated normals and texture coordinates.
Bytes mesh(std::size_t vertices)
{
    // Each vertex appends five floats in host byte order; vertex 101, for example, gives {0.5, 2,
    // 2, 3/7, 2/11}, so neighbours differ slightly and the last three fields cycle.
    Bytes out;
    for (std::size_t i = 0; i < vertices; ++i) {
        const float values[5] = {static_cast<float>(i % 50) * 0.5f, static_cast<float>(i / 50),
                                 (i % 3) * 1.0f, (i % 7) / 7.0f, (i % 11) / 11.0f};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(values);
        out.insert(out.end(), bytes, bytes + sizeof values);
    }
    return out;
}

// Larger than the 4 MiB window, with copies both within and beyond its reach.
Bytes beyondTheWindow()
{
    // Layout: a 1 MiB noise block, 4 MiB of text, the block again, then its first 5000 bytes. The
    // second copy lies 5 MiB after the first, out of the window's reach; the 5000-byte tail
    // matches the second copy 1 MiB back, within reach.
    Bytes block = noise(1 << 20, 9);
    Bytes out = block;
    const Bytes middle = text(4 << 20, 4);
    out.insert(out.end(), middle.begin(), middle.end());
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), block.begin(), block.begin() + 5000);
    return out;
}

// An uncompressed TGA or BMP picture: colour ramps with some grain, or rows that repeat one
// random row, a little brighter each time, with grain.
Bytes picture(bool bmp, unsigned bitsPerPixel, std::uint16_t width, std::uint16_t height,
              bool rowsAlike = false)
{
    // 24 bits gives 3 bytes per pixel and 32 gives 4; rows are written without padding.
    const unsigned bytesPerPixel = bitsPerPixel / 8;
    Bytes out;
    // Appends the low `bytes` bytes of value, least significant first, as both formats store their
    // fields.
    auto le = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    if (bmp) {
        out = test::bytesOf("BM");
        // File size is the 54-byte header plus the pixels, e.g. 256x100 at 24 bits gives 54 +
        // 76800 = 76854.
        le(54 + width * height * bytesPerPixel, 4);
        le(0, 4);
        // Pixel data starts after the 14-byte file header and the 40-byte info header.
        le(54, 4);
        le(40, 4);
        le(width, 4);
        le(height, 4);
        le(1, 2);
        le(bitsPerPixel, 2);
        // Six zero fields: no compression, then image size, resolutions and colour counts left at
        // zero.
        out.insert(out.end(), 4 * 6, 0);
    } else {
        // First 12 bytes of the 18-byte TGA header, with image type 2 (uncompressed true colour);
        // width, height, depth and a zero descriptor complete it.
        out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        le(width, 2);
        le(height, 2);
        out.push_back(static_cast<std::uint8_t>(bitsPerPixel));
        out.push_back(0);
    }
    // Seeded from depth and width, so each picture has its own grain yet comes out the same on
    // every run.
    std::mt19937 random(bitsPerPixel + width);
    Bytes row(std::size_t{width} * bytesPerPixel);
    for (auto& b : row)
        b = static_cast<std::uint8_t>(random());
    // A byte is either the shared random row's byte plus y, or x*(c+1) + 2y, plus grain of 0 to 3,
    // truncated to 8 bits; x=10, c=2, y=5 gives 40 to 43 in the ramp case.
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < bytesPerPixel; ++c)
                out.push_back(static_cast<std::uint8_t>(
                    (rowsAlike ? row[x * bytesPerPixel + c] + y : x * (c + 1) + y * 2) + random() % 4));
    return out;
}

// An x86-64 ELF image whose code calls and jumps to a few routines, with operands near the
// limits of the unpacker's address range among them.
Bytes x86Program(std::size_t size)
{
    // The ELF magic, 64-bit class, little-endian data, version 1, padding to 16 bytes, then type 2
    // (executable) and machine 62 (x86-64).
    Bytes out = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 62, 0};
    std::mt19937 random(11);
    const std::int32_t edges[] = {0x7FFFFFFF, -0x7FFFFFFF - 1, 0xFFFFFF, -0x1000000, 0, -1};
    // Loops only while a whole 5-byte call or jump still fits before `size`.
    while (out.size() + 5 < size) {
        const auto at = static_cast<std::int64_t>(out.size());
        // The displacement is relative to the end of the instruction, so the target is 0x1000 * k
        // for k from 0 to 15; at offset 20 with k = 3 the operand is 0x3000 - 25.
        std::int32_t operand = static_cast<std::int32_t>(0x1000 * (random() % 16) - (at + 5));
        // About one operand in 16 is replaced by a value at the edge of the signed 32-bit or
        // 24-bit range, or 0 or -1.
        if (random() % 16 == 0)
            operand = edges[random() % 6];
        // E8 is call rel32 and E9 is jmp rel32; roughly a third of the instructions are jumps.
        out.push_back(random() % 3 == 0 ? 0xE9 : 0xE8);
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(operand) >> (8 * k)));
        // Up to five filler bytes from 0x48 to 0x4F separate the instructions, so they do not sit
        // at fixed strides.
        for (unsigned filler = random() % 6; filler > 0; --filler)
            out.push_back(static_cast<std::uint8_t>(0x48 + random() % 8));
    }
    // The last pass can overshoot by up to four bytes, so resize either pads with 0x90 or cuts the
    // final filler, giving exactly `size` bytes.
    out.resize(size, 0x90);
    return out;
}

// A RIFF WAVE file of PCM samples: two tones with a little hiss, or hiss alone. `claimed`
// overrides the data chunk's size field.
Bytes wave(unsigned channels, unsigned bits, std::size_t frames, bool hissOnly = false,
           std::optional<std::uint32_t> claimed = std::nullopt)
{
    // Bytes per frame: stereo 16-bit gives 4, mono 8-bit gives 1, three channels of 16 bits give
    // 6.
    const unsigned frameBytes = channels * bits / 8;
    Bytes out = test::bytesOf("RIFF");
    auto le = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // The RIFF size excludes its first 8 bytes, so it is the 44-byte header minus 8 plus the
    // samples; wave(2, 16, 70000) gives 280036.
    le(static_cast<std::uint32_t>(36 + frames * frameBytes), 4);
    const Bytes tags = test::bytesOf("WAVEfmt ");
    out.insert(out.end(), tags.begin(), tags.end());
    // A 16-byte fmt chunk for format 1 (PCM) at 44100 Hz, followed by byte rate and block
    // alignment.
    le(16, 4);
    le(1, 2);
    le(channels, 2);
    le(44100, 4);
    le(44100 * frameBytes, 4);
    le(frameBytes, 2);
    le(bits, 2);
    const Bytes data = test::bytesOf("data");
    out.insert(out.end(), data.begin(), data.end());
    // Without `claimed` the size matches the samples written; with it the field can promise more
    // bytes than the file holds.
    le(claimed.value_or(static_cast<std::uint32_t>(frames * frameBytes)), 4);
    std::mt19937 random(channels * 100 + bits);
    // A small deviation adds slight hiss to the tones, while hissOnly uses a large one so the
    // samples are nearly random.
    std::normal_distribution<double> hiss(0.0, hissOnly ? 0.5 : 0.004);
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / 44100.0;
            // Each channel's first tone rises in frequency with its index, and a second tone is
            // shared by all channels.
            const double tones = hissOnly ? 0.0 : 0.4 * std::sin(1382.3 * (c + 1) * t) + 0.2 * std::sin(2079.7 * t);
            const double v = std::clamp(tones + hiss(random), -1.0, 1.0);
            // 8-bit PCM is unsigned around 128 (8 to 248 here); 16-bit is signed, scaled by 32000
            // and written as its low two bytes.
            if (bits == 8)
                le(static_cast<std::uint32_t>(128 + v * 120), 1);
            else
                le(static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 32000)), 2);
        }
    }
    return out;
}

// Files go in the map's name order, all stamped dosTime(0), so two calls with the same content and
// options compare only the packing.
Bytes archiveOf(const Content& content, const PackOptions& options)
{
    RarWriter writer(options);
    for (const auto& [name, data] : content)
        writer.addFile(name, data, dosTime(0));
    return writer.finish();
}

void expectRoundTrip(const Content& content, const PackOptions& options, const char* what)
{
    SCOPED_TRACE(std::string(what) + ", level " + std::to_string(options.level) +
                 (options.solid ? ", solid" : ""));
    test::TempFolder folder;
    const Bytes archive = archiveOf(content, options);
    {
        // The temporary stream closes at the end of its statement, so the player file is complete
        // before writeShow is given it.
        std::ofstream(folder / "player") << "#!/bin/sh\necho stand-in player\n";
        writeShow(folder / "player", appendedData(archive), folder / "show");
    }
    try {
        const DataArchive loaded((folder / "show").c_str());
        // Comparing the whole name-to-bytes map fails on a missing, extra or renamed file as well
        // as on wrong bytes.
        EXPECT_TRUE(loaded.files() == content);
    } catch (const char* text) {
        FAIL() << text;
    }
    // `command -v` exits 0 only when unrar is found; without it this check is skipped and the test
    // still passes.
    if (std::system("command -v unrar >/dev/null 2>&1") == 0) {
        std::ofstream(folder / "a.rar", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        // `t` tests every file without extracting and -idq silences output, so only the exit
        // status is checked.
        const std::string command = "unrar t -idq " + (folder / "a.rar").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << "unrar t rejects the archive";
    }
}

// Three contents at levels 0 to 5, solid and not, make 36 round trips.
TEST(RoundTrip, SmallContentAtEveryLevel)
{
    Content many;
    for (int i = 0; i < 150; ++i)
        many["many\\file" + std::to_string(i) + ".txt"] = text(static_cast<std::size_t>(i * 37 % 900), i);
    const std::pair<const char*, Content> contents[] = {
        {"empty files", {{"a.txt", {}}, {"b\\empty.bin", {}}, {"c.txt", test::bytesOf("c")}}},
        {"mixed", {{"scene.txt", text(60000, 1)},
                   {"mesh.bin", mesh(8000)},
                   {"image.png", noise(30000, 2)},
                   {"tiny", test::bytesOf("ab")},
                   {"run", Bytes(70000, 0)}}},
        {"many files", many},
    };
    for (const auto& [what, content] : contents)
        for (int level = 0; level <= 5; ++level)
            for (const bool solid : {false, true})
                expectRoundTrip(content, PackOptions{level, solid}, what);
}

// Each file makes the writer choose one standard filter (checked first, so that the round
// trip really exercises it); the unpacker must take the block as that built-in filter for the
// unpacked bytes to equal the input.
TEST(RoundTrip, StandardFiltersAreTakenByTheUnpacker)
{
    struct Case {
        const char* what;
        Bytes data;
        FilterKind kind;
    };
    // 30000 vertices of 20 bytes make 600000 bytes, several filter blocks long.
    Bytes vertices = mesh(30000);  // over 128 KiB: several blocks and a tail
    const Case cases[] = {
        {"24-bit TGA, rows alike", picture(false, 24, 300, 200, true), FilterKind::rgb},
        {"24-bit TGA, grainy ramps", picture(false, 24, 300, 200), FilterKind::delta},
        {"32-bit TGA", picture(false, 32, 128, 300), FilterKind::delta},
        {"24-bit BMP, rows alike", picture(true, 24, 256, 100, true), FilterKind::rgb},
        {"vertex records", vertices, FilterKind::delta},
        {"x86 program", x86Program(300000), FilterKind::x86},
        {"x86 program ending 3 bytes into a block", x86Program(maxFilterBlock + 3), FilterKind::x86},
        {"16-bit stereo WAV", wave(2, 16, 70000), FilterKind::audio},
        {"8-bit mono WAV", wave(1, 8, 50000), FilterKind::audio},
        {"WAV whose data chunk claims more than the file", wave(1, 16, 40000, false, 0x7FFFFFF0u),
         FilterKind::audio},
    };
    // planFilters is given this level-1 encoder as its trial encoder, shared by all cases.
    Lz29Encoder trial(LzLevel::forLevel(1));
    for (const Case& c : cases) {
        const FilterPlan plan = planFilters(c.data, trial);
        // A plan with no blocks would let the round trip pass without any filter, so this stops
        // the case.
        ASSERT_FALSE(plan.blocks.empty()) << c.what;
        EXPECT_EQ(plan.blocks.front().kind, c.kind) << c.what;
        // Twice, so that a solid chain holds filters of two files.
        const Content content = {{"a.bin", c.data}, {"between.txt", text(5000, 7)}, {"b.bin", c.data}};
        // Levels 1 and 5, solid and not: four round trips per case.
        for (const int level : {1, 5})
            for (const bool solid : {false, true})
                expectRoundTrip(content, PackOptions{level, solid}, c.what);
    }
}

// Plain text, noise and a WAV of pure hiss must get an empty plan, so they are packed without
// filters.
TEST(RoundTrip, FilesWithoutStructureTakeNoFilter)
{
    Lz29Encoder trial(LzLevel::forLevel(1));
    EXPECT_TRUE(planFilters(text(100000, 5), trial).blocks.empty());
    EXPECT_TRUE(planFilters(noise(100000, 5), trial).blocks.empty());
    EXPECT_TRUE(planFilters(wave(2, 16, 30000, true), trial).blocks.empty()) << "a WAV of hiss";
}

// Audio blocks hold whole frames and cover the samples exactly, whatever the channel count
// chosen for them.
TEST(RoundTrip, AudioBlocksCoverTheSamplesInWholeFrames)
{
    Lz29Encoder trial(LzLevel::forLevel(1));
    // The file is the 44-byte header plus 360000 bytes of samples.
    const Bytes sound = wave(3, 16, 60000);  // frames of 6 bytes: 128 KiB is not a multiple
    const FilterPlan plan = planFilters(sound, trial);
    ASSERT_FALSE(plan.blocks.empty());
    // Blocks must start right after the 44-byte header wave() writes and follow one another
    // without gaps.
    std::uint32_t next = 44;
    for (const FilterBlock& block : plan.blocks) {
        EXPECT_EQ(block.start, next);
        EXPECT_EQ(block.kind, plan.blocks.front().kind);
        next = block.start + block.length;
        // Only the block reaching the end of the file is spared the whole-frame check.
        if (next != sound.size()) {
            EXPECT_EQ(block.length % 6, 0u);
        }
    }
    EXPECT_EQ(next, sound.size());
    expectRoundTrip({{"three.wav", sound}}, PackOptions{3, false}, "3-channel WAV");
}

TEST(RoundTrip, FileLargerThanTheWindow)
{
    // Both files go through levels 1 and 5, solid and not, so a solid chain continues past the
    // large file.
    const Content content = {{"big.bin", beyondTheWindow()}, {"after.txt", text(100000, 3)}};
    for (const int level : {1, 5})
        for (const bool solid : {false, true})
            expectRoundTrip(content, PackOptions{level, solid}, "large");
}

TEST(RoundTrip, LaterDuplicateNameWins)
{
    test::TempFolder folder;
    RarWriter writer(PackOptions{3, true});
    // Both entries get time 0 and the same name; only the second file's bytes are expected.
    writer.addFile("dup.txt", text(5000, 1), 0);
    writer.addFile("dup.txt", text(3000, 2), 0);
    std::ofstream(folder / "player") << "player";
    writeShow(folder / "player", appendedData(writer.finish()), folder / "show");
    const DataArchive loaded((folder / "show").c_str());
    // The loaded map keeps one entry for the name, the later file's.
    EXPECT_EQ(loaded.files().size(), 1u);
    EXPECT_EQ(loaded.files().at("dup.txt"), text(3000, 2));
}

TEST(RoundTrip, CompressionBeatsStorageOnCompressibleData)
{
    const Content content = {{"scene.txt", text(200000, 1)}, {"mesh.bin", mesh(20000)}};
    // Level 0 stores the files, so its size is the baseline the others must beat by a factor of
    // three.
    const std::size_t stored = archiveOf(content, {0, false}).size();
    const std::size_t fast = archiveOf(content, {1, false}).size();
    const std::size_t best = archiveOf(content, {5, true}).size();
    EXPECT_LT(fast, stored / 3);
    EXPECT_LT(best, stored / 3);
}

TEST(RoundTrip, EachLevelIsAtLeastAsSmallAsTheOneBelow)
{
    const Content content = {{"scene.txt", text(150000, 1)},
                             {"mesh.bin", mesh(20000)},
                             {"picture.tga", picture(false, 24, 200, 150)}};
    // Non-solid archives at levels 1 to 5 must never grow: each size is at most the one before it.
    std::size_t previous = archiveOf(content, {1, false}).size();
    for (int level = 2; level <= 5; ++level) {
        const std::size_t size = archiveOf(content, {level, false}).size();
        EXPECT_LE(size, previous) << "level " << level;
        previous = size;
    }
}

} // namespace
