// The lf-pack command as authors use it: exit status, messages naming the file, and shows
// that the player's reader (through `list` and `extract`) gives back unchanged.
#include "archive_builder.h"
#include "rar_writer.h"
#include "show_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

namespace {

// Outcome of one run of the lf-pack binary.
struct Result {
    int status;
    std::string output;  // stdout and stderr together
};

Result lfPack(const std::string& arguments)
{
    // `2>&1` merges stderr into the pipe, so error messages show up in `output` next to normal
    // output.
    const std::string command = std::string(LF_PACK_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    Result run{-1, ""};
    // If the shell cannot be started, the caller sees status -1 and no output.
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // A child that ended by a signal rather than by exiting also yields -1, which the tests count
    // as a failure.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string quoted(const std::filesystem::path& path)
{
    // Single quotes keep paths with spaces, such as "my show", as one shell word.
    return "'" + path.string() + "'";
}

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LfPackCli : public ::testing::Test {
protected:
    // Mixed-case names check lowercasing. The mesh is 20000 's' plus "end", 20003 bytes, the size
    // `list` must print. The empty file checks zero-length entries, and the shell script stands in
    // as the player prepended to each show.
    void SetUp() override
    {
        std::filesystem::create_directories(folder / "content/Meshes");
        std::ofstream(folder / "content/Textures.bin") << "TextureList";
        std::ofstream(folder / "content/Meshes/ship.x") << std::string(20000, 's') << "end";
        std::ofstream(folder / "content/empty.txt") << "";
        std::ofstream(folder / "player") << "#!/bin/sh\necho player\n";
    }

    test::TempFolder folder;
};

TEST_F(LfPackCli, BuildListExtract)
{
    // Covers the default, solid mode, every level from 0 to 5, the smallest and largest PPMd
    // memory, the lowest and highest PPMd orders and turning PPMd off.
    for (const char* options : {"", "--solid -5", "-0", "--level 1", "-3 --ppm-order 64 --ppm-memory 1",
                                "-5 --solid --ppm-order 2 --ppm-memory 256", "-4 --no-ppm"}) {
        SCOPED_TRACE(options);
        const auto show = folder / "my show";
        const Result build = lfPack("build " + quoted(folder / "content") + " --player " +
                                 quoted(folder / "player") + " -o " + quoted(show) + " " + options);
        ASSERT_EQ(build.status, 0) << build.output;
        EXPECT_NE(build.output.find("meshes\\ship.x"), std::string::npos) << "progress lines";
        // The show must start with the player's own bytes, here the script's first 10 characters.
        EXPECT_EQ(slurp(show).substr(0, 10), "#!/bin/sh\n") << "the player comes first";
        const auto perms = std::filesystem::status(show).permissions();
        // The built show must be executable by its owner.
        EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);

        const Result list = lfPack("list " + quoted(show));
        ASSERT_EQ(list.status, 0) << list.output;
        // Each `list` line is the size right-aligned in 12 columns, two spaces and the archive
        // name, in name order.
        EXPECT_EQ(list.output, "           0  empty.txt\n       20003  meshes\\ship.x\n"
                               "          11  textures.bin\n");

        const Result extract = lfPack("extract " + quoted(show) + " " + quoted(folder / "out") + " --quiet");
        ASSERT_EQ(extract.status, 0) << extract.output;
        // Backslashes in archive names become folders on extraction, under the lowercased names.
        EXPECT_EQ(slurp(folder / "out/meshes/ship.x"), slurp(folder / "content/Meshes/ship.x"));
        EXPECT_EQ(slurp(folder / "out/textures.bin"), "TextureList");
        EXPECT_TRUE(std::filesystem::exists(folder / "out/empty.txt"));
        // Cleared so the next option set extracts into an empty folder.
        std::filesystem::remove_all(folder / "out");
    }
}

TEST_F(LfPackCli, WrapAppendsAnExistingArchiveUnchanged)
{
    RarWriter writer(PackOptions{2, false});
    // "track.ogg" is 9 bytes, the size the listing must show.
    writer.addFile("music.txt", test::bytesOf("track.ogg"), 0);
    const auto archive = writer.finish();
    std::ofstream(folder / "show.rar", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));

    const Result wrap = lfPack("wrap " + quoted(folder / "show.rar") + " --player " +
                            quoted(folder / "player") + " -o " + quoted(folder / "wrapped"));
    ASSERT_EQ(wrap.status, 0) << wrap.output;
    const std::string player = slurp(folder / "player");
    const std::string wrapped = slurp(folder / "wrapped");
    // The wrapped file is the player, the archive bytes untouched and exactly four more bytes.
    ASSERT_EQ(wrapped.size(), player.size() + archive.size() + 4);
    EXPECT_EQ(wrapped.substr(0, player.size()), player);
    const Result list = lfPack("list " + quoted(folder / "wrapped"));
    EXPECT_EQ(list.output, "           9  music.txt\n");
}

TEST_F(LfPackCli, FailuresNameTheFileAndExitNonZero)
{
    std::ofstream(folder / "not-a-rar") << "just text";
    std::ofstream(folder / "content/Textures.BIN") << "collides";
    // A marker, a main header with flags 0x04 and an end block, which the reader must reject with
    // "Unsupported archive settings".
    test::writeShow(folder / "corrupt", test::ArchiveBuilder().marker().mainHeader(0x04).end().bytes);
    const std::string player = " --player " + quoted(folder / "player");
    // Each case pairs arguments with a substring the combined output must contain, usually naming
    // the offending file or option value.
    const std::pair<std::string, std::string> cases[] = {
        {"build " + quoted(folder / "missing") + player, "missing: not a folder"},
        {"build " + quoted(folder / "content") + player + " -o " + quoted(folder / "x"), "Textures.BIN"},
        {"build " + quoted(folder / "content") + " --player " + quoted(folder / "nope") + " -o " +
             quoted(folder / "x"), "nope: cannot open the player"},
        {"build " + quoted(folder / "content") + player + " --level 9", "--level takes 0 to 5"},
        {"build " + quoted(folder / "content") + player + " --ppm-order 17",
         "the PPMd order is 2 to 16 or one of 19, 22, 25, ... 64, not 17"},
        {"build " + quoted(folder / "content") + player + " --ppm-order 1", "not 1 (--ppm-order"},
        {"build " + quoted(folder / "content") + player + " --ppm-memory 0", "the PPMd memory is 1 to 256 MB, not 0"},
        {"build " + quoted(folder / "content") + player + " --ppm-memory 257", "not 257"},
        {"build " + quoted(folder / "content") + player + " --ppm-memory 8MB", "--ppm-memory takes a number, not \"8MB\""},
        {"build " + quoted(folder / "content") + player + " --ppm-order", "--ppm-order needs a value"},
        {"wrap " + quoted(folder / "not-a-rar") + player, "not-a-rar: not a RAR 2.9 archive"},
        {"list " + quoted(folder / "corrupt"), "corrupt: Unsupported archive settings"},
        {"list " + quoted(folder / "not-a-rar"), "not-a-rar: Data file is corrupt"},
        {"extract " + quoted(folder / "missing") + " " + quoted(folder / "out"), "missing: Data file is corrupt"},
        {"frobnicate", "unknown command frobnicate"},
        {"list --bogus", "unknown option --bogus"},
    };
    for (const auto& [arguments, message] : cases) {
        const Result run = lfPack(arguments);
        // Only a nonzero status is required, not a particular code.
        EXPECT_NE(run.status, 0) << arguments;
        EXPECT_NE(run.output.find(message), std::string::npos) << arguments << "\n" << run.output;
    }
}

TEST_F(LfPackCli, ExtractKeepsEntriesInsideTheTargetFolder)
{
    RarWriter writer(PackOptions{0, false});
    // Names with a leading ".." or backslash would resolve outside the target folder.
    writer.addFile("..\\escape.txt", test::bytesOf("outside"), 0);
    writer.addFile("\\absolute.txt", test::bytesOf("outside"), 0);
    writer.addFile("ok\\inside.txt", test::bytesOf("inside"), 0);
    writeShow(folder / "player", appendedData(writer.finish()), folder / "show");

    const Result run = lfPack("extract " + quoted(folder / "show") + " " + quoted(folder / "out/deep"));
    // One refused entry makes the whole run exit with 1, though the safe entry is still written.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("\"..\\escape.txt\" would be written outside"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "out/escape.txt"));
    // The leading-backslash entry must not land at the filesystem root.
    EXPECT_FALSE(std::filesystem::exists("/absolute.txt"));
    EXPECT_EQ(slurp(folder / "out/deep/ok/inside.txt"), "inside");
}

TEST_F(LfPackCli, HelpDescribesTheCommands)
{
    const Result help = lfPack("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"build", "wrap", "list", "extract", "--player", "--solid", "--level",
                             "--ppm-order", "--ppm-memory", "--no-ppm", "PPMd"})
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
    // Running with no arguments at all must fail, unlike `--help`.
    EXPECT_NE(lfPack("").status, 0);
}

} // namespace
