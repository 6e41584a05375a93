/*
 * Tests DataArchive, which loads a RAR-format archive from a show file and keeps every file in it
 * by name. The archives are assembled byte by byte with test::ArchiveBuilder and packed with
 * Lz29Encoder. Each load either completes, after which files() and fetch return the results, or
 * throws one of three texts, which loadFailure turns into a string for comparison. The tests cover
 * every failure text, skipped service and unknown blocks, name handling and duplicates, stored,
 * compressed and solid files, dictionary flag bits, and large files. Forked child processes check
 * that memory follows the bytes actually unpacked rather than the size a header claims.
 */
#include "archive_builder.h"

#include "data/data_archive.h"
#include "lz29_encoder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <random>

namespace {

using test::ArchiveBuilder;
using test::Bytes;
using test::bytesOf;
using test::FileSpec;

// The three texts a failed load throws: one for damaged or inconsistent data, one for flags the
// loader refuses, and one for an unpacking version it does not handle.
constexpr const char* corrupt = "Data file is corrupt";
constexpr const char* settings = "Unsupported archive settings";
constexpr const char* method = "Unsupported compression method";

// The failure text of loading `path`, or "" when it loads.
std::string loadFailure(const std::filesystem::path& path)
{
    // The archive is built and dropped inside the try, and only a thrown C string is caught, so
    // any other exception ends the test.
    try {
        DataArchive archive(path.c_str());
        return "";
    } catch (const char* text) {
        return text;
    }
}

Bytes compressed(const Bytes& data)
{
    // Packs the data at level 3 with solid off, which is the form these tests pair with method
    // 0x33.
    Lz29Encoder encoder(LzLevel::forLevel(3));
    return encoder.compress(data, {}, false);
}

Bytes sample(std::size_t size, unsigned seed)
{
    // Gives compressible text: characters of a 22-character phrase picked by (i * seed / 3) % 22,
    // with every 97th byte raised by one, so different seeds give different files whose repeats an
    // encoder can match.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>("lumenforge scene data "[(i * seed / 3) % 22] + (i % 97 == 0));
    return bytes;
}

ArchiveBuilder withMain(std::uint16_t flags = 0)
{
    // Adds the marker and a main header with the given flags; callers then add blocks and usually
    // call end().
    ArchiveBuilder b;
    b.marker().mainHeader(flags);
    return b;
}

// One archive that must fail to load, and the text it must fail with.
struct FailureCase {
    const char* what;
    Bytes archive;
    const char* text;
};

std::vector<FailureCase> failureCases()
{
    const Bytes data = bytesOf("some file content");
    auto fileWithFlags = [&](std::uint16_t flags) {
        // Every file block here sets rar::longBlock plus the flag under test, so only that flag
        // decides the outcome.
        return withMain().file("a.bin", data, FileSpec().withFlags(static_cast<std::uint16_t>(rar::longBlock | flags))).end().bytes;
    };
    Bytes badMarker = withMain().end().bytes;
    badMarker[6] = 0x01;  // the RAR 5 marker's seventh byte
    // The last 50 bytes, which are part of the file data, are cut, and no end block is added
    // either.
    Bytes truncated = withMain().file("a.bin", sample(100, 3)).bytes;
    truncated.erase(truncated.end() - 50, truncated.end());
    // These 64 bytes from i * 37 + 11 are not a compressed stream the decoder can accept.
    Bytes garbage(64);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const Bytes text = sample(5000, 5);
    // Half of a valid compressed stream, so decoding runs out of input before 5000 bytes come out.
    Bytes cut = compressed(text);
    cut.resize(cut.size() / 2);

    // In "stored sizes differ" the 17-byte content comes with an UNP_SIZE of 18; in "compressed
    // data shorter than UNP_SIZE" a full 5000-byte stream claims 5001.
    return {
        {"bad marker", badMarker, corrupt},
        {"first block not main", ArchiveBuilder().marker().mainHeader(0, rar::fileBlock).end().bytes, corrupt},
        {"main flag 0x01 (volume)", withMain(0x01).end().bytes, settings},
        {"main flag 0x04 (locked)", withMain(0x04).end().bytes, settings},
        {"main flag 0x80 (encrypted headers)", withMain(0x80).end().bytes, settings},
        {"file flag 0x01", fileWithFlags(0x01), settings},
        {"file flag 0x02", fileWithFlags(0x02), settings},
        {"file flag 0x04", fileWithFlags(0x04), settings},
        {"sub-block flag 0x04", withMain().file("s", data, FileSpec().withType(rar::newSubBlock).withFlags(0x8004)).end().bytes, settings},
        {"UNP_VER 20", withMain().file("a.bin", data, FileSpec().withUnpVer(20)).end().bytes, method},
        {"UNP_VER 36", withMain().file("a.bin", data, FileSpec().withUnpVer(36)).end().bytes, method},
        {"stored sizes differ", withMain().file("a.bin", data, FileSpec().withUnpSize(18)).end().bytes, corrupt},
        {"truncated data", truncated, corrupt},
        {"second main header", withMain().file("a.bin", data).mainHeader().end().bytes, corrupt},
        {"no end block", withMain().file("a.bin", data).bytes, corrupt},
        {"header shorter than its base", withMain().block(0x7C, 0, 3).end().bytes, corrupt},
        {"compressed garbage", withMain().file("a.bin", garbage, FileSpec().withMethod(0x33).withUnpSize(500)).end().bytes, corrupt},
        {"compressed data cut short", withMain().file("a.bin", cut, FileSpec().withMethod(0x33).withUnpSize(5000)).end().bytes, corrupt},
        {"compressed data shorter than UNP_SIZE", withMain().file("a.bin", compressed(text), FileSpec().withMethod(0x33).withUnpSize(5001)).end().bytes, corrupt},
    };
}

TEST(DataArchive, EveryFailureHasItsText)
{
    test::TempFolder folder;
    // One folder serves every case, since writeShow replaces the show each time; the case name
    // goes into any failure message.
    for (const FailureCase& c : failureCases()) {
        test::writeShow(folder / "show", c.archive);
        EXPECT_EQ(loadFailure(folder / "show"), c.text) << c.what;
    }
}

TEST(DataArchive, UnreadableExecutableOrTrailerIsCorrupt)
{
    test::TempFolder folder;
    const Bytes archive = withMain().file("a.bin", bytesOf("x")).end().bytes;
    // A file that does not exist fails with the same text as a damaged one.
    EXPECT_EQ(loadFailure(folder / "missing"), corrupt);

    // Three bytes cannot hold the 4-byte trailer.
    std::ofstream(folder / "tiny", std::ios::binary).write("abc", 3);
    EXPECT_EQ(loadFailure(folder / "tiny"), corrupt);

    // A trailer claiming more bytes than the file holds.
    test::writeShow(folder / "long", archive, bytesOf("MZ"),
                    scramble::trailerFor(static_cast<std::uint32_t>(archive.size() + 3)));
    // Only the 2-byte prefix and the archive come before the trailer, so a length of
    // archive.size() + 3 reaches one byte before the start of the file.
    EXPECT_EQ(loadFailure(folder / "long"), corrupt);
    // 0x40000000 claims 1 GiB, far more than the file holds.
    test::writeShow(folder / "huge", archive, bytesOf("MZ"), scramble::trailerFor(0x40000000));
    EXPECT_EQ(loadFailure(folder / "huge"), corrupt);
    // A trailer one byte short: the marker is read one byte late.
    test::writeShow(folder / "short", archive, bytesOf("MZ"),
                    scramble::trailerFor(static_cast<std::uint32_t>(archive.size() - 1)));
    EXPECT_EQ(loadFailure(folder / "short"), corrupt);
}

TEST(DataArchive, StoredFilesWithServiceAndUnknownBlocksSkipped)
{
    const Bytes textures = bytesOf("TextureList\n");
    const Bytes mesh = sample(3000, 7);
    const Bytes comment = bytesOf("archive comment");
    // Between the files sit blocks of service types and of the unknown types 0x7C and 0x7D, some
    // with rar::longBlock set. All of them must be skipped, while the sub-block named CMT is kept
    // as a file.
    const Bytes archive = ArchiveBuilder()
                              .marker()
                              .mainHeader(rar::mainSolid | 0x0002)
                              .block(rar::commentBlock, 0, 13)
                              .file("textures.bin", textures)
                              .block(rar::extraInfoBlock, 0, 9)
                              .block(rar::oldSubBlock, rar::longBlock, 14, 10)
                              .file("Meshes/Ship.x", mesh)
                              .block(rar::recoveryBlock, 0, 7)
                              .block(rar::signatureBlock, 0, 15)
                              .block(0x7C, 0, 20)
                              .block(0x7D, rar::longBlock, 11, 300)
                              .file("empty.txt", {})
                              .file("CMT", comment, FileSpec().withType(rar::newSubBlock))
                              .end()
                              .bytes;
    // Prefixes of 0, 1 and 4097 bytes put the archive at different offsets, including right at the
    // start of the file.
    for (const std::size_t prefixSize : {0u, 1u, 4097u}) {
        test::TempFolder folder;
        test::writeShow(folder / "show", archive, Bytes(prefixSize, 0x90));
        const DataArchive loaded((folder / "show").c_str());
        const std::map<std::string, Bytes> expected = {
            {"textures.bin", textures}, {"Meshes\\Ship.x", mesh}, {"empty.txt", {}}, {"CMT", comment}};
        EXPECT_EQ(loaded.files(), expected) << "image of " << prefixSize << " bytes";
    }
}

TEST(DataArchive, NamesAndDuplicates)
{
    // Names are the walk's alone, whether a file is stored or compressed (an empty one too).
    const std::string longName(1100, 'n');
    const Bytes text = sample(7000, 11);
    const auto packedFile = FileSpec()
                                .withFlags(static_cast<std::uint16_t>(rar::longBlock | rar::fileDictionary4M))
                                .withMethod(0x33)
                                .withUnpSize(static_cast<std::uint32_t>(text.size()));
    // dup.bin appears twice and keeps the later content. A name stops at its first zero byte, the
    // 1100-character name keeps its first 1023, and slashes become backslashes. The empty name and
    // the name made of a single zero byte both become "".
    const Bytes archive = withMain()
                              .file("dup.bin", bytesOf("first, longer version"))
                              .file(std::string("cut.txt\0ignored", 15), bytesOf("c"))
                              .file(longName, bytesOf("l"))
                              .file("a/b/c.bin", bytesOf("abc"))
                              .file("dup.bin", bytesOf("second"))
                              .file("", compressed(text), packedFile)
                              .file(std::string("\0", 1), compressed(text), packedFile)
                              .end()
                              .bytes;
    test::TempFolder folder;
    test::writeShow(folder / "show", archive);
    const DataArchive loaded((folder / "show").c_str());
    const std::map<std::string, Bytes> expected = {{"dup.bin", bytesOf("second")},
                                                   {"cut.txt", bytesOf("c")},
                                                   {std::string(1023, 'n'), bytesOf("l")},
                                                   {"a\\b\\c.bin", bytesOf("abc")},
                                                   {"", text}};
    EXPECT_EQ(loaded.files(), expected);
}

TEST(DataArchive, FetchLowerCasesAndMovesTheBytesOut)
{
    const Bytes archive = withMain()
                              .file("textures.bin", bytesOf("list"))
                              .file("Readme.TXT", bytesOf("unreachable"))
                              .file("meshes\\ship.x", bytesOf("mesh"))
                              .end()
                              .bytes;
    test::TempFolder folder;
    test::writeShow(folder / "show", archive);
    DataArchive loaded((folder / "show").c_str());

    // fetch lower-cases the requested name but not the stored ones, and moves the bytes into the
    // output, replacing what the output held.
    Bytes bytes = bytesOf("previous content");
    EXPECT_TRUE(loaded.fetch("TEXTURES.BIN", bytes));
    EXPECT_EQ(bytes, bytesOf("list"));
    EXPECT_TRUE(loaded.fetch("textures.bin", bytes));
    EXPECT_TRUE(bytes.empty()) << "a second fetch finds the emptied entry";

    EXPECT_TRUE(loaded.fetch("Meshes\\Ship.X", bytes));
    EXPECT_EQ(bytes, bytesOf("mesh"));

    // A failed fetch still empties the output, so "kept?" is gone afterwards, while files() still
    // holds the capitalised entry untouched.
    bytes = bytesOf("kept?");
    EXPECT_FALSE(loaded.fetch("Readme.TXT", bytes)) << "capitalised entries cannot be fetched";
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(loaded.fetch("missing.bin", bytes));
    EXPECT_EQ(loaded.files().at("Readme.TXT"), bytesOf("unreachable"));
}

TEST(DataArchive, CompressedFilesSubBlocksAndSolidChains)
{
    const Bytes first = sample(20000, 3);
    const Bytes second = sample(30000, 5);
    const Bytes third = sample(7000, 11);
    Lz29Encoder encoder(LzLevel::forLevel(2));
    // The second stream is packed with solid on, continuing from the first, and its header sets
    // rar::fileSolid. It decodes only if the loader continues from first.bin across the stored
    // file between them.
    const Bytes packedFirst = encoder.compress(first, {}, false);
    const Bytes packedSecond = encoder.compress(second, {}, true);
    const Bytes packedThird = compressed(third);
    // Builds headers for method 0x33 data: longBlock, the 4 MiB dictionary bit, any extra flag,
    // and UNP_SIZE taken from the unpacked size.
    const auto compressedFile = [](std::uint8_t type, std::uint16_t flags, const Bytes& data) {
        return FileSpec()
            .withType(type)
            .withFlags(static_cast<std::uint16_t>(rar::longBlock | rar::fileDictionary4M | flags))
            .withMethod(0x33)
            .withUnpSize(static_cast<std::uint32_t>(data.size()));
    };
    const Bytes archive = withMain(rar::mainSolid)
                              .file("first.bin", packedFirst, compressedFile(rar::fileBlock, 0, first))
                              .file("stored.bin", bytesOf("between"))
                              .file("second.bin", packedSecond, compressedFile(rar::fileBlock, rar::fileSolid, second))
                              .file("sub", packedThird, compressedFile(rar::newSubBlock, 0, third))
                              .end()
                              .bytes;
    test::TempFolder folder;
    test::writeShow(folder / "show", archive);
    const DataArchive loaded((folder / "show").c_str());
    const std::map<std::string, Bytes> expected = {
        {"first.bin", first}, {"stored.bin", bytesOf("between")}, {"second.bin", second}, {"sub", third}};
    EXPECT_EQ(loaded.files(), expected);
}

TEST(DataArchive, NoFilesDictionaryBitsChangeWhatIsUnpacked)
{
    // Noise, then its start again 2.25 MiB back: further than a small window reaches. Each
    // dictionary value a header can carry (0xE0 included) must unpack the same bytes.
    Bytes data(9u << 18);
    // A fixed seed keeps the noise, and so the packed size, the same on every run.
    std::mt19937 random(23);
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>(random());
    std::copy(data.begin(), data.begin() + (1 << 18), data.end() - (1 << 18));
    Lz29Encoder encoder(LzLevel::forLevel(1));
    const Bytes packed = encoder.compress(data, {}, false);
    // Noise does not compress, so only a match over the 262144 repeated bytes can save 200000 or
    // more.
    ASSERT_LT(packed.size(), data.size() - 200000) << "the repeat must be packed as a match";
    ArchiveBuilder archive = withMain();
    std::map<std::string, Bytes> expected;
    // bits << 5 for bits 0 to 7 sets each value from 0x00 to 0xE0 of flag bits 5 to 7, one file
    // per value, all with the same packed data.
    for (std::uint16_t bits = 0; bits < 8; ++bits) {
        const std::string name = "dictionary" + std::to_string(bits) + ".bin";
        archive.file(name, packed,
                     FileSpec()
                         .withFlags(static_cast<std::uint16_t>(rar::longBlock | bits << 5))
                         .withMethod(0x33)
                         .withUnpSize(static_cast<std::uint32_t>(data.size())));
        expected[name] = data;
    }
    test::TempFolder folder;
    test::writeShow(folder / "show", archive.end().bytes);
    const DataArchive loaded((folder / "show").c_str());
    // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing megabytes of bytes.
    for (const auto& [name, bytes] : expected)
        EXPECT_TRUE(loaded.files().at(name) == bytes) << name;
}

// What loading a show did in a child process whose address space may grow by `headroom`
// bytes at most (0: no limit): its failure text and how far its resident memory grew.
struct ChildLoad {
    std::string failure;
    long residentGrowthKb = 0;
};

long residentKb()
{
    // The second field of /proc/self/statm is the resident size in pages, converted here to KiB.
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__;
// either one sets addressSanitizerBuild.
#define LF_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LF_ADDRESS_SANITIZER)
constexpr bool addressSanitizerBuild = true;
#else
constexpr bool addressSanitizerBuild = false;
#endif

ChildLoad loadInChild(const std::filesystem::path& show, std::size_t headroom)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {"no pipe"};
    const pid_t child = fork();
    // In the child: measure memory, optionally cap the address space, load the show, then write
    // "<KiB grown> <failure text>" to the pipe.
    if (child == 0) {
        close(channel[0]);
        const long before = residentKb();
        if (headroom > 0) {
            // The first statm field is the whole address space in pages. The cap is that plus
            // headroom, set as both the soft and the hard limit, so allocations beyond it fail.
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + headroom;
            const rlimit space{limit, limit};
            setrlimit(RLIMIT_AS, &space);
        }
        const std::string failure = loadFailure(show);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is the peak resident size, in KiB on Linux, so the difference is the highest
        // growth reached during the load.
        const std::string report = std::to_string(usage.ru_maxrss - before) + " " + failure;
        [[maybe_unused]] const ssize_t written = write(channel[1], report.data(), report.size());
        // _exit skips destructors and exit handlers, so the forked copy of the test process does
        // not run the framework's shutdown or flush buffers it inherited.
        _exit(0);
    }
    // The parent closes its write end so that read sees end of file once the child has written and
    // exited; afterwards it reaps the child.
    close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    waitpid(child, nullptr, 0);
    ChildLoad load;
    // The report is the number, one space, then the failure text. A child that dies before writing
    // leaves an empty report, which gives a growth of 0 and an empty failure text, the same as a
    // load that did not fail.
    std::istringstream in(report);
    in >> load.residentGrowthKb;
    in.get();
    std::getline(in, load.failure);
    return load;
}

TEST(DataArchive, MemoryFollowsTheBytesUnpackedNotTheSizeClaimed)
{
    // A claim alone commits nothing: the load ends with the archive's error text once the data
    // runs out, its memory no larger than what was unpacked. A claim whose bytes do arrive but
    // cannot be held ends with the same text.
    const Bytes real = sample(3u << 20, 7);
    const Bytes zeros(64u << 20, 0);
    // UNP_SIZE is written in two 32-bit halves with rar::fileLarge: 1 << 30 has a high half of 0,
    // and 1 << 40 has a low half of 0 and a high half of 256.
    const auto claiming = [](std::uint64_t size) {
        return FileSpec()
            .withFlags(static_cast<std::uint16_t>(rar::longBlock | rar::fileDictionary4M | rar::fileLarge))
            .withMethod(0x33)
            .withUnpSize(static_cast<std::uint32_t>(size))
            .withUnpSizeHigh(static_cast<std::uint32_t>(size >> 32));
    };
    const struct {
        const char* what;
        Bytes archive;
        std::size_t headroom;
    } cases[] = {
        {"3 MiB claiming 1 GiB", withMain().file("a.bin", compressed(real), claiming(1u << 30)).end().bytes, 0},
        {"3 MiB claiming 1 TiB",
         withMain().file("a.bin", compressed(real), claiming(std::uint64_t{1} << 40)).end().bytes, 0},
        {"64 MiB with 32 MiB to hold them",
         withMain().file("a.bin", compressed(zeros), claiming(zeros.size())).end().bytes, 32u << 20},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        // AddressSanitizer's allocator ends the process when an address-space limit refuses
        // it, where the plain allocator throws: the limited case only runs without it.
        if (c.headroom > 0 && addressSanitizerBuild)
            continue;
        test::writeShow(folder / "show", c.archive);
        const ChildLoad load = loadInChild(folder / "show", c.headroom);
        EXPECT_EQ(load.failure, corrupt) << c.what;
        // 128 * 1024 KiB is 128 MiB, well under either of the claimed sizes 1 GiB and 1 TiB.
        EXPECT_LT(load.residentGrowthKb, 128 * 1024) << c.what;
    }
}

TEST(DataArchive, LargeFilesAcrossReadChunksAndReplacedEntries)
{
    // Stored files larger than one read chunk (1 MiB), and a name whose compressed later
    // version replaces a larger stored one.
    const Bytes big = sample((5u << 19) + 17, 7);
    const Bytes exactChunk = sample(1u << 20, 13);
    const Bytes replacement = sample(300000, 5);
    // same.bin is first a stored 2.5 MiB file and then a compressed 300000-byte one, and the later
    // one must fully replace the larger earlier content.
    const Bytes archive = withMain()
                              .file("big.bin", big)
                              .file("same.bin", big)
                              .file("chunk.bin", exactChunk)
                              .file("same.bin", compressed(replacement),
                                    FileSpec()
                                        .withFlags(static_cast<std::uint16_t>(rar::longBlock | rar::fileDictionary4M))
                                        .withMethod(0x33)
                                        .withUnpSize(static_cast<std::uint32_t>(replacement.size())))
                              .end()
                              .bytes;
    test::TempFolder folder;
    test::writeShow(folder / "show", archive);
    const DataArchive loaded((folder / "show").c_str());
    const std::map<std::string, Bytes> expected = {
        {"big.bin", big}, {"chunk.bin", exactChunk}, {"same.bin", replacement}};
    EXPECT_EQ(loaded.files(), expected);
}

} // namespace
