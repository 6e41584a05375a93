/*
 * Checks how relative paths become archive names and which names are refused, then how a content
 * folder is gathered into a list of entries. `archiveNameFor` lowercases a path and turns its
 * separators into backslashes. For a path it will not take, it throws a `std::runtime_error` whose
 * text gives the reason. `collectContent` walks a folder and returns one entry per file, with its
 * archive name and size, ordered by archive name. When two files map to the same name, it throws
 * and names both paths.
 */
#include "archive_builder.h"
#include "content_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(ContentFolder, ArchiveNamesAreLowerCaseWithBackslashes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"textures.bin", "textures.bin"},
        {"Textures.BIN", "textures.bin"},
        {"Meshes/Ship.X", "meshes\\ship.x"},
        {"a/b/c d-e_f.txt", "a\\b\\c d-e_f.txt"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(archiveNameFor(path), name) << path;
}

TEST(ContentFolder, NamesThePlayerCouldNotFetchAreRefused)
{
    // Each case pairs a bad path with a substring its error message must contain: a backslash
    // inside a name, a byte outside printable ASCII, or a name of 1024 characters.
    const std::pair<std::string, const char*> cases[] = {
        {"back\\slash.txt", "backslash"},
        {"caf\xC3\xA9.txt", "printable ASCII"},
        {"tab\there", "printable ASCII"},
        {std::string(1024, 'x'), "1023"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            archiveNameFor(path);
            // Reached only when no exception is thrown; an exception of another type would escape
            // the loop and fail the test itself.
            ADD_FAILURE() << path << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
    // 1023 characters is the longest name taken, so this and the 1024 case above pin the limit
    // from both sides.
    EXPECT_EQ(archiveNameFor(std::string(1023, 'x')).size(), 1023u);
}

TEST(ContentFolder, CollectsRegularFilesInNameOrderAndRefusesCollisions)
{
    test::TempFolder folder;
    std::filesystem::create_directories(folder / "content/Sub");
    std::ofstream(folder / "content/b.txt") << "b";
    std::ofstream(folder / "content/Sub/A.bin") << "aa";
    // A zero-length file is still a regular file and must appear in the list.
    std::ofstream(folder / "content/empty") << "";
    const auto files = collectContent(folder / "content");
    ASSERT_EQ(files.size(), 3u);
    // Entries are ordered by lowercased archive name, so "b.txt" < "empty" < "sub\a.bin", whatever
    // order the folder walk returns.
    EXPECT_EQ(files[0].archiveName, "b.txt");
    EXPECT_EQ(files[1].archiveName, "empty");
    EXPECT_EQ(files[2].archiveName, "sub\\a.bin");
    EXPECT_EQ(files[2].size, 2u);

    // B.TXT lowercases to the same archive name as b.txt, so a second pass over the folder must
    // now fail.
    std::ofstream(folder / "content/B.TXT") << "B";
    try {
        collectContent(folder / "content");
        ADD_FAILURE() << "b.txt and B.TXT collide";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("B.TXT"), std::string::npos) << text;
        EXPECT_NE(text.find("b.txt"), std::string::npos) << text;
    }
}

} // namespace
