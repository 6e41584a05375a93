#pragma once
// A square sheet of 8-bit glyph coverage packed in shelves (rows of slots, each shelf as tall
// as its tallest glyph), one texel of space around every slot so that neighbours never bleed.
// The sheet is the CPU copy; its owner uploads the rows marked dirty into a texture.
#include <cstdint>
#include <optional>
#include <vector>

namespace lf::d3dx {

class GlyphAtlas {
public:
    struct Slot {
        std::uint32_t x = 0, y = 0, width = 0, height = 0;
    };

    explicit GlyphAtlas(std::uint32_t size);

    // Copies a width x height coverage picture into a free slot; none when the sheet is full.
    std::optional<Slot> insert(std::uint32_t width, std::uint32_t height, const std::uint8_t* coverage);
    // Empties the sheet (every slot handed out before becomes invalid).
    void clear();

    std::uint32_t size() const { return size_; }
    std::uint8_t coverage(std::uint32_t x, std::uint32_t y) const { return pixels_[std::size_t(y) * size_ + x]; }

    // Rows [dirtyTop, dirtyBottom) changed since the last markClean; empty when equal.
    std::uint32_t dirtyTop() const { return dirtyTop_; }
    std::uint32_t dirtyBottom() const { return dirtyBottom_; }
    void markClean();

private:
    std::uint32_t size_;
    std::vector<std::uint8_t> pixels_;
    std::uint32_t shelfY_ = 1;      // top of the open shelf
    std::uint32_t shelfHeight_ = 0; // tallest slot on it so far
    std::uint32_t cursorX_ = 1;     // next free column on it
    std::uint32_t dirtyTop_ = 0;
    std::uint32_t dirtyBottom_ = 0;
};

} // namespace lf::d3dx
