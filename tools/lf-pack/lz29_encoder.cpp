#include "lz29_encoder.h"

#include "bit_writer.h"
#include "huffman_code.h"
#include "lz29_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

using namespace lz29;

LzLevel LzLevel::forLevel(int level)
{
    switch (level) {
    case 1: return {2, 8, 32, false};
    case 2: return {4, 8, 32, false};
    case 3: return {8, 8, 64, false};
    case 4: return {16, 16, 128, true};
    default: return {32, 16, 257, true};
    }
}

namespace {

constexpr unsigned hashBits = 18;
constexpr unsigned nearHashBits = 14;
constexpr std::uint32_t noPosition = 0xFFFFFFFFu;
constexpr unsigned maxMatch = 257;  // the longest length both match kinds can code
// Kept well inside the window so that a copy never reaches bytes the unpacker has replaced.
constexpr std::uint32_t maxDistance = Lz29Encoder::windowSize - 4096;
constexpr std::size_t opsPerBlock = 32768;
constexpr std::uint8_t noLowSymbol = 0xFF;
constexpr int repeatLastIndex = 4;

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

constexpr std::array<std::uint8_t, 256> lengthSlot = makeLengthSlots();

// Slot of a distance minus one (0 .. 4 MiB - 1); see lz29::slotsPerBitCount.
unsigned distanceSlot(std::uint32_t v)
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

unsigned shortSlot(std::uint32_t v)
{
    unsigned slot = 0;
    while (slot + 1 < shortBase.size() && shortBase[slot + 1] <= v)
        ++slot;
    return slot;
}

// The unpacker adds one to the coded length of far matches (two beyond 256 KiB).
unsigned lengthBonus(std::uint32_t distance)
{
    return (distance >= 0x2000 ? 1 : 0) + (distance >= 0x40000 ? 1 : 0);
}

bool codable(unsigned length, std::uint32_t distance, int rep)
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

} // namespace

struct Lz29Encoder::State {
    LzLevel level;
    std::vector<std::uint8_t> history;
    // Chains over 4-byte hashes; 3-byte matches are only worth coding close by, so the last
    // position of each 3-byte hash is enough for them.
    std::vector<std::uint32_t> head = std::vector<std::uint32_t>(1u << hashBits, noPosition);
    std::vector<std::uint32_t> nearHead =
        std::vector<std::uint32_t>(1u << nearHashBits, noPosition);
    std::vector<std::uint32_t> prev = std::vector<std::uint32_t>(windowSize, noPosition);
    std::uint32_t inserted = 0;
    // The unpacker's repeat state, mirrored.
    std::array<std::uint32_t, 4> oldDistance{};
    unsigned lastLength = 0;

    // Filter records of the pending block, and the filter slots the unpacker holds for this
    // file (emptied by the file's first record).
    std::vector<std::vector<std::uint8_t>> records;
    std::vector<FilterKind> slots;

    CostModel costs;
    std::vector<Op> ops;
    std::array<std::uint32_t, mainSymbols> mainFreq{};
    std::array<std::uint32_t, distanceSymbols> distanceFreq{};
    std::array<std::uint32_t, lowDistanceSymbols> lowFreq{};
    std::array<std::uint32_t, repeatLengthSymbols> repeatFreq{};

    void reset()
    {
        history.clear();
        std::fill(head.begin(), head.end(), noPosition);
        std::fill(nearHead.begin(), nearHead.end(), noPosition);
        inserted = 0;
        oldDistance = {};
        lastLength = 0;
    }

    std::uint32_t hash4At(std::uint32_t p) const
    {
        std::uint32_t key;
        std::memcpy(&key, history.data() + p, 4);
        return (key * 2654435761u) >> (32 - hashBits);
    }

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
            const std::uint32_t h = hash4At(inserted);
            prev[inserted & (windowSize - 1)] = head[h];
            head[h] = inserted;
            nearHead[hash3At(inserted)] = inserted;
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
        std::uint32_t candidate = head[hash4At(p)];
        unsigned longest = 3;
        unsigned depth = level.chainDepth;
        for (; candidate != noPosition && depth > 0; --depth) {
            const std::uint32_t d = p - candidate;
            if (d > maxDistance)
                break;
            if (history[candidate + longest] == history[p + longest]) {
                const unsigned length = matchLength(candidate, p, limit);
                if (length > longest) {
                    // A good match already in hand leaves less to gain from a long search.
                    if (longest < level.goodLength && length >= level.goodLength)
                        depth = std::max(1u, depth / 4);
                    longest = length;
                    consider(best, length, d, -1);
                    if (length >= level.niceLength || length == limit)
                        break;
                }
            }
            const std::uint32_t next = prev[candidate & (windowSize - 1)];
            if (next == noPosition || next >= candidate)
                break;
            candidate = next;
        }
        return best;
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

namespace {

void writeTables(BitWriter& out, const HuffmanCode& mainCode, const HuffmanCode& distanceCode,
                 const HuffmanCode& lowCode, const HuffmanCode& repeatCode)
{
    std::vector<std::uint8_t> lengths;
    for (const HuffmanCode* code : {&mainCode, &distanceCode, &lowCode, &repeatCode})
        lengths.insert(lengths.end(), code->lengths.begin(), code->lengths.end());

    // Run-length items over the code-length alphabet: 0-15 a length, 16/17 repeat the
    // previous length 3-10 / 11-138 times, 18/19 zeros 3-10 / 11-138 times.
    struct Item {
        std::uint8_t symbol;
        std::uint8_t bits;
        std::uint8_t value;
    };
    std::vector<Item> items;
    std::array<std::uint32_t, tableSymbols> freq{};
    auto runFrom = [&](std::size_t i, std::uint8_t value) {
        std::size_t n = 0;
        while (i + n < lengths.size() && lengths[i + n] == value && n < 138)
            ++n;
        return n;
    };
    auto add = [&](std::uint8_t symbol, std::uint8_t bits, std::size_t value) {
        items.push_back({symbol, bits, static_cast<std::uint8_t>(value)});
        ++freq[symbol];
    };
    for (std::size_t i = 0; i < lengths.size();) {
        const std::uint8_t v = lengths[i];
        if (v == 0) {
            const std::size_t run = runFrom(i, 0);
            if (run >= 11)
                add(19, 7, run - 11);
            else if (run >= 3)
                add(18, 3, run - 3);
            else
                add(0, 0, 0);
            i += run >= 3 ? run : 1;
            continue;
        }
        add(v, 0, 0);
        ++i;
        const std::size_t run = runFrom(i, v);
        if (run >= 11) {
            add(17, 7, run - 11);
            i += run;
        } else if (run >= 3) {
            add(16, 3, run - 3);
            i += run;
        }
    }

    const HuffmanCode tableCode = canonicalCode(huffmanLengths(freq, maxCodeLength));
    out.alignToByte();
    out.put(0, 1);  // an LZ block, not PPMd
    out.put(0, 1);  // lengths are absolute: the previous table is not kept
    for (const auto len : tableCode.lengths) {
        out.put(len, 4);
        if (len == 15)
            out.put(0, 4);  // 15 is an escape; a zero count after it means length 15
    }
    for (const Item& item : items) {
        tableCode.write(out, item.symbol);
        out.put(item.value, item.bits);
    }
}

} // namespace

void Lz29Encoder::State::flushBlock(BitWriter& out, bool endOfFile)
{
    push({static_cast<std::uint16_t>(endOfBlock), 0, noLowSymbol, 0, 0, 0, 0});
    const HuffmanCode mainCode = canonicalCode(huffmanLengths(mainFreq, maxCodeLength));
    const HuffmanCode distanceCode = canonicalCode(huffmanLengths(distanceFreq, maxCodeLength));
    const HuffmanCode lowCode = canonicalCode(huffmanLengths(lowFreq, maxCodeLength));
    const HuffmanCode repeatCode = canonicalCode(huffmanLengths(repeatFreq, maxCodeLength));
    writeTables(out, mainCode, distanceCode, lowCode, repeatCode);
    learnCosts(mainCode, distanceCode, lowCode, repeatCode);

    for (const Op& op : ops) {
        mainCode.write(out, op.main);
        if (op.main >= longMatch) {
            out.put(op.valueA, op.bitsA);
            distanceCode.write(out, op.second);
            out.put(op.valueB, op.bitsB);
            if (op.low != noLowSymbol)
                lowCode.write(out, op.low);
        } else if (op.main >= shortMatch) {
            out.put(op.valueA, op.bitsA);
        } else if (op.main >= repeatDistance) {
            repeatCode.write(out, op.second);
            out.put(op.valueA, op.bitsA);
        } else if (op.main == filterSymbol) {
            for (const std::uint8_t byte : records[op.valueA])
                out.put(byte, 8);
        }
    }
    records.clear();
    if (endOfFile) {
        out.put(0, 1);  // the file ends here...
        out.put(1, 1);  // ...and the next solid file starts with its own tables
        out.alignToByte();
    } else {
        out.put(1, 1);  // new tables follow
    }
    ops.clear();
    mainFreq = {};
    distanceFreq = {};
    lowFreq = {};
    repeatFreq = {};
}

Lz29Encoder::Lz29Encoder(const LzLevel& level) : state_(std::make_unique<State>())
{
    state_->level = level;
}

Lz29Encoder::~Lz29Encoder() = default;

std::vector<std::uint8_t> Lz29Encoder::compress(std::span<const std::uint8_t> data,
                                                std::span<const FilterBlock> filters,
                                                bool continueSolid)
{
    State& s = *state_;
    if (!continueSolid)
        s.reset();
    s.slots.clear();
    const auto start = static_cast<std::uint32_t>(s.history.size());
    s.history.insert(s.history.end(), data.begin(), data.end());
    const auto end = static_cast<std::uint32_t>(s.history.size());

    std::vector<std::uint8_t> packed;
    packed.reserve(data.size() / 2 + 64);
    BitWriter out(packed);
    std::size_t nextFilter = 0;
    for (std::uint32_t p = start; p < end;) {
        if (s.ops.size() >= opsPerBlock)
            s.flushBlock(out, false);
        if (nextFilter < filters.size() && p == start + filters[nextFilter].start)
            s.filter(filters[nextFilter++]);
        const std::uint32_t stop =
            nextFilter < filters.size() ? start + filters[nextFilter].start : end;
        s.insertUpTo(p);
        const Match match = s.find(p, stop);
        if (match.length == 0) {
            s.literal(s.history[p++]);
            continue;
        }
        s.match(match);
        p += match.length;
        if (!s.level.insertAll && match.length > 32)
            s.inserted = std::max(s.inserted, p);
    }
    s.flushBlock(out, true);
    return packed;
}
