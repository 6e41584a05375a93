#pragma once
// The scroller's text laid out once: split into lines, each measured with the scroller's font
// and centred on a page 512 pixels wide, one under the other from the top of the text. Pages
// are 512-pixel slices of that column; a page draws the lines that reach into its slice.
#include "platform/d3dx8/font.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int scrollPageSize = 512;

struct ScrollLine {
    std::string text;
    // Page pixels; the top counts from the start of the text.
    RECT rect;
};

// Lines end at "\r\n", "\n" or "\r". An empty line takes the height the font measures for
// "X"; every other line takes its own measured height.
std::vector<ScrollLine> layoutScrollText(ID3DXFont& font, std::string_view text);

// The lines that reach into the page whose top edge is `pageTop` (a line crossing a page
// edge belongs to both pages), in text order. The lines are in layout order.
std::span<const ScrollLine> linesOnPage(const std::vector<ScrollLine>& lines, int pageTop);
