#include "display/settings_dialog.h"

#include <gtest/gtest.h>

namespace {

D3DDISPLAYMODE mode(UINT width, UINT height, UINT refresh, D3DFORMAT format)
{
    return D3DDISPLAYMODE{width, height, refresh, format};
}

std::string describe(const D3DDISPLAYMODE& m)
{
    return std::to_string(m.Width) + "x" + std::to_string(m.Height) + "@" +
           std::to_string(m.RefreshRate) + "/" + std::to_string(m.Format);
}

TEST(BitsPerPixel, CountsTheRgbFormatsAndNothingElse)
{
    EXPECT_EQ(bitsPerPixel(D3DFMT_R8G8B8), 24);
    EXPECT_EQ(bitsPerPixel(D3DFMT_A8R8G8B8), 32);
    EXPECT_EQ(bitsPerPixel(D3DFMT_X8R8G8B8), 32);
    EXPECT_EQ(bitsPerPixel(D3DFMT_R5G6B5), 16);
    EXPECT_EQ(bitsPerPixel(D3DFMT_X1R5G5B5), 15);
    EXPECT_EQ(bitsPerPixel(D3DFMT_A1R5G5B5), 15);
    EXPECT_EQ(bitsPerPixel(D3DFMT_P8), 0);
    EXPECT_EQ(bitsPerPixel(D3DFMT_A4R4G4B4), 0);
}

TEST(SnapMode, TakesTheEqualModeElseTheGreatestBelowElseTheFirst)
{
    const D3DDISPLAYMODE wanted = mode(1024, 768, 200, D3DFMT_X8R8G8B8);
    struct Case {
        const char* what;
        std::vector<D3DDISPLAYMODE> modes;
        D3DDISPLAYMODE expected;
    };
    const Case cases[] = {
        {"equal mode, format taken from the list",
         {mode(640, 480, 60, D3DFMT_R5G6B5), mode(1024, 768, 200, D3DFMT_A8R8G8B8),
          mode(1280, 1024, 60, D3DFMT_X8R8G8B8)},
         mode(1024, 768, 200, D3DFMT_A8R8G8B8)},
        {"list starts below: greatest mode below the wanted one",
         {mode(640, 480, 60, D3DFMT_X8R8G8B8), mode(1024, 768, 60, D3DFMT_X8R8G8B8),
          mode(800, 600, 85, D3DFMT_X8R8G8B8), mode(1280, 1024, 60, D3DFMT_X8R8G8B8)},
         mode(1024, 768, 60, D3DFMT_X8R8G8B8)},
        {"list starts above: the first mode",
         {mode(1280, 1024, 60, D3DFMT_X8R8G8B8), mode(800, 600, 60, D3DFMT_X8R8G8B8)},
         mode(1280, 1024, 60, D3DFMT_X8R8G8B8)},
        {"refresh rate before bits per pixel: a faster 16-bit mode wins",
         {mode(640, 480, 60, D3DFMT_X8R8G8B8), mode(1024, 768, 75, D3DFMT_X8R8G8B8),
          mode(1024, 768, 85, D3DFMT_R5G6B5)},
         mode(1024, 768, 85, D3DFMT_R5G6B5)},
        {"empty list leaves the wanted mode", {}, wanted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(snapMode(wanted, c.modes)), describe(c.expected)) << c.what;
}

TEST(SnapMode, ARemembered32BitModeSnapsToTheListed32BitFormat)
{
    const std::vector<D3DDISPLAYMODE> modes{mode(800, 600, 60, D3DFMT_A8R8G8B8),
                                            mode(800, 600, 60, D3DFMT_R5G6B5)};
    EXPECT_EQ(describe(snapMode(mode(800, 600, 60, D3DFMT_X8R8G8B8), modes)),
              describe(mode(800, 600, 60, D3DFMT_A8R8G8B8)));
}

TEST(ModeLess, ComparesWidthHeightRefreshThenDepth)
{
    EXPECT_TRUE(modeLess(mode(800, 600, 60, D3DFMT_X8R8G8B8), mode(1024, 480, 60, D3DFMT_R5G6B5)));
    EXPECT_TRUE(modeLess(mode(800, 480, 85, D3DFMT_X8R8G8B8), mode(800, 600, 60, D3DFMT_R5G6B5)));
    EXPECT_TRUE(modeLess(mode(800, 600, 60, D3DFMT_X8R8G8B8), mode(800, 600, 75, D3DFMT_R5G6B5)));
    EXPECT_TRUE(modeLess(mode(800, 600, 60, D3DFMT_R5G6B5), mode(800, 600, 60, D3DFMT_A8R8G8B8)));
    EXPECT_FALSE(modeLess(mode(800, 600, 60, D3DFMT_A8R8G8B8), mode(800, 600, 60, D3DFMT_X8R8G8B8)));
}

}  // namespace
