#pragma once
// Writes a bit stream most significant bit first, the order in which the RAR unpacker reads
// its input.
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
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> pending_));
        }
    }

    // Pads with zero bits up to the next byte boundary.
    void alignToByte()
    {
        if (pending_ > 0)
            put(0, 8 - pending_);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    unsigned pending_ = 0;
};
