#pragma once
// The encoder's working state, shared by its two parsers (greedy in lz29_encoder.cpp, cost
// based in lz29_optimal_parse.cpp): the window and its match finder, the mirror of the
// unpacker's repeat state, the symbol costs and the items of the block being gathered.
#include "bit_writer.h"
#include "huffman_code.h"
#include "lz29_encoder.h"
#include "lz29_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace lz29 {

// Chain heads: files packed on their own are mostly far smaller than the window, and a small
// table stays in the cache; a solid chain fills the window, and needs enough heads that its
// chains hold few positions of other 4-byte strings (look-ups that miss the cache and find
// nothing).
inline constexpr unsigned hashBits = 18;
inline constexpr unsigned solidHashBits = 22;
inline constexpr unsigned nearHashBits = 14;
// Buckets for the greedy parse: enough that a position survives a few MiB of other data often
// enough for a far repeat to be caught once (the repeat distance then carries it on).
inline constexpr unsigned bucketBits = 18;
inline constexpr std::uint32_t noPosition = 0xFFFFFFFFu;
inline constexpr unsigned maxMatch = 257;  // the longest length both match kinds can code
// Kept well inside the window so that a copy never reaches bytes the unpacker has replaced.
inline constexpr std::uint32_t maxDistance = Lz29Encoder::windowSize - 4096;
inline constexpr std::size_t opsPerBlock = 32768;
inline constexpr std::uint8_t noLowSymbol = 0xFF;
inline constexpr int repeatLastIndex = 4;

// One coded item: the main symbol and whatever follows it, in the order the unpacker reads.
struct Op {
    std::uint16_t main;
    std::uint16_t second;  // repeat-length or distance symbol
    std::uint8_t low;      // low-distance symbol, or noLowSymbol
    std::uint8_t bitsA;
    std::uint8_t bitsB;
    std::uint32_t valueA;
    std::uint32_t valueB;
};

struct Match {
    unsigned length = 0;
    std::uint32_t distance = 0;
    int rep = -1;  // -1 new distance, 0..3 an old distance, repeatLastIndex the last match
    int gain = 0;  // estimated saving against literals, in sixteenths of a bit
};

constexpr std::array<std::uint8_t, 256> makeLengthSlots()
{
    std::array<std::uint8_t, 256> slots{};
    unsigned slot = 0;
    for (unsigned v = 0; v < 256; ++v) {
        while (slot + 1 < lengthBase.size() && lengthBase[slot + 1] <= v)
            ++slot;
        slots[v] = static_cast<std::uint8_t>(slot);
    }
    return slots;
}

inline constexpr std::array<std::uint8_t, 256> lengthSlot = makeLengthSlots();

// Slot of a distance minus one (0 .. 4 MiB - 1); see lz29::slotsPerBitCount.
inline unsigned distanceSlot(std::uint32_t v)
{
    if (v < 4)
        return v;
    if (v < (1u << 17)) {
        const unsigned bits = static_cast<unsigned>(std::bit_width(v)) - 2;
        return 4 + 2 * (bits - 1) + ((v >> bits) & 1);
    }
    if (v < (1u << 20))
        return 34 + ((v - (1u << 17)) >> 16);
    return 48 + ((v - (1u << 20)) >> 18);
}

inline unsigned shortSlot(std::uint32_t v)
{
    unsigned slot = 0;
    while (slot + 1 < shortBase.size() && shortBase[slot + 1] <= v)
        ++slot;
    return slot;
}

// The unpacker adds one to the coded length of far matches (two beyond 256 KiB).
inline unsigned lengthBonus(std::uint32_t distance)
{
    return (distance >= 0x2000 ? 1 : 0) + (distance >= 0x40000 ? 1 : 0);
}

inline bool codable(unsigned length, std::uint32_t distance, int rep)
{
    if (rep >= 0)
        return length >= 2;
    if (length == 2)
        return distance <= 256;
    return length >= 3 + lengthBonus(distance);
}

// Bit costs of the symbols, taken from the code lengths of the block written last (the next
// block's statistics are usually alike); costs are in sixteenths of a bit.
struct CostModel {
    std::array<std::uint8_t, mainSymbols> main{};
    std::array<std::uint8_t, distanceSymbols> distance{};
    std::array<std::uint8_t, lowDistanceSymbols> low{};
    std::array<std::uint8_t, repeatLengthSymbols> repeat{};
    int literal16 = 8 * 16;  // average cost of a literal

    CostModel()
    {
        main.fill(9);
        distance.fill(6);
        low.fill(4);
        repeat.fill(5);
    }

    // Symbols the last block did not use get a length a little beyond its longest code.
    template <std::size_t N>
    static void learn(std::array<std::uint8_t, N>& costs, const std::vector<std::uint8_t>& lengths,
                      std::uint8_t unused)
    {
        for (std::size_t s = 0; s < N; ++s)
            costs[s] = lengths[s] > 0 ? lengths[s] : unused;
    }

    int cost16(unsigned length, std::uint32_t distance, int rep) const
    {
        int bits;
        if (rep == repeatLastIndex) {
            bits = main[repeatLast];
        } else if (rep >= 0) {
            const unsigned slot = lengthSlot[length - 2];
            bits = main[repeatDistance + rep] + repeat[slot] + lengthBits[slot];
        } else if (length == 2) {
            const unsigned slot = shortSlot(distance - 1);
            bits = main[shortMatch + slot] + shortBits[slot];
        } else {
            const unsigned slot = lengthSlot[length - lengthBonus(distance) - 3];
            const std::uint32_t v = distance - 1;
            const unsigned dslot = distanceSlot(v);
            const unsigned dbits = distanceSlots.bits[dslot];
            bits = main[longMatch + slot] + lengthBits[slot] + this->distance[dslot] +
                   (dslot > 9 ? dbits - 4 + low[v & 15] : dbits);
        }
        return bits * 16;
    }
};

// A position of the cost-based parse: the cheapest known way to reach it (the item that ends
// here and where that item starts) and the repeat state the unpacker has there.
struct ParseNode {
    std::uint32_t price;  // sixteenths of a bit from the start of the parse
    std::uint32_t from;
    unsigned length;      // 0: a literal
    std::uint32_t distance;
    int rep;
    std::array<std::uint32_t, 4> oldDistance;
    unsigned lastLength;
};

// A position of the greedy parse's index, with the four bytes found there: candidates whose
// bytes differ are passed over without reading the window.
struct BucketEntry {
    std::uint32_t position;
    std::uint32_t key;
};

// A match from the finder; a list of them grows in length, each at its nearest distance.
struct Candidate {
    unsigned length;
    std::uint32_t distance;
};

} // namespace lz29

// Internal to the encoder's two source files.
using namespace lz29;

struct Lz29Encoder::State {
    LzLevel level;
    std::vector<std::uint8_t> history;
    // The cost-based parse follows chains over 4-byte hashes; the greedy one looks only at
    // the newest few positions of a hash, kept side by side in one bucket so that a look-up
    // touches one cache line. 3-byte matches are only worth coding close by, so the last
    // position of each 3-byte hash is enough for them.
    unsigned headBits;
    std::vector<std::uint32_t> head;
    std::vector<std::uint32_t> prev;
    std::vector<BucketEntry> buckets;
    std::vector<std::uint32_t> nearHead =
        std::vector<std::uint32_t>(1u << nearHashBits, noPosition);
    std::uint32_t inserted = 0;
    // The unpacker's repeat state, mirrored.
    std::array<std::uint32_t, 4> oldDistance{};
    unsigned lastLength = 0;

    // Filter records of the pending block, and the filter slots the unpacker holds for this
    // file (emptied by the file's first record).
    std::vector<std::vector<std::uint8_t>> records;
    std::vector<FilterKind> slots;

    CostModel costs;
    std::vector<ParseNode> nodes;
    std::vector<Candidate> candidates;
    std::vector<ParseNode> path;
    std::vector<Op> ops;
    std::array<std::uint32_t, mainSymbols> mainFreq{};
    std::array<std::uint32_t, distanceSymbols> distanceFreq{};
    std::array<std::uint32_t, lowDistanceSymbols> lowFreq{};
    std::array<std::uint32_t, repeatLengthSymbols> repeatFreq{};

    State(const LzLevel& chosen, bool solid) : level(chosen), headBits(solid ? solidHashBits : hashBits)
    {
        if (level.costBased) {
            head.assign(1u << headBits, noPosition);
            prev.assign(windowSize, noPosition);
        } else {
            buckets.assign(std::size_t{level.chainDepth} << bucketBits, BucketEntry{noPosition, 0});
        }
    }

    void reset()
    {
        clearChainHeads();
        history.clear();
        std::fill(buckets.begin(), buckets.end(), BucketEntry{noPosition, 0});
        std::fill(nearHead.begin(), nearHead.end(), noPosition);
        inserted = 0;
        oldDistance = {};
        lastLength = 0;
    }

    // After a small file, emptying the heads its positions filled is cheaper than emptying all.
    void clearChainHeads()
    {
        if (inserted >= head.size() / 16) {
            std::fill(head.begin(), head.end(), noPosition);
            return;
        }
        for (std::uint32_t p = 0; p < inserted && p + 4 <= history.size(); ++p)
            head[hash4At(p)] = noPosition;
    }

    std::uint32_t key4At(std::uint32_t p) const
    {
        std::uint32_t key;
        std::memcpy(&key, history.data() + p, 4);
        return key;
    }

    static std::uint32_t hash4(std::uint32_t key, unsigned bits)
    {
        return (key * 2654435761u) >> (32 - bits);
    }

    std::uint32_t hash4At(std::uint32_t p) const { return hash4(key4At(p), headBits); }

    std::uint32_t hash3At(std::uint32_t p) const
    {
        const std::uint8_t* b = history.data() + p;
        const std::uint32_t key = b[0] | (b[1] << 8) | (b[2] << 16);
        return (key * 2654435761u) >> (32 - nearHashBits);
    }

    void insertUpTo(std::uint32_t p)
    {
        const auto size = static_cast<std::uint32_t>(history.size());
        for (; inserted < p; ++inserted) {
            if (inserted + 4 > size)
                continue;
            nearHead[hash3At(inserted)] = inserted;
            if (level.costBased) {
                const std::uint32_t h = hash4At(inserted);
                prev[inserted & (windowSize - 1)] = head[h];
                head[h] = inserted;
                continue;
            }
            const std::uint32_t key = key4At(inserted);
            BucketEntry* bucket = &buckets[std::size_t{hash4(key, bucketBits)} * level.chainDepth];
            for (unsigned way = level.chainDepth - 1; way > 0; --way)
                bucket[way] = bucket[way - 1];
            bucket[0] = {inserted, key};
        }
    }

    unsigned matchLength(std::uint32_t from, std::uint32_t at, unsigned limit) const
    {
        const std::uint8_t* a = history.data() + from;
        const std::uint8_t* b = history.data() + at;
        unsigned n = 0;
        while (n + 8 <= limit) {
            std::uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y)
                return n + static_cast<unsigned>(std::countr_zero(x ^ y)) / 8;
            n += 8;
        }
        while (n < limit && a[n] == b[n])
            ++n;
        return n;
    }

    void consider(Match& best, unsigned length, std::uint32_t distance, int rep) const
    {
        if (!codable(length, distance, rep))
            return;
        const int gain = static_cast<int>(length) * costs.literal16 - costs.cost16(length, distance, rep);
        if (gain > best.gain)
            best = {length, distance, rep, gain};
    }

    Match find(std::uint32_t p, std::uint32_t end) const
    {
        Match best;
        const unsigned limit = std::min<std::uint32_t>(maxMatch, end - p);
        if (limit < 2)
            return best;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t d = oldDistance[i];
            if (d == 0 || d > p || d > maxDistance)
                continue;
            const unsigned length = matchLength(p - d, p, limit);
            consider(best, length, d, i);
            if (i == 0 && lastLength >= 2 && length >= lastLength)
                consider(best, lastLength, d, repeatLastIndex);
        }
        if (limit < 4)
            return best;
        const std::uint32_t near = nearHead[hash3At(p)];
        if (near != noPosition && p - near < 0x2000)
            consider(best, matchLength(near, p, limit), p - near, -1);
        const std::uint32_t key = key4At(p);
        const BucketEntry* bucket = &buckets[std::size_t{hash4(key, bucketBits)} * level.chainDepth];
        unsigned longest = 3;
        for (unsigned way = 0; way < level.chainDepth; ++way) {
            const std::uint32_t candidate = bucket[way].position;
            // A bucket holds its positions newest first.
            if (candidate == noPosition || p - candidate > maxDistance)
                break;
            if (bucket[way].key != key || history[candidate + longest] != history[p + longest])
                continue;
            const unsigned length = matchLength(candidate, p, limit);
            if (length > longest) {
                longest = length;
                consider(best, length, p - candidate, -1);
                if (length >= level.niceLength || length == limit)
                    break;
            }
        }
        return best;
    }

    // One item from p: the match that gains most, or else a literal.
    std::uint32_t parseGreedy(std::uint32_t p, std::uint32_t stop)
    {
        insertUpTo(p);
        const Match m = find(p, stop);
        if (m.length == 0) {
            literal(history[p]);
            return p + 1;
        }
        match(m);
        p += m.length;
        if (!level.insertAll && m.length > 32)
            inserted = std::max(inserted, p);
        return p;
    }

    void push(const Op& op)
    {
        ops.push_back(op);
        ++mainFreq[op.main];
        if (op.main >= longMatch)
            ++distanceFreq[op.second];
        else if (op.main >= repeatDistance && op.main < shortMatch)
            ++repeatFreq[op.second];
        if (op.low != noLowSymbol)
            ++lowFreq[op.low];
    }

    void literal(std::uint8_t byte)
    {
        push({byte, 0, noLowSymbol, 0, 0, 0, 0});
    }

    void filter(const FilterBlock& block)
    {
        unsigned number = 0;
        bool addsProgram = true;
        if (!slots.empty()) {
            const auto known = std::find(slots.begin(), slots.end(), block.kind);
            number = static_cast<unsigned>(known - slots.begin()) + 1;
            addsProgram = known == slots.end();
        }
        if (slots.empty() || addsProgram)
            slots.push_back(block.kind);
        records.push_back(filterRecord(block, number, addsProgram));
        push({static_cast<std::uint16_t>(filterSymbol), 0, noLowSymbol, 0, 0,
              static_cast<std::uint32_t>(records.size() - 1), 0});
    }

    void match(const Match& m)
    {
        if (m.rep == repeatLastIndex) {
            push({static_cast<std::uint16_t>(repeatLast), 0, noLowSymbol, 0, 0, 0, 0});
            return;
        }
        if (m.rep >= 0) {
            const unsigned v = m.length - 2;
            const unsigned slot = lengthSlot[v];
            push({static_cast<std::uint16_t>(repeatDistance + m.rep),
                  static_cast<std::uint16_t>(slot), noLowSymbol, lengthBits[slot], 0,
                  v - lengthBase[slot], 0});
            for (int i = m.rep; i > 0; --i)
                oldDistance[i] = oldDistance[i - 1];
            oldDistance[0] = m.distance;
            lastLength = m.length;
            return;
        }
        if (m.length == 2) {
            const std::uint32_t v = m.distance - 1;
            const unsigned slot = shortSlot(v);
            push({static_cast<std::uint16_t>(shortMatch + slot), 0, noLowSymbol, shortBits[slot], 0,
                  v - shortBase[slot], 0});
        } else {
            const unsigned coded = m.length - lengthBonus(m.distance) - 3;
            const unsigned slot = lengthSlot[coded];
            const std::uint32_t v = m.distance - 1;
            const unsigned dslot = distanceSlot(v);
            const std::uint32_t extra = v - distanceSlots.base[dslot];
            const unsigned bits = distanceSlots.bits[dslot];
            Op op{static_cast<std::uint16_t>(longMatch + slot), static_cast<std::uint16_t>(dslot),
                  noLowSymbol, lengthBits[slot], static_cast<std::uint8_t>(bits),
                  coded - lengthBase[slot], extra};
            if (dslot > 9) {
                // The low four bits of far distances have their own Huffman table.
                op.low = static_cast<std::uint8_t>(extra & 15);
                op.valueB = extra >> 4;
                op.bitsB = static_cast<std::uint8_t>(bits - 4);
            }
            push(op);
        }
        for (int i = 3; i > 0; --i)
            oldDistance[i] = oldDistance[i - 1];
        oldDistance[0] = m.distance;
        lastLength = m.length;
    }

    // Chooses the items from p on by their cost over a stretch of positions and emits them;
    // returns where it stopped (never beyond `stop`).
    std::uint32_t parseOptimal(std::uint32_t p, std::uint32_t stop);
    // Prices every item that starts at stretch position i (p + i) into the nodes it reaches;
    // returns the longest match found there.
    unsigned priceItemsFrom(std::uint32_t p, std::uint32_t i, std::uint32_t stop,
                            std::uint32_t stretch, std::uint32_t& end);
    void chainMatches(std::uint32_t p, std::uint32_t stop);
    void relax(std::uint32_t target, std::uint32_t price, const ParseNode& step);

    // Writes the pending items with fresh tables, ended by an end-of-block symbol.
    void flushBlock(BitWriter& out, bool endOfFile);

    void learnCosts(const HuffmanCode& mainCode, const HuffmanCode& distanceCode,
                    const HuffmanCode& lowCode, const HuffmanCode& repeatCode)
    {
        CostModel::learn(costs.main, mainCode.lengths, 16);
        CostModel::learn(costs.distance, distanceCode.lengths, 10);
        CostModel::learn(costs.low, lowCode.lengths, 6);
        CostModel::learn(costs.repeat, repeatCode.lengths, 8);
        std::uint64_t bits = 0;
        std::uint64_t count = 0;
        for (unsigned b = 0; b < 256; ++b) {
            bits += std::uint64_t{mainFreq[b]} * costs.main[b];
            count += mainFreq[b];
        }
        if (count > 0)
            costs.literal16 = static_cast<int>(bits * 16 / count);
    }
};
