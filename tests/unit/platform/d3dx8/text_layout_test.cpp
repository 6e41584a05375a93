/*
 * Checks placeText against glyph advances and line metrics fixed in the test, so every pen
 * position, baseline and bound can be worked out by hand. The first test runs one string through
 * several format flag sets in a fixed box. The second feeds every kind of line end and checks
 * three things: line-end characters make no glyphs, each break moves the baseline 16 pixels down,
 * and a single-line format runs straight past a line feed.
 */
#include "platform/d3dx8/text_layout.h"

#include <gtest/gtest.h>

namespace lf::d3dx {
namespace {

// Every visible character is 10 pixels wide except "W", 20; lines 16 high with ascent 12.
int advanceOf(char32_t ch)
{
    return ch == U'W' ? 20 : 10;
}

constexpr LineMetrics metrics{16, 12};

TEST(TextLayout, AlignsSingleLinesInTheBox)
{
    const TextBox box{100, 50, 300, 150}; // 200 wide, 100 high
    // "AWB" is 10 + 20 + 10 = 40 wide. Centring gives 100 + 80 = 180 and right alignment gives
    // 260. The top baseline is 50 + 12 = 62, vertical centre gives 50 + 42 + 12 = 104 and bottom
    // gives 150 - 16 + 12 = 146.
    const struct {
        const char* name;
        std::uint32_t format;
        int firstPen, baseline;
    } cases[] = {
        {"left top", textFormat::singleLine, 100, 62},
        {"centre", textFormat::singleLine | textFormat::center, 100 + (200 - 40) / 2, 62},
        {"right", textFormat::singleLine | textFormat::right, 300 - 40, 62},
        {"vertical centre", textFormat::singleLine | textFormat::verticalCenter, 100, 50 + (100 - 16) / 2 + 12},
        {"bottom", textFormat::singleLine | textFormat::bottom, 100, 150 - 16 + 12},
        {"bottom without single line is top", textFormat::bottom, 100, 62},
    };
    for (const auto& c : cases) {
        const TextPlacement p = placeText(U"AWB", c.format, box, metrics, advanceOf);
        ASSERT_EQ(p.glyphs.size(), 3u) << c.name;
        EXPECT_EQ(p.glyphs[0].penX, c.firstPen) << c.name;
        EXPECT_EQ(p.glyphs[1].penX, c.firstPen + 10) << c.name;
        EXPECT_EQ(p.glyphs[2].penX, c.firstPen + 30) << c.name;
        EXPECT_EQ(p.glyphs[0].baseline, c.baseline) << c.name;
        EXPECT_EQ(p.bounds.right - p.bounds.left, 40) << c.name;
        EXPECT_EQ(p.bounds.bottom - p.bounds.top, 16) << c.name;
        EXPECT_EQ(p.bounds.top, c.baseline - 12) << c.name;
    }
}

TEST(TextLayout, BreaksLinesAtEachKindOfLineEnd)
{
    // "\r\n" counts as one break, while "\r\r" leaves an empty line that still takes its height.
    // So line baselines step 12, 28, 44, 60, 76, 92, and only 76 carries no glyph. The zero-high
    // box still places lines from its top.
    const TextPlacement p = placeText(U"AB\r\nW\nA\rB\r\rA", textFormat::center, {0, 0, 100, 0}, metrics, advanceOf);
    // Lines: "AB", "W", "A", "B", "", "A".
    ASSERT_EQ(p.glyphs.size(), 6u);
    const int baselines[] = {12, 12, 28, 44, 60, 92};
    // Each line is centred in 100 pixels on its own width: "AB" and "W" are 20 wide and start at
    // 40, a lone "A" is 10 wide and starts at 45.
    const int pens[] = {40, 50, 40, 45, 45, 45};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p.glyphs[i].baseline, baselines[i]) << i;
        EXPECT_EQ(p.glyphs[i].penX, pens[i]) << i;
    }
    EXPECT_EQ(p.bounds.bottom - p.bounds.top, 6 * 16);
    EXPECT_EQ(p.bounds.right - p.bounds.left, 20);

    const TextPlacement single = placeText(U"A\nB", textFormat::singleLine, {0, 0, 100, 0}, metrics, advanceOf);
    ASSERT_EQ(single.glyphs.size(), 2u) << "the line feed takes no room on a single line";
    EXPECT_EQ(single.glyphs[1].penX, 10);
    EXPECT_EQ(single.glyphs[1].baseline, 12);
}

} // namespace
} // namespace lf::d3dx
