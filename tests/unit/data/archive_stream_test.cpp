/*
 * Checks ArchiveStream over a show file built by test::writeShow, which is an image prefix, then
 * the archive, then a trailer. archiveStart and archiveEnd bound the archive inside the file, and
 * tell and seek work in file offsets. Reads return the descrambled archive bytes, and each read
 * can update the global progressReport loading screen.
 */
#include "archive_builder.h"

#include "data/archive_stream.h"
#include "services/singletons.h"
#include "shell/loading_screen.h"
#include "tests/support/installed_device.h"

#include <gtest/gtest.h>

namespace {

// Each byte differs from its neighbours and, through the i / 256 term, from the byte 256 places
// away, so a read from the wrong offset shows up: index 0 gives 0, while index 256 gives 1792 + 1
// = 1793, stored as 1.
test::Bytes pattern(std::size_t size)
{
    test::Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

TEST(ArchiveStream, ReadsDescrambledBytesFromAnyOffset)
{
    test::TempFolder folder;
    const auto archive = pattern(1000);
    const auto prefix = test::bytesOf("stand-in image of odd length");
    test::writeShow(folder / "show", archive, prefix);

    ArchiveStream stream((folder / "show").c_str());
    // The prefix has no fixed size, so the archive's bounds must be found from the file itself;
    // the stream starts positioned at the archive.
    EXPECT_EQ(stream.archiveStart(), prefix.size());
    EXPECT_EQ(stream.archiveEnd(), prefix.size() + archive.size());
    EXPECT_EQ(stream.tell(), stream.archiveStart());

    // Offsets on both sides of 256 and 512, and the last full ten bytes (990 to 999), are each
    // checked for content and for the position after the read.
    for (const DWORD at : {0u, 1u, 255u, 256u, 513u, 990u}) {
        stream.seek(stream.archiveStart() + at);
        std::uint8_t got[10];
        stream.read(got, 10);
        EXPECT_EQ(test::Bytes(got, got + 10), test::Bytes(archive.begin() + at, archive.begin() + at + 10))
            << "offset " << at;
        EXPECT_EQ(stream.tell(), stream.archiveStart() + at + 10);
    }
}

TEST(ArchiveStream, ZeroByteReadLeavesTheBufferAndShortReadFails)
{
    test::TempFolder folder;
    test::writeShow(folder / "show", pattern(16));
    ArchiveStream stream((folder / "show").c_str());
    std::uint8_t untouched[4] = {1, 2, 3, 4};
    // A read of zero bytes must write nothing.
    stream.read(untouched, 0);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[3], 4);

    // The archive is followed only by the 4-byte trailer, so 21 bytes cannot be read.
    std::uint8_t buffer[32];
    try {
        stream.read(buffer, 21);
        FAIL() << "a short read must fail";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Data file is corrupt");
    }
}

TEST(ArchiveStream, ProgressIsRedrawnOnlyInStepsOfNineOrMore)
{
    test::TempFolder folder;
    test::writeShow(folder / "show", pattern(1000));
    lftest::InstalledDevice installed;  // the loading screen draws on a recording device
    LoadingScreen screen;
    screen.stage = 0;
    progressReport = &screen;
    {
        ArchiveStream stream((folder / "show").c_str());
        int expected = 0;  // the last percentage drawn
        // Mirrors the redraw rule: the percentage of the 1000-byte archive read so far is drawn
        // only when it is at least 9 above the last one drawn, so a step back never redraws.
        auto check = [&](DWORD readSize) {
            std::uint8_t buffer[300];
            stream.read(buffer, readSize);
            const int percent =
                static_cast<int>((stream.tell() - stream.archiveStart()) * 100 / 1000);
            if (percent >= expected + 9)
                expected = percent;
            ASSERT_DOUBLE_EQ(screen.progress, loadingProgress(0, expected));
        };
        for (int i = 0; i < 200; ++i)
            check(1);   // 0.1 % per read: redraws at 9, 18
        check(250);     // to 45 %
        stream.seek(stream.archiveStart());
        check(100);     // back to 10 %: no redraw
        // From offset 500, reading 300 reaches 80 %, which is 35 past the 45 last drawn, so it
        // redraws; the final 200 bytes give 100, which is 20 past 80.
        stream.seek(stream.archiveStart() + 500);
        check(300);     // 80 %
        check(200);     // 100 %
        EXPECT_EQ(expected, 100);
    }
    // progressReport is a global; clearing it before the screen goes out of scope keeps a dangling
    // pointer out of later tests.
    progressReport = nullptr;
}

} // namespace
