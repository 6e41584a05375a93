#pragma once
// Canonical Huffman codes as the RAR 2.9 unpacker builds them from code lengths: shorter codes
// first, equal lengths in symbol order, lengths 1 to 15, read most significant bit first.
#include "bit_writer.h"

#include <cstdint>
#include <span>
#include <vector>

struct HuffmanCode {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint16_t> codes;

    void write(BitWriter& out, unsigned symbol) const { out.put(codes[symbol], lengths[symbol]); }
};

// Code lengths for the symbol frequencies, none longer than maxLength; unused symbols get 0.
// A single used symbol gets length 1.
std::vector<std::uint8_t> huffmanLengths(std::span<const std::uint32_t> frequencies,
                                         unsigned maxLength);

// The canonical codes for the lengths.
HuffmanCode canonicalCode(std::vector<std::uint8_t> lengths);
