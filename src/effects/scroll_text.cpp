#include "effects/scroll_text.h"

#include <algorithm>

namespace {

constexpr DWORD measure = DT_CALCRECT | DT_SINGLELINE;
constexpr D3DCOLOR white = 0xFFFFFFFF;

int measuredHeight(ID3DXFont& font, const char* text)
{
    RECT rect{0, 0, 0, 0};
    font.DrawTextA(text, -1, &rect, measure, white);
    return rect.bottom - rect.top;
}

// Appends the line starting the text and returns the rest; "\r\n" is one break.
std::string_view takeLine(std::string_view text, std::vector<std::string_view>& lines)
{
    const std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos)
        return {};
    const std::size_t next = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
    return text.substr(next);
}

}  // namespace

std::vector<ScrollLine> layoutScrollText(ID3DXFont& font, std::string_view text)
{
    std::vector<std::string_view> pieces;
    while (!text.empty())
        text = takeLine(text, pieces);

    const int lineHeight = measuredHeight(font, "X");
    std::vector<ScrollLine> lines;
    int y = 0;
    for (const std::string_view piece : pieces) {
        if (piece.empty()) {
            y += lineHeight;
            continue;
        }
        ScrollLine line{std::string(piece), RECT{0, 0, 0, 0}};
        font.DrawTextA(line.text.c_str(), static_cast<INT>(line.text.size()), &line.rect, measure, white);
        // Centred on the page; the arithmetic shift rounds a half pixel towards the left,
        // also for lines wider than the page.
        const LONG shift = (line.rect.left - line.rect.right + scrollPageSize) >> 1;
        line.rect.left += shift;
        line.rect.right += shift;
        line.rect.top += y;
        line.rect.bottom += y;
        y = line.rect.bottom;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::span<const ScrollLine> linesOnPage(const std::vector<ScrollLine>& lines, int pageTop)
{
    // Tops and bottoms rise with the text, so both ends are found by bisection.
    const auto first = std::partition_point(lines.begin(), lines.end(),
                                            [&](const ScrollLine& line) { return line.rect.bottom <= pageTop; });
    const auto last = std::partition_point(first, lines.end(), [&](const ScrollLine& line) {
        return line.rect.top < pageTop + scrollPageSize;
    });
    return {first, last};
}
