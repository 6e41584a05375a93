#pragma once
// Where DrawText puts each glyph: lines, horizontal and vertical alignment in a box, and the
// box that DT_CALCRECT reports. Knows nothing of fonts beyond line metrics and advances.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace lf::d3dx {

// The DrawText format bits that layout honours (their Win32 values).
namespace textFormat {
constexpr std::uint32_t center = 0x1;
constexpr std::uint32_t right = 0x2;
constexpr std::uint32_t verticalCenter = 0x4;
constexpr std::uint32_t bottom = 0x8;
constexpr std::uint32_t singleLine = 0x20;
} // namespace textFormat

struct TextBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct LineMetrics {
    int lineHeight = 0;
    int ascent = 0;
};

struct PlacedGlyph {
    char32_t ch = 0;
    int penX = 0;     // pen position on the baseline, target pixels
    int baseline = 0; // baseline row, target pixels
};

struct TextPlacement {
    TextBox bounds; // the text's own box: its left and top edges and its extent
    std::vector<PlacedGlyph> glyphs;
};

// Lines end at "\r\n", "\n" or "\r" unless the format has DT_SINGLELINE. Each line is placed
// left, centred or right in the box; vertical centring and bottom alignment apply to single
// lines only, as DrawText's do. Characters below U+0020 take no room and draw nothing.
TextPlacement placeText(std::u32string_view text, std::uint32_t format, const TextBox& box, const LineMetrics& metrics,
                        const std::function<int(char32_t)>& advance);

} // namespace lf::d3dx
