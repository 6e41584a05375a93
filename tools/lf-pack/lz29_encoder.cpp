/*
 * Writes the method-29 LZ block stream: it sets the level presets, encodes the four code-length
 * tables with run-length items, and flushes the buffered ops of a block under codes built from
 * that block's frequencies. compress appends each file to the shared history, applies filter
 * records at their block starts, and lets the greedy or cost-based parse fill ops until a block is
 * full.
 */
#include "lz29_encoder.h"

#include "lz29_state.h"

using namespace lz29;

LzLevel LzLevel::forLevel(int level)
{
    // Any level other than 1-4, including 5 and out-of-range values, gets the deepest search.
    switch (level) {
    case 1: return {2, 32, false, false};
    case 2: return {4, 32, true, true};
    case 3: return {8, 64, true, true};
    case 4: return {16, 128, true, true};
    default: return {32, 257, true, true};
    }
}


namespace {

void writeTables(BitWriter& out, const HuffmanCode& mainCode, const HuffmanCode& distanceCode,
                 const HuffmanCode& lowCode, const HuffmanCode& repeatCode)
{
    std::vector<std::uint8_t> lengths;
    // The four tables go out as one length list in the order main, distance, low, repeat.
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
        // The cap of 138 keeps values within the 7 bits of symbols 17 and 19 (138-11=127).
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
        // Example: lengths 5,5,5,5,5 give item 5, then 16 with value 1 for the four repeats.
        // Repeat runs of one or two are not folded; the next loop turn sends them as plain
        // lengths.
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
    // The table-code lengths go out as 4-bit fields, before the items that use them.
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
    // Pushing end-of-block before the codes are built counts it, so it always gets a code.
    push({static_cast<std::uint16_t>(endOfBlock), 0, noLowSymbol, 0, 0, 0, 0});
    const HuffmanCode mainCode = canonicalCode(huffmanLengths(mainFreq, maxCodeLength));
    const HuffmanCode distanceCode = canonicalCode(huffmanLengths(distanceFreq, maxCodeLength));
    const HuffmanCode lowCode = canonicalCode(huffmanLengths(lowFreq, maxCodeLength));
    const HuffmanCode repeatCode = canonicalCode(huffmanLengths(repeatFreq, maxCodeLength));
    writeTables(out, mainCode, distanceCode, lowCode, repeatCode);
    // The next parse prices items by this block's code lengths.
    learnCosts(mainCode, distanceCode, lowCode, repeatCode);

    // The branches test the main symbol's ranges from the highest down, so each op writes only the
    // extra fields of its kind.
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
    // Record indices count from zero within a block.
    records.clear();
    if (endOfFile) {
        out.put(0, 1);  // the file ends here...
        out.put(1, 1);  // ...and the next solid file starts with its own tables
        out.alignToByte();
    } else {
        out.put(1, 1);  // new tables follow
    }
    ops.clear();
    // The frequencies restart, so the next block's codes count only its own ops.
    mainFreq = {};
    distanceFreq = {};
    lowFreq = {};
    repeatFreq = {};
}

Lz29Encoder::Lz29Encoder(const LzLevel& level, bool solid)
    : state_(std::make_unique<State>(level, solid))
{
}

// Defined here, where State is complete, as unique_ptr needs to delete it.
Lz29Encoder::~Lz29Encoder() = default;

Lz29Encoder::Repeats Lz29Encoder::repeats() const
{
    return {state_->oldDistance, state_->lastLength};
}

// Lets the caller restore the repeat state after a file of a solid chain went out in another block
// kind.
void Lz29Encoder::setRepeats(const Repeats& repeats)
{
    state_->oldDistance = repeats.distances;
    state_->lastLength = repeats.lastLength;
}

std::vector<std::uint8_t> Lz29Encoder::compress(std::span<const std::uint8_t> data,
                                                std::span<const FilterBlock> filters,
                                                bool continueSolid)
{
    State& s = *state_;
    if (!continueSolid)
        s.reset();
    // Positions are absolute in the history, which is kept across files of a solid chain.
    s.slots.clear();
    const auto start = static_cast<std::uint32_t>(s.history.size());
    s.history.insert(s.history.end(), data.begin(), data.end());
    const auto end = static_cast<std::uint32_t>(s.history.size());

    std::vector<std::uint8_t> packed;
    packed.reserve(data.size() / 2 + 64);
    BitWriter out(packed);
    std::size_t nextFilter = 0;
    for (std::uint32_t p = start; p < end;) {
        // A full block is flushed before more items are parsed.
        if (s.ops.size() >= opsPerBlock)
            s.flushBlock(out, false);
        // Filter starts are relative to the file; the record is placed exactly at its start.
        if (nextFilter < filters.size() && p == start + filters[nextFilter].start)
            s.filter(filters[nextFilter++]);
        // Parsing stops at the next filter start, so no match crosses it.
        const std::uint32_t stop =
            nextFilter < filters.size() ? start + filters[nextFilter].start : end;
        if (s.level.costBased) {
            p = s.parseOptimal(p, stop);
            continue;
        }
        p = s.parseGreedy(p, stop);
    }
    // Runs even for empty data, which still yields tables and an end-of-block symbol.
    s.flushBlock(out, true);
    return packed;
}
