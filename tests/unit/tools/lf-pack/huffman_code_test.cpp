/*
 * Checks `huffmanLengths` and `canonicalCode`. Length lists must stay within the limit, give
 * length 0 exactly to unused symbols and fill the whole code space, which `kraftSum` measures.
 * Canonical codes are given out by length and then by symbol, and `HuffmanCode::write` emits each
 * code high bit first through a `BitWriter`.
 */
#include "bit_writer.h"
#include "huffman_code.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sum of 2^-length over the used symbols, scaled by 2^15: at most 2^15 for a prefix code.
std::uint64_t kraftSum(const std::vector<std::uint8_t>& lengths)
{
    // Each used length l adds 2^(15-l), so a length of 15 adds 1 and a length of 1 adds 2^14;
    // lengths are taken to be at most 15.
    std::uint64_t sum = 0;
    for (const auto len : lengths)
        if (len > 0)
            sum += 1u << (15 - len);
    return sum;
}

TEST(HuffmanCode, LengthsStayWithinTheLimitAndFormAPrefixCode)
{
    // Fibonacci weights make an unlimited Huffman tree one level deeper per symbol, far past 15
    // for 40 symbols, so this forces the length-limiting path.
    std::vector<std::uint32_t> fibonacci(40);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < fibonacci.size(); ++i)
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    // 299 equal weights are more than 256, so some symbols need length 9 or more.
    std::vector<std::uint32_t> flat(299, 5);
    std::vector<std::uint32_t> sparse(60, 0);
    sparse[3] = 1000;
    // Three used symbols: a complete code is lengths 1, 2, 2, giving 2^14 + 2^13 + 2^13 = 2^15.
    sparse[59] = 1;
    sparse[20] = 7;

    for (const auto* freq : {&fibonacci, &flat, &sparse}) {
        const auto lengths = huffmanLengths(*freq, 15);
        ASSERT_EQ(lengths.size(), freq->size());
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            EXPECT_LE(lengths[s], 15);
            EXPECT_EQ(lengths[s] == 0, (*freq)[s] == 0) << "symbol " << s;
        }
        EXPECT_EQ(kraftSum(lengths), 1u << 15) << "a complete code";
    }
}

TEST(HuffmanCode, DegenerateAlphabets)
{
    EXPECT_EQ(huffmanLengths(std::vector<std::uint32_t>(17, 0), 15), std::vector<std::uint8_t>(17, 0));
    std::vector<std::uint32_t> one(28, 0);
    one[9] = 42;
    const auto lengths = huffmanLengths(one, 15);
    // A lone used symbol still gets one bit, leaving half the code space unused (2^14), the one
    // case not required to be complete.
    EXPECT_EQ(lengths[9], 1);
    EXPECT_EQ(kraftSum(lengths), 1u << 14);
}

TEST(HuffmanCode, CanonicalCodesGoByLengthThenSymbol)
{
    // Lengths 2,1,3,3 give codes 10, 0, 110, 111.
    const HuffmanCode code = canonicalCode({2, 1, 3, 3});
    // Length 1 comes first: symbol 1 gets 0. Symbol 0 (length 2) gets 10, and symbols 2 and 3
    // (length 3) get 110 and 111.
    EXPECT_EQ(code.codes, (std::vector<std::uint16_t>{0b10, 0b0, 0b110, 0b111}));

    std::vector<std::uint8_t> out;
    BitWriter bits(out);
    for (unsigned s : {3u, 1u, 0u, 2u})
        code.write(bits, s);
    bits.alignToByte();  // 111 0 10 110 -> 1110 1011 0000 0000
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xEB, 0x00}));
}

} // namespace
