// PPMd blocks written by the tool and read back by the player's reader and by UnRAR's own
// test command: the model must follow the unpacker's step for step, over short and long
// files, model restarts, escapes of the escape byte, solid chains that switch block kinds and
// every order and memory size the flags can carry.
#include "archive_builder.h"
#include "generated_content.h"
#include "rar_writer.h"
#include "show_file.h"

#include "data/data_archive.h"
#include "data/rar_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using test::Bytes;
using test::noise;
using test::text;

struct NamedFile {
    std::string name;
    Bytes data;
};

Bytes twice(Bytes once)
{
    once.insert(once.end(), once.begin(), once.end());
    return once;
}

// The kind of each file block's data: 'S' stored, 'L' an LZ block, 'P' a PPMd block with a
// fresh model, 'p' one that goes on with the model of the chain's last PPMd block.
std::string blockKinds(const Bytes& archive)
{
    std::string kinds;
    std::size_t at = sizeof rar::markerSignature;
    while (at + rar::baseHeaderSize <= archive.size()) {
        const std::uint8_t type = archive[at + 2];
        const std::size_t headSize = archive[at + 5] | archive[at + 6] << 8;
        if (type != rar::fileBlock) {
            at += headSize;
            continue;
        }
        const std::size_t packed = archive[at + 7] | archive[at + 8] << 8 | archive[at + 9] << 16 |
                                   static_cast<std::size_t>(archive[at + 10]) << 24;
        const std::uint8_t method = archive[at + 25];
        const std::uint8_t first = archive[at + headSize];
        kinds += method == rar::methodStored ? 'S' : !(first & 0x80) ? 'L' : (first & 0x20) ? 'P' : 'p';
        at += headSize + packed;
    }
    return kinds;
}

Bytes archiveOf(const std::vector<NamedFile>& files, const PackOptions& options)
{
    RarWriter writer(options);
    for (const NamedFile& file : files)
        writer.addFile(file.name, file.data, dosTime(0));
    return writer.finish();
}

// Packs, checks the block kinds when given, and reads the archive back both ways.
void expectRoundTrip(const std::vector<NamedFile>& files, const PackOptions& options,
                     const std::string& what, const std::string& kinds = {})
{
    SCOPED_TRACE(what + ", level " + std::to_string(options.level) + (options.solid ? ", solid" : "") +
                 ", order " + std::to_string(options.ppmSettings.order) + ", " +
                 std::to_string(options.ppmSettings.megabytes) + " MB");
    const Bytes archive = archiveOf(files, options);
    if (!kinds.empty()) {
        EXPECT_EQ(blockKinds(archive), kinds);
    }
    test::TempFolder folder;
    std::ofstream(folder / "player") << "#!/bin/sh\necho stand-in player\n";
    writeShow(folder / "player", appendedData(archive), folder / "show");
    try {
        const DataArchive loaded((folder / "show").c_str());
        for (const NamedFile& file : files)
            EXPECT_TRUE(loaded.files().at(file.name) == file.data) << file.name;
    } catch (const char* text) {
        FAIL() << text;
    }
    if (std::system("command -v unrar >/dev/null 2>&1") == 0) {
        std::ofstream(folder / "a.rar", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        const std::string command = "unrar t -idq " + (folder / "a.rar").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << "unrar t rejects the archive";
    }
}

PackOptions withPpm(int level, bool solid, unsigned order = 6, unsigned megabytes = 16)
{
    PackOptions options(level, solid);
    options.ppmSettings = {order, megabytes};
    return options;
}

TEST(PpmRoundTrip, TextTakesPpmdBlocks)
{
    struct Case {
        const char* what;
        std::vector<NamedFile> files;
        PackOptions options;
        std::string kinds;  // empty: whichever is smaller
    };
    const Case cases[] = {
        {"short text", {{"a.txt", text(3000, 1)}}, withPpm(3, false), "P"},
        {"text with every byte value", {{"a.txt", text(200000, 2, true)}}, withPpm(5, false), "P"},
        {"empty and one-byte files",
         {{"empty", {}}, {"zero", {0}}, {"one", {1}}, {"two", {2}}, {"ff", {0xFF}}, {"a.txt", text(5000, 3)}},
         withPpm(2, false), "SSSSSP"},
        {"one-byte files in a chain",
         {{"a.txt", text(5000, 3)}, {"zero", {0}}, {"two", {2}}, {"b.txt", text(5000, 4)}, {"ff", {0xFF}}},
         withPpm(2, true), ""},
        // 1 MB of model memory fills many times over on 3 MB of text at order 64: the model
        // restarts, and the unpacker must restart on the same symbol.
        {"text beyond the model's memory", {{"big.txt", text(3 << 20, 5, true)}}, withPpm(4, false, 64, 1), "P"},
        // b.txt goes on with a.txt's model, and c.txt too across the LZ file between them;
        // twice.bin is tried as PPMd and packs smaller as LZ, so d.txt starts a fresh model;
        // a-again.txt is a.txt once more, which LZ copies from where PPMd put it in the window.
        {"a solid chain switching kinds",
         {{"a.txt", text(40000, 6)},
          {"b.txt", text(30000, 7, true)},
          {"noise.bin", noise(20000, 8)},
          {"c.txt", text(50000, 9)},
          {"copy.bin", noise(20000, 8)},
          {"twice.bin", twice(noise(30000, 14))},
          {"d.txt", text(20000, 10)},
          {"a-again.txt", text(40000, 6)}},
         withPpm(3, true), "PpLpLLPL"},
        {"the same chain, not solid",
         {{"a.txt", text(40000, 6)}, {"noise.bin", noise(20000, 8)}, {"c.txt", text(50000, 9)}},
         withPpm(3, false), "PSP"},
    };
    for (const Case& c : cases)
        expectRoundTrip(c.files, c.options, c.what, c.kinds);
}

TEST(PpmRoundTrip, EveryOrderAndMemoryLimit)
{
    const std::vector<NamedFile> files = {{"a.txt", text(60000, 11, true)}, {"b.txt", text(30000, 12)}};
    const std::pair<unsigned, unsigned> settings[] = {{2, 1}, {16, 1}, {19, 4}, {64, 2}, {6, 256}, {8, 40}};
    for (const auto& [order, megabytes] : settings)
        for (const bool solid : {false, true})
            expectRoundTrip(files, withPpm(5, solid, order, megabytes), "limits", solid ? "Pp" : "PP");
}

TEST(PpmRoundTrip, LevelsTwoToFiveTakePpmdUnlessTurnedOff)
{
    const std::vector<NamedFile> files = {{"a.txt", text(60000, 13)}};
    expectRoundTrip(files, withPpm(1, false), "level 1 keeps to LZ", "L");
    for (int level = 2; level <= 5; ++level)
        expectRoundTrip(files, withPpm(level, false), "on", "P");
    PackOptions off = withPpm(5, false);
    off.ppm = false;
    expectRoundTrip(files, off, "off", "L");
}

TEST(PpmRoundTrip, SettingsOutsideTheFormatAreRefused)
{
    const std::pair<PpmSettings, const char*> bad[] = {
        {{1, 16}, "order is 2 to 16 or one of 19, 22, 25, ... 64, not 1"},
        {{17, 16}, "not 17"},
        {{67, 16}, "not 67"},
        {{6, 0}, "memory is 1 to 256 MB, not 0"},
        {{6, 257}, "not 257"},
    };
    for (const auto& [settings, message] : bad) {
        EXPECT_NE(settings.problem().find(message), std::string::npos) << settings.problem();
        EXPECT_THROW(PpmEncoder{settings}, std::invalid_argument);
    }
    for (const unsigned order : {2u, 16u, 19u, 64u})
        EXPECT_EQ(PpmSettings({order, 1}).problem(), "");
}

} // namespace
