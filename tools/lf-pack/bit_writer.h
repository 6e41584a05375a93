#pragma once
// Writes a bit stream most significant bit first, the order in which the RAR unpacker reads
// its input. Whole bytes reach the output in groups of four, and all of them by the time
// alignToByte returns: the output is complete only after it.
#include <cstdint>
#include <vector>

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Appends the low `count` bits of `value` (count at most 32).
    void put(std::uint32_t value, unsigned count)
    {
        if (count == 0)
            return;
        acc_ = (acc_ << count) | (value & (0xFFFFFFFFu >> (32 - count)));
        pending_ += count;
        if (pending_ >= 32) {
            pending_ -= 32;
            const auto word = static_cast<std::uint32_t>(acc_ >> pending_);
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word >> 24),
                                           static_cast<std::uint8_t>(word >> 16),
                                           static_cast<std::uint8_t>(word >> 8),
                                           static_cast<std::uint8_t>(word)};
            out_.insert(out_.end(), bytes, bytes + 4);
        }
    }

    // Pads with zero bits up to the next byte boundary and hands over every whole byte.
    void alignToByte()
    {
        put(0, (8 - pending_ % 8) % 8);
        for (; pending_ >= 8; pending_ -= 8)
            out_.push_back(static_cast<std::uint8_t>(acc_ >> (pending_ - 8)));
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    unsigned pending_ = 0;  // bits in acc_ not yet handed over (fewer than 32)
};
