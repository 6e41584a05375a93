/*
 * Checks TextureLibrary, which reads textures.bin, opens each listed picture from the archive and
 * picks a texture format from the record's code and the device's support. Entries are found by
 * file name, next to the fixed "<Target 1>" to "<Target 4>" entries. Loading reports progress
 * through the global progressReport, and bind sets the texture together with the record's
 * alpha-test threshold.
 */
#include "resources/texture_library.h"

#include "resource_fixture.h"
#include "shell/loading_screen.h"

#include <gtest/gtest.h>

namespace {

using lftest::ResourceFixture;

TEST(ChooseTextureFormat, FollowsTheFormatTable)
{
    // A compressed request takes DXT1 for codes 0 and 2 and DXT3 for 1 and 3 when supported; codes
    // 2–4 otherwise give L8, A8L8 and V8U8; anything unsupported, or an unknown code like 9, falls
    // back to A8R8G8B8.
    const TextureFormatSupport all{true, true, true, true, true};
    const TextureFormatSupport none{};
    struct Case {
        std::int32_t code;
        bool compression;
        D3DFORMAT withAll, withNone;
    };
    const Case cases[] = {
        {0, false, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, {0, true, D3DFMT_DXT1, D3DFMT_A8R8G8B8},
        {1, false, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, {1, true, D3DFMT_DXT3, D3DFMT_A8R8G8B8},
        {2, false, D3DFMT_L8, D3DFMT_A8R8G8B8},       {2, true, D3DFMT_DXT1, D3DFMT_A8R8G8B8},
        {3, false, D3DFMT_A8L8, D3DFMT_A8R8G8B8},     {3, true, D3DFMT_DXT3, D3DFMT_A8R8G8B8},
        {4, false, D3DFMT_V8U8, D3DFMT_A8R8G8B8},     {4, true, D3DFMT_V8U8, D3DFMT_A8R8G8B8},
        {9, true, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseTextureFormat(c.code, c.compression, all), c.withAll) << c.code << c.compression;
        EXPECT_EQ(chooseTextureFormat(c.code, c.compression, none), c.withNone) << c.code << c.compression;
    }
    // Only L8 missing: a compressed code 2 without DXT1 falls back to the plain choice.
    const TextureFormatSupport l8Only{false, false, true, false, false};
    EXPECT_EQ(chooseTextureFormat(2, true, l8Only), D3DFMT_L8);
}

class TextureLibraryTest : public ResourceFixture {};

TEST_F(TextureLibraryTest, LoadsListedPicturesAndReportsProgressPerKey)
{
    addFile("a.ppm", lftest::tinyPicture());
    addFile("b.ppm", lftest::tinyPicture());
    addFile("c.ppm", lftest::tinyPicture());
    addTextureList({{"a.ppm", 0}, {"b.ppm", 2}, {"c.ppm", 1}}, 40);
    display().supportsL8 = true;
    openArchive();
    LoadingScreen screen;
    // progressReport points at the local screen only while the library is built and is reset
    // afterwards, so nothing later writes to it.
    progressReport = &screen;
    screen.stage = 1;
    TextureLibrary library;
    progressReport = nullptr;

    // Three records and "Type": the last report is 75 per cent of stage 1.
    EXPECT_DOUBLE_EQ(screen.progress, loadingProgress(1, 75));
    const TextureEntry* b = library.find("b.ppm");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->texture, nullptr);
    // The second listed record gets index 5, the same index as the second record in the
    // duplicate-name test.
    EXPECT_EQ(b->index, 5);
    EXPECT_EQ(b->width, 2u);
    D3DSURFACE_DESC desc{};
    b->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_L8);
    // Code 2 with L8 support gives an L8 texture in the managed pool, at the picture's 2 x 2 size.
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

    device().clearCalls();
    library.bind(1, *b);
    EXPECT_EQ(device().texture(1), b->texture);
    EXPECT_EQ(device().renderState(D3DRS_ALPHATESTENABLE), 1u);
    // bind turns alpha testing on with the record's testing_threshold, 40, as its reference value.
    EXPECT_EQ(device().renderState(D3DRS_ALPHAREF), 40u);
}

TEST_F(TextureLibraryTest, MissingPictureEndsStartUpWithItsName)
{
    addTextureList({{"gone.png", 0}});
    openArchive();
    try {
        TextureLibrary library;
        FAIL() << "no failure raised";
    } catch (const std::string& text) {
        // A missing picture throws a std::string that names the file.
        EXPECT_EQ(text, "Cannot open texture file \"gone.png\"");
    }
}

TEST_F(TextureLibraryTest, UndecodablePictureLeavesAnEntryWithoutTexture)
{
    addFile("bad.png", std::string("not a picture"));
    addTextureList({{"bad.png", 0}});
    openArchive();
    TextureLibrary library;

    const TextureEntry* entry = library.find("bad.png");
    ASSERT_NE(entry, nullptr);
    // Binding an entry without texture clears the stage and leaves alpha testing off.
    EXPECT_EQ(entry->texture, nullptr);
    library.bind(0, *entry);
    EXPECT_EQ(device().texture(0), nullptr);
    EXPECT_EQ(device().renderState(D3DRS_ALPHATESTENABLE), 0u);
}

TEST_F(TextureLibraryTest, LaterEntryOfTheSameNameReplacesTheFirst)
{
    addFile("a.ppm", lftest::tinyPicture());
    addTextureList({{"a.ppm", 0}, {"a.ppm", 1}});
    openArchive();
    TextureLibrary library;

    // The first entry took the bytes out of the archive; the second finds the file empty, so
    // its texture cannot be made, and it is the one the name finds.
    const TextureEntry* entry = library.find("a.ppm");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->index, 5);
    EXPECT_EQ(entry->texture, nullptr);
}

TEST_F(TextureLibraryTest, WithoutTextureListTheLibraryIsEmpty)
{
    // Without textures.bin not even the target entries exist.
    openArchive();
    TextureLibrary library;
    EXPECT_EQ(library.find("<Target 1>"), nullptr);
    EXPECT_EQ(library.find("a.ppm"), nullptr);
}

TEST_F(TextureLibraryTest, TargetEntriesOfAnEmptyList)
{
    addTextureList({});
    openArchive();
    TextureLibrary library;
    EXPECT_NE(library.find("<Target 1>"), nullptr);
    EXPECT_NE(library.find("<Target 4>"), nullptr);
    // Only targets 1 to 4 exist, and names match case-sensitively.
    EXPECT_EQ(library.find("<Target 0>"), nullptr);
    EXPECT_EQ(library.find("<Target 5>"), nullptr);
    EXPECT_EQ(library.find("<target 1>"), nullptr);
    // No render-target library yet: the entries hold no texture.
    EXPECT_EQ(library.find("<Target 1>")->texture, nullptr);
}

}  // namespace
