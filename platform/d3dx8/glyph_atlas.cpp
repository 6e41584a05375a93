/*
 * Packs glyph coverage into shelves. insert fills the open shelf from left to right. When a glyph
 * would pass the right edge, it opens a new shelf just below the tallest glyph of the current one,
 * leaving a one-texel gap. Every insert widens the dirty row range that the owner uploads and then
 * clears with markClean. clear resets the packing and marks the whole sheet dirty.
 */
#include "platform/d3dx8/glyph_atlas.h"

#include <algorithm>
#include <cstring>

namespace lf::d3dx {

GlyphAtlas::GlyphAtlas(std::uint32_t size) : size_(size), pixels_(std::size_t(size) * size, 0)
{
    // The whole sheet starts dirty so that the first upload fills the whole texture.
    dirtyBottom_ = size_; // the texture starts out undefined
}

std::optional<GlyphAtlas::Slot> GlyphAtlas::insert(std::uint32_t width, std::uint32_t height,
                                                   const std::uint8_t* coverage)
{
    // Leaves a one-texel margin on each side. With size 512, a glyph 511 wide is refused.
    if (width + 2 > size_ || height + 2 > size_)
        return std::nullopt;
    // For example, a shelf at row 1 whose tallest glyph is 14 moves the next shelf to row 16.
    if (cursorX_ + width + 1 > size_) {
        shelfY_ += shelfHeight_ + 1;
        shelfHeight_ = 0;
        cursorX_ = 1;
    }
    if (shelfY_ + height + 1 > size_)
        return std::nullopt;
    const Slot slot{cursorX_, shelfY_, width, height};
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(&pixels_[std::size_t(slot.y + y) * size_ + slot.x], coverage + std::size_t(y) * width, width);
    cursorX_ += width + 1;
    shelfHeight_ = std::max(shelfHeight_, height);
    // An empty range is replaced rather than widened, so a clean 0..0 range does not pull
    // dirtyTop_ up to row 0.
    if (dirtyTop_ == dirtyBottom_) {
        dirtyTop_ = slot.y;
        dirtyBottom_ = slot.y + height;
    } else {
        dirtyTop_ = std::min(dirtyTop_, slot.y);
        dirtyBottom_ = std::max(dirtyBottom_, slot.y + height);
    }
    return slot;
}

void GlyphAtlas::clear()
{
    std::fill(pixels_.begin(), pixels_.end(), 0);
    // Row 1 and column 1 are where packing starts, so row 0 and column 0 stay empty as margin.
    shelfY_ = 1;
    shelfHeight_ = 0;
    cursorX_ = 1;
    dirtyTop_ = 0;
    dirtyBottom_ = size_;
}

void GlyphAtlas::markClean()
{
    dirtyTop_ = dirtyBottom_ = 0;
}

} // namespace lf::d3dx
