/*
 * Tests the GDI calls on memory device contexts: loading bitmaps registered from BMP bytes,
 * reading pixels, stretching in two modes, clipping and object lifetime. The fixture registers a
 * 2x2 picture and creates a screen-compatible DC. It then loads the bitmap and selects it into a
 * source DC that each test copies from. TearDown reselects the previous object before deleting,
 * because a bitmap still selected into a DC is not deleted.
 */
#include "platform/win32/windows.h"

#include "bitmap_fixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr WORD kPicture = 7001;

class Gdi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two columns, red and blue, over two rows: a left half and a right half.
        win32::registerResource(win32::ResourceKind::bitmap, kPicture,
                                makeBmp(2, 2, {0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF}));
        screen = CreateCompatibleDC(nullptr);
        ASSERT_NE(screen, nullptr);
        picture = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPicture));
        ASSERT_NE(picture, nullptr);
        source = CreateCompatibleDC(screen);
        // The object displaced here is kept so TearDown can select it back.
        previous = SelectObject(source, picture);
        ASSERT_NE(previous, nullptr);
    }

    void TearDown() override
    {
        SelectObject(source, previous);
        EXPECT_TRUE(DeleteObject(picture));
        EXPECT_TRUE(DeleteDC(source));
        EXPECT_TRUE(DeleteDC(screen));
    }

    HDC screen = nullptr;
    HDC source = nullptr;
    HBITMAP picture = nullptr;
    HGDIOBJ previous = nullptr;
};

TEST_F(Gdi, LoadsRegisteredBitmapsOnly)
{
    BITMAP description{};
    ASSERT_EQ(GetObjectA(picture, sizeof description, &description), static_cast<int>(sizeof description));
    EXPECT_EQ(description.bmWidth, 2);
    EXPECT_EQ(description.bmHeight, 2);
    EXPECT_EQ(GetPixel(source, 0, 0), colorRef(0xFF0000));
    EXPECT_EQ(GetPixel(source, 1, 1), colorRef(0x0000FF));
    // x = 2 lies past the two-pixel width.
    EXPECT_EQ(GetPixel(source, 2, 0), CLR_INVALID);

    // A BM header cut short does not load. An unregistered id, a null instance and a resource name
    // given as a string also yield null.
    const std::vector<BYTE> damaged = {'B', 'M', 0, 0, 1};
    win32::registerResource(win32::ResourceKind::bitmap, 7002, damaged);
    EXPECT_EQ(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(7002)), nullptr);
    EXPECT_EQ(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(7003)), nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(kPicture)), nullptr);
    EXPECT_EQ(LoadBitmapA(GetModuleHandleA(nullptr), "named"), nullptr);
}

TEST_F(Gdi, StretchesWithEachMode)
{
    HDC target = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 8, 2);
    const HGDIOBJ initial = SelectObject(target, canvas);

    // Nearest pixel: the left half red, the right half blue.
    EXPECT_EQ(SetStretchBltMode(target, COLORONCOLOR), BLACKONWHITE);
    // Two source columns over eight target columns give each column four pixels, so x = 3 is red
    // and x = 4 is blue. SetStretchBltMode returns the previous mode, which starts as
    // BLACKONWHITE.
    ASSERT_TRUE(StretchBlt(target, 0, 0, 8, 2, source, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(target, 3, 0), colorRef(0xFF0000));
    EXPECT_EQ(GetPixel(target, 4, 1), colorRef(0x0000FF));

    // HALFTONE averages the source area: one pixel over the whole picture is the mean.
    EXPECT_EQ(SetStretchBltMode(target, HALFTONE), COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(target, 0, 0, 1, 1, source, 0, 0, 2, 2, SRCCOPY));
    // Each channel is the mean of 0xFF and 0, rounded down to 0x7F.
    EXPECT_EQ(GetPixel(target, 0, 0), colorRef(0x7F007F));

    SelectObject(target, initial);
    EXPECT_TRUE(DeleteObject(canvas));
    EXPECT_TRUE(DeleteDC(target));
}

TEST_F(Gdi, ClipsToBothSurfacesAndRefusesBadArguments)
{
    HDC target = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 4, 4);
    const HGDIOBJ initial = SelectObject(target, canvas);

    // Far outside the destination, and a source rectangle mostly outside the picture.
    EXPECT_TRUE(StretchBlt(target, -100, -100, 1000, 1000, source, 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(StretchBlt(target, 2, 2, 100, 100, source, 1, 1, 50, 50, SRCCOPY));
    EXPECT_TRUE(StretchBlt(target, 0, 0, 4, 4, source, -10, -10, 5, 5, SRCCOPY));
    // Extreme coordinates are accepted and clipped rather than refused.
    EXPECT_TRUE(StretchBlt(target, INT_MIN, INT_MIN, INT_MAX, INT_MAX, source, INT_MAX, INT_MIN, INT_MAX, INT_MAX,
                           SRCCOPY));
    EXPECT_TRUE(StretchBlt(target, INT_MAX, 0, INT_MAX, 4, source, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(target, 3, 3), colorRef(0x0000FF));

    // A zero width, a negative source height, an unsupported raster operation and a null source DC
    // all fail. An unknown stretch mode returns 0.
    EXPECT_FALSE(StretchBlt(target, 0, 0, 0, 4, source, 0, 0, 2, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(target, 0, 0, 4, 4, source, 0, 0, 2, -2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(target, 0, 0, 4, 4, source, 0, 0, 2, 2, 0x00EE0086));
    EXPECT_FALSE(StretchBlt(target, 0, 0, 4, 4, nullptr, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(SetStretchBltMode(target, 99), 0);

    // A bitmap selected into a DC is not deleted.
    EXPECT_FALSE(DeleteObject(canvas));
    SelectObject(target, initial);
    EXPECT_TRUE(DeleteObject(canvas));
    EXPECT_FALSE(DeleteObject(canvas));
    // A deleted bitmap can no longer be selected.
    EXPECT_EQ(SelectObject(target, canvas), nullptr);
    EXPECT_TRUE(DeleteDC(target));
    // Deleting the same DC twice fails the second time.
    EXPECT_FALSE(DeleteDC(target));
}

}  // namespace
