#pragma once
// LZ compression into the RAR 2.9 ("method 29") bit stream: Huffman-coded literals, match
// lengths and distances with the format's slot tables, the four repeat distances, and a 4 MiB
// window, and the records of the standard filters a file's plan asks for. Only the LZ block
// kind is written here (PPMd blocks are ppm_encoder's).
//
// One encoder follows one unpacker: in a solid chain it keeps the window and the repeat state
// from file to file exactly as the unpacker does, so it must see every file the unpacker
// sees, in order.
#include "standard_filter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// How hard the match finder works and how items are chosen; level 1 is the fastest, 5
// searches the most. Level 1 takes matches greedily, each by its estimated saving under the
// last block's code lengths; the others choose by cost over a stretch of positions.
struct LzLevel {
    unsigned chainDepth;  // candidates examined per position (greedy: the newest of a hash)
    unsigned niceLength;  // a match this long ends the search
    bool insertAll;       // index every position inside long matches
    bool costBased;       // choose items by their cost over a stretch, not one at a time

    static LzLevel forLevel(int level);
};

class Lz29Encoder {
public:
    static constexpr std::uint32_t windowSize = 4u << 20;

    // `solid`: the encoder will pack solid chains, whose window fills up.
    explicit Lz29Encoder(const LzLevel& level, bool solid = false);
    ~Lz29Encoder();
    Lz29Encoder(const Lz29Encoder&) = delete;
    Lz29Encoder& operator=(const Lz29Encoder&) = delete;

    // Compresses one file. With `continueSolid` the file continues the previous one's window
    // and repeat state (the RAR solid flag); otherwise the state starts afresh. `data` holds
    // the file with its `filters` blocks already transformed; each block's record is written
    // where the block starts, and no match reaches across a block start.
    std::vector<std::uint8_t> compress(std::span<const std::uint8_t> data,
                                       std::span<const FilterBlock> filters, bool continueSolid);

    // The unpacker's last distances and length. A file of a solid chain that goes out in
    // another block kind leaves them as they were before it (its bytes still join the window).
    struct Repeats {
        std::array<std::uint32_t, 4> distances{};
        unsigned lastLength = 0;
    };
    Repeats repeats() const;
    void setRepeats(const Repeats& repeats);

private:
    struct State;
    std::unique_ptr<State> state_;
};
