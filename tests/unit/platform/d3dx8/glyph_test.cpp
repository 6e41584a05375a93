/*
 * Tests the parts beneath the font directly, without a device. These are the byte-to-Unicode
 * mapping for character set 238 against set 0, the atlas's shelf packing with one-pixel spacers
 * and a dirty-row range, and the rasterizer's sizing and coverage bitmaps.
 */
#include "platform/d3dx8/code_page.h"
#include "platform/d3dx8/glyph_atlas.h"
#include "platform/d3dx8/glyph_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace lf::d3dx {
namespace {

TEST(CodePage, ReadsCentralEuropeanTextForCharacterSet238)
{
    const struct {
        std::uint8_t byte;
        char32_t eastern, western;
    } cases[] = {
        {'A', U'A', U'A'},
        {0x80, 0x20AC, 0x20AC},  // euro sign in both
        {0x8A, 0x0160, 0x0160},  // S with caron in both
        {0x8C, 0x015A, 0x0152},  // S acute / OE ligature
        {0x9E, 0x017E, 0x017E},  // z with caron
        {0xA3, 0x0141, 0x00A3},  // L with stroke / pound sign
        {0xB9, 0x0105, 0x00B9},  // a with ogonek / superscript one
        {0xE8, 0x010D, 0x00E8},  // c with caron / e grave
        {0xF8, 0x0159, 0x00F8},  // r with caron / o slash
        {0xFF, 0x02D9, 0x00FF},  // dot above / y diaeresis
        {0x81, 0x0081, 0x0081},  // undefined in both: the control character
    };
    for (const auto& c : cases) {
        // Where the two code pages agree, both must give the same value; 0x81, undefined in both,
        // passes through unchanged.
        EXPECT_EQ(toUnicode(c.byte, 238), c.eastern) << int(c.byte);
        EXPECT_EQ(toUnicode(c.byte, 0), c.western) << int(c.byte);
    }
}

TEST(GlyphAtlas, PacksShelvesWithSpacingAndTracksDirtyRows)
{
    // A 16-pixel sheet whose dirty state is cleared first, so the dirty range reflects only the
    // inserts below.
    GlyphAtlas atlas(16);
    atlas.markClean();
    const std::vector<std::uint8_t> a(5 * 3, 200), b(4 * 6, 100), c(9 * 2, 50);
    const auto first = atlas.insert(5, 3, a.data());
    const auto second = atlas.insert(4, 6, b.data());
    const auto third = atlas.insert(9, 2, c.data()); // no room left on the first shelf
    ASSERT_TRUE(first && second && third);
    // Slots start at (1, 1) behind a spacer, and the second goes at x = 1 + 5 + 1 = 7.
    EXPECT_EQ(first->x, 1u);
    EXPECT_EQ(first->y, 1u);
    EXPECT_EQ(second->x, 7u);
    EXPECT_EQ(third->x, 1u);
    EXPECT_EQ(third->y, 8u) << "the next shelf starts below the tallest slot plus a spacer";
    EXPECT_EQ(atlas.coverage(1, 1), 200);
    EXPECT_EQ(atlas.coverage(6, 1), 0) << "the spacer column stays empty";
    EXPECT_EQ(atlas.coverage(7, 6), 100);
    // The dirty rows run from the first slot's top, 1, to the end of the third slot, 8 + 2 = 10.
    EXPECT_EQ(atlas.dirtyTop(), 1u);
    EXPECT_EQ(atlas.dirtyBottom(), 10u);

    // A 9x6 slot fits neither beside the third slot (11 + 9 > 16) nor on a new shelf at 8 + 2 + 1
    // = 11 (11 + 6 > 16).
    EXPECT_FALSE(atlas.insert(9, 6, c.data())) << "the sheet is full";
    EXPECT_FALSE(atlas.insert(15, 1, c.data())) << "wider than the sheet with its spacers";
    atlas.clear();
    EXPECT_EQ(atlas.coverage(1, 1), 0);
    // After clear, packing restarts from the top, so the same 9x6 slot fits again.
    EXPECT_TRUE(atlas.insert(9, 6, std::vector<std::uint8_t>(54, 1).data()));
}

TEST(GlyphRasterizer, SizesFacesAsLogFontHeightsAsk)
{
    auto cell = GlyphRasterizer::open({"Verdana", 40, 400, false});
    ASSERT_TRUE(cell) << "an installed face stands in for a missing family";
    EXPECT_FALSE(cell->familyName().empty());
    // With a positive height of 40 the line height is exactly 40, and the ascent must fall inside
    // that cell.
    EXPECT_EQ(cell->lineHeight(), 40) << "a positive height is the cell height";
    EXPECT_GT(cell->ascent(), 20);
    EXPECT_LT(cell->ascent(), 40);

    auto em = GlyphRasterizer::open({"Verdana", -40, 400, false});
    ASSERT_TRUE(em);
    EXPECT_GT(em->lineHeight(), 40) << "a negative height is the em height, smaller than the cell";
    EXPECT_GT(em->advance(U'X'), cell->advance(U'X'));

    // An empty family with zero height and weight still opens a face, with a line height of 16.
    auto byDefault = GlyphRasterizer::open({"", 0, 0, false});
    ASSERT_TRUE(byDefault);
    EXPECT_EQ(byDefault->lineHeight(), 16);
}

TEST(GlyphRasterizer, RendersCoverageThatFitsTheCell)
{
    auto font = GlyphRasterizer::open({"Verdana", 40, 400, false});
    ASSERT_TRUE(font);
    const GlyphBitmap x = font->render(U'X');
    // render reports the same advance as advance(), so measuring and drawing agree.
    EXPECT_EQ(x.advance, font->advance(U'X'));
    ASSERT_GT(x.width, 10u);
    ASSERT_GT(x.height, 20u);
    EXPECT_LE(x.top, font->ascent());
    EXPECT_EQ(x.coverage.size(), std::size_t(x.width) * x.height);
    EXPECT_EQ(*std::max_element(x.coverage.begin(), x.coverage.end()), 255);

    const GlyphBitmap space = font->render(U' ');
    EXPECT_GT(space.advance, 0);
    // A space has an advance but no bitmap, which is why the font draws no quad for it.
    EXPECT_TRUE(space.coverage.empty());

    const GlyphBitmap sCaron = font->render(toUnicode(0x9A, 238)); // Windows-1250 small s with caron
    // top counts upward from the baseline, so the caron's higher reach gives a larger value.
    EXPECT_GT(sCaron.top, font->render(U's').top) << "the caron rises above the plain letter";

    auto bold = GlyphRasterizer::open({"Verdana", 40, 700, false});
    ASSERT_TRUE(bold);
    EXPECT_GT(bold->advance(U'm'), font->advance(U'm')) << "weight 700 picks a bold face";
}

} // namespace
} // namespace lf::d3dx
