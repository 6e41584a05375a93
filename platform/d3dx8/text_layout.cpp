/*
 * Lays out DrawText glyphs. splitLines cuts the text into lines, and lineWidth measures each line
 * with the caller's advance function. placeText then aligns each line in the box and collects pen
 * positions and the covered bounds.
 */
#include "platform/d3dx8/text_layout.h"

#include <algorithm>

namespace lf::d3dx {
namespace {

std::vector<std::u32string_view> splitLines(std::u32string_view text, bool singleLine)
{
    if (singleLine)
        return {text};
    std::vector<std::u32string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U'\r' && text[i] != U'\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
            ++i;
        start = i + 1;
    }
    // The text after the last break is always added, so empty text gives one empty line, and text
    // ending in a break gives an empty last line.
    lines.push_back(text.substr(start));
    return lines;
}

int lineWidth(std::u32string_view line, const std::function<int(char32_t)>& advance)
{
    int width = 0;
    for (char32_t ch : line)
        if (ch >= 0x20)
            width += advance(ch);
    return width;
}

} // namespace

TextPlacement placeText(std::u32string_view text, std::uint32_t format, const TextBox& box, const LineMetrics& metrics,
                        const std::function<int(char32_t)>& advance)
{
    const bool singleLine = (format & textFormat::singleLine) != 0;
    const auto lines = splitLines(text, singleLine);
    const int textHeight = metrics.lineHeight * int(lines.size());

    int top = box.top;
    // With a box from 0 to 100 and 20 pixels of text, top becomes 40; the integer division drops
    // any half pixel.
    if (singleLine && (format & textFormat::verticalCenter))
        top = box.top + (box.bottom - box.top - textHeight) / 2;
    else if (singleLine && (format & textFormat::bottom))
        top = box.bottom - textHeight;

    TextPlacement placement;
    // Left and right start swapped so that the first line's min and max replace them: with a box
    // from 0 to 100 and one centred 40-pixel line, the bounds become 30..70.
    placement.bounds = {box.right, top, box.left, top + textHeight};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int width = lineWidth(lines[i], advance);
        int x = box.left;
        if (format & textFormat::center)
            x = box.left + (box.right - box.left - width) / 2;
        else if (format & textFormat::right)
            x = box.right - width;
        placement.bounds.left = std::min(placement.bounds.left, x);
        placement.bounds.right = std::max(placement.bounds.right, x + width);
        // Each line's baseline sits ascent pixels below that line's top.
        const int baseline = top + int(i) * metrics.lineHeight + metrics.ascent;
        for (char32_t ch : lines[i]) {
            if (ch < 0x20)
                continue;
            placement.glyphs.push_back({ch, x, baseline});
            x += advance(ch);
        }
    }
    return placement;
}

} // namespace lf::d3dx
