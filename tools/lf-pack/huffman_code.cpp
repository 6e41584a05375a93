/*
 * Builds length-limited Huffman code lengths and their canonical codes for the LZ encoder.
 * huffmanLengths builds a tree over the used symbols and, while it is too deep, flattens the
 * frequencies and builds it again. canonicalCode then numbers the codes by length and, within a
 * length, by symbol, so only the lengths need to reach the unpacker.
 */
#include "huffman_code.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// Depths of a Huffman tree over the used symbols (two-queue construction over sorted leaves);
// returns the deepest level.
unsigned treeDepths(std::span<const std::uint32_t> weights, std::vector<std::uint8_t>& lengths)
{
    std::vector<unsigned> order;
    for (unsigned s = 0; s < weights.size(); ++s)
        if (weights[s] > 0)
            order.push_back(s);
    // Stable sort: leaves of equal weight keep symbol order, so equal inputs always give the same
    // lengths.
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return weights[a] < weights[b]; });

    const std::size_t leaves = order.size();
    std::vector<std::uint64_t> weight(2 * leaves - 1);
    std::vector<std::size_t> parent(2 * leaves - 1, 0);
    for (std::size_t i = 0; i < leaves; ++i)
        weight[i] = weights[order[i]];

    std::size_t nextLeaf = 0;
    std::size_t nextInner = leaves;
    std::size_t made = leaves;
    auto takeSmallest = [&] {
        // Inner nodes are made in nondecreasing weight order, so both queues stay sorted and the
        // smaller front is the global minimum; ties go to the leaf.
        if (nextLeaf < leaves && (nextInner >= made || weight[nextLeaf] <= weight[nextInner]))
            return nextLeaf++;
        return nextInner++;
    };
    while (made < weight.size()) {
        const std::size_t a = takeSmallest();
        const std::size_t b = takeSmallest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = made;
        ++made;
    }

    std::vector<unsigned> depth(weight.size(), 0);
    unsigned deepest = 0;
    // Every parent has a larger index than its children, so walking down from the root (index
    // size-1, depth 0) sets each parent's depth before its children's.
    for (std::size_t i = weight.size() - 1; i-- > 0;) {
        depth[i] = depth[parent[i]] + 1;
        deepest = std::max(deepest, depth[i]);
    }
    for (std::size_t i = 0; i < leaves; ++i)
        lengths[order[i]] = static_cast<std::uint8_t>(depth[i]);
    return deepest;
}

} // namespace

std::vector<std::uint8_t> huffmanLengths(std::span<const std::uint32_t> frequencies,
                                         unsigned maxLength)
{
    std::vector<std::uint8_t> lengths(frequencies.size(), 0);
    const auto used = std::count_if(frequencies.begin(), frequencies.end(),
                                    [](std::uint32_t f) { return f > 0; });
    if (used == 0)
        return lengths;
    if (used == 1) {
        const auto it = std::find_if(frequencies.begin(), frequencies.end(),
                                     [](std::uint32_t f) { return f > 0; });
        lengths[static_cast<std::size_t>(it - frequencies.begin())] = 1;
        return lengths;
    }
    // Flatten the frequencies until the tree fits; rare, and each round halves the spread.
    std::vector<std::uint32_t> weights(frequencies.begin(), frequencies.end());
    while (treeDepths(weights, lengths) > maxLength) {
        // The OR with 1 keeps every used symbol at weight 1 or more, so none loses its code; each
        // round rewrites the lengths of all used symbols.
        for (auto& w : weights)
            if (w > 0)
                w = (w >> 1) | 1;
    }
    return lengths;
}

HuffmanCode canonicalCode(std::vector<std::uint8_t> lengths)
{
    std::array<unsigned, 17> count{};
    for (const auto len : lengths)
        ++count[len];
    // Unused symbols (length 0) must not shift the codes of length 1.
    count[0] = 0;
    std::array<unsigned, 17> next{};
    unsigned code = 0;
    // Example: lengths {2,1,3,3} give next[1]=0, next[2]=2, next[3]=6, so the symbols get codes
    // 10, 0, 110, 111. Lengths must be 0 to 16.
    for (unsigned len = 1; len <= 16; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    HuffmanCode result;
    result.codes.assign(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] > 0)
            result.codes[s] = static_cast<std::uint16_t>(next[lengths[s]]++);
    result.lengths = std::move(lengths);
    return result;
}
