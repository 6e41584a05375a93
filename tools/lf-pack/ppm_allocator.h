#pragma once
// The memory of the PPMd (variant H) model, laid out as the RAR 2.9 unpacker lays out its own,
// because the model's course depends on it: when memory runs out the model restarts, and the
// unpacker must restart on the same symbol. So this is the unpacker's allocator reproduced
// decision for decision, in its 12-byte unit form: a text area that grows up from the start of
// the heap (the symbols of unfinished contexts), then units handed out from both ends of the
// rest, with free lists of 38 block sizes (1 to 128 units) that are glued together when they
// run dry.
//
// Blocks are byte offsets into one heap, offset 0 standing for none (the text area begins at
// 0, but nothing ever points at its first byte). The model reads and writes the heap through
// bytes(); nothing here knows what a block holds, except the stamp that marks free blocks while
// they are glued (the first two bytes of a block, never 0xFFFF in a block in use).
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

class PpmAllocator {
public:
    static constexpr std::uint32_t unitSize = 12;
    static constexpr unsigned sizeCount = 38;

    // Takes `megabytes` (1 to 256) of heap and empties it.
    void start(unsigned megabytes);
    // Empties the heap: no text, no units in use (the model's restart).
    void clear();
    bool started() const { return !heap_.empty(); }

    std::uint8_t* bytes() { return heap_.data(); }

    // The text area: symbols are appended at text(); the model restarts once it reaches
    // textLimit(), which moves down when units are taken from below the unit area.
    std::uint32_t text() const { return text_; }
    void setText(std::uint32_t offset) { text_ = offset; }
    std::uint32_t textLimit() const { return textLimit_; }

    // Each returns 0 when memory is full.
    std::uint32_t allocContext();
    std::uint32_t allocUnits(unsigned units);
    // Room for one more unit's worth of states behind `old` (of `oldUnits`); the block may move.
    std::uint32_t expandUnits(std::uint32_t old, unsigned oldUnits);
    std::uint32_t shrinkUnits(std::uint32_t old, unsigned oldUnits, unsigned newUnits);
    void freeUnits(std::uint32_t block, unsigned units);

private:
    std::uint16_t load16(std::uint32_t at) const;
    std::uint32_t load32(std::uint32_t at) const;
    void store16(std::uint32_t at, std::uint16_t value);
    void store32(std::uint32_t at, std::uint32_t value);

    void insertNode(std::uint32_t block, unsigned index);
    std::uint32_t removeNode(unsigned index);
    void splitBlock(std::uint32_t block, unsigned oldIndex, unsigned newIndex);
    void glueFreeBlocks();
    std::uint32_t allocUnitsRare(unsigned index);

    std::vector<std::uint8_t> heap_;
    std::uint32_t size_ = 0;  // the model's memory size in bytes
    std::uint32_t text_ = 0;
    std::uint32_t textLimit_ = 0;
    std::uint32_t unitsStart_ = 0;
    std::uint32_t loUnit_ = 0;
    std::uint32_t hiUnit_ = 0;
    std::uint8_t glueCount_ = 0;
    std::array<std::uint32_t, sizeCount> freeList_{};
    std::array<std::uint8_t, sizeCount> indexUnits_{};
    std::array<std::uint8_t, 128> unitsIndex_{};
};
