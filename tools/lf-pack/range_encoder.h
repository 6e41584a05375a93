#pragma once
// The carry-less range coder of the RAR 2.9 PPMd blocks, encoding side. The unpacker keeps the
// same `low` and `range` as this encoder and shifts in one byte of input for every byte that is
// shifted out here, so the two normalise on the same steps; flush() writes the four bytes the
// unpacker reads ahead when it starts.
#include <cstdint>
#include <vector>

class RangeEncoder {
public:
    explicit RangeEncoder(std::vector<std::uint8_t>& out) : out_(out) {}

    // The symbol occupies [lowCount, highCount) of `scale`.
    void encode(std::uint32_t lowCount, std::uint32_t highCount, std::uint32_t scale)
    {
        range_ /= scale;
        low_ += lowCount * range_;
        range_ *= highCount - lowCount;
    }

    // The same with a scale of 2^shift, as binary contexts code.
    void encodeShifted(std::uint32_t lowCount, std::uint32_t highCount, unsigned shift)
    {
        range_ >>= shift;
        low_ += lowCount * range_;
        range_ *= highCount - lowCount;
    }

    // Called where the unpacker normalises: after a symbol and after each escape.
    void normalize()
    {
        for (;;) {
            if ((low_ ^ (low_ + range_)) >= top) {
                if (range_ >= bottom)
                    return;
                range_ = (0u - low_) & (bottom - 1);
            }
            out_.push_back(static_cast<std::uint8_t>(low_ >> 24));
            low_ <<= 8;
            range_ <<= 8;
        }
    }

    void flush()
    {
        for (int i = 0; i < 4; ++i) {
            out_.push_back(static_cast<std::uint8_t>(low_ >> 24));
            low_ <<= 8;
        }
    }

private:
    static constexpr std::uint32_t top = 1u << 24;
    static constexpr std::uint32_t bottom = 1u << 15;

    std::vector<std::uint8_t>& out_;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
};
