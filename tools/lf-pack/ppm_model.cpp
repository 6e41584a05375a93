/*
 * Codes one byte at a time against a PPM context tree held in a byte heap addressed by offsets.
 * Each call codes the byte in the current context: by its place among the counts when the context
 * has several states, or as a binary choice when it has one. On an escape it steps down through
 * suffixes and codes again among the symbols not yet masked, with the escape priced by SEE. It
 * then either jumps to the found state's successor or updates the model. start() must run first;
 * restart() rebuilds the root with all 256 symbols.
 */
#include "ppm_model.h"

#include <algorithm>

namespace {

constexpr unsigned periodBits = 7;
constexpr unsigned totalBits = 14;               // binary contexts code on a scale of 2^14
// A success adds interval minus binaryMean, so the estimate moves about 1/128 of the way toward
// 2^14: at 8192 the mean is (8192 + 32) >> 7 = 64, so the estimate rises by 64.
constexpr unsigned interval = 1u << 7;
constexpr unsigned binaryScale = 1u << totalBits;

// Initial escape estimates of binary contexts, and the escape count a new state array starts
// with, by how sure the binary context was of its one symbol.
constexpr std::uint16_t initialBinaryEscape[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                                  0x64A1, 0x5ABC, 0x6632, 0x6051};
// Indexed by the top four of the 14 estimate bits (estimate >> 10) after an escape in a binary
// context.
constexpr std::uint8_t escapeForEstimate[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

unsigned binaryMean(unsigned estimate)
{
    // The estimate divided by 128, rounded.
    return (estimate + (1u << (periodBits - 2))) >> periodBits;
}

} // namespace

void PpmModel::See::init(unsigned value)
{
    // sum holds the escape count scaled by 2^shift: init(10) gives shift 3, sum 80.
    shift = periodBits - 4;
    sum = static_cast<std::uint16_t>(value << shift);
    count = 4;
}

unsigned PpmModel::See::mean()
{
    // Taking the returned value off sum makes sum a decaying average, and it grows again through
    // the escape's scale added in encodeMasked. The result is at least 1, so the escape never gets
    // an empty interval.
    const unsigned value = sum >> shift;
    sum = static_cast<std::uint16_t>(sum - value);
    return value + (value == 0);
}

void PpmModel::See::update()
{
    // Each time count runs out, the period lengthens to 3 << shift and sum doubles to keep the
    // same mean, up to a shift of 7. dummySee_ starts there, so it never changes.
    if (shift < periodBits && --count == 0) {
        sum = static_cast<std::uint16_t>(sum + sum);
        count = static_cast<std::uint8_t>(3 << shift++);
    }
}

std::uint16_t PpmModel::load16(std::uint32_t at) const
{
    // memcpy because offsets are unaligned: states are 6 bytes long and their successors sit at
    // +2.
    std::uint16_t value;
    std::memcpy(&value, heap_ + at, 2);
    return value;
}

std::uint32_t PpmModel::load32(std::uint32_t at) const
{
    std::uint32_t value;
    std::memcpy(&value, heap_ + at, 4);
    return value;
}

void PpmModel::store16(std::uint32_t at, std::uint16_t value)
{
    std::memcpy(heap_ + at, &value, 2);
}

void PpmModel::store32(std::uint32_t at, std::uint32_t value)
{
    std::memcpy(heap_ + at, &value, 4);
}

void PpmModel::swapStates(std::uint32_t a, std::uint32_t b)
{
    std::uint8_t t[stateSize];
    std::memcpy(t, heap_ + a, stateSize);
    std::memcpy(heap_ + a, heap_ + b, stateSize);
    std::memcpy(heap_ + b, t, stateSize);
}

void PpmModel::start(unsigned order, unsigned megabytes)
{
    memory_.start(megabytes);
    heap_ = memory_.bytes();
    maxOrder_ = std::min(order, maxOrder);
    escapeCount_ = 1;
    restart();
    // Indexed by the suffix's state count minus 1: 1 state gives 0, 2 gives 2, 3 to 11 give 4, and
    // 12 to 256 give 6.
    statesToBinaryIndex_[0] = 0;
    statesToBinaryIndex_[1] = 2;
    std::fill(statesToBinaryIndex_.begin() + 2, statesToBinaryIndex_.begin() + 11, 4);
    std::fill(statesToBinaryIndex_.begin() + 11, statesToBinaryIndex_.end(), 6);
    // SEE rows by unmasked symbols: 1, 2, 3 each their own, then runs of 1, 2, 3, ... counts.
    unsigned i = 0;
    for (; i < 3; ++i)
        statesToSeeIndex_[i] = static_cast<std::uint8_t>(i);
    // From row 3 the runs are 1, 2, 3, ... entries long. Entries 3 to 255 are 253 = 1 + ... + 22,
    // so rows end at 24, matching see_'s 25 rows.
    for (unsigned row = i, left = 1, step = 1; i < 256; ++i) {
        statesToSeeIndex_[i] = static_cast<std::uint8_t>(row);
        if (--left == 0) {
            left = ++step;
            ++row;
        }
    }
    // Symbols of 0x40 and above flag 8, a column bit for the SEE and binary tables.
    std::fill(highBitsToFlag_.begin(), highBitsToFlag_.begin() + 0x40, 0);
    std::fill(highBitsToFlag_.begin() + 0x40, highBitsToFlag_.end(), 8);
    dummySee_.shift = periodBits;
}

void PpmModel::restart()
{
    charMask_.fill(0);
    memory_.clear();
    // Order 6 gives -7. While runLength_ is negative, its sign bits set the 0x20 column of the
    // binary table.
    initRunLength_ = -static_cast<int>(std::min(maxOrder_, 12u)) - 1;
    minContext_ = maxContext_ = memory_.allocContext();
    setSuffix(minContext_, 0);
    orderFall_ = static_cast<int>(maxOrder_);
    // 256 counts of 1 plus a sum of 257 leave the escape an interval of 1. The 128 units hold 256
    // six-byte states, two states to a unit.
    setStates(minContext_, 256);
    setSum(minContext_, 257);
    const std::uint32_t states = memory_.allocUnits(128);
    setArray(minContext_, states);
    foundState_ = states;
    runLength_ = initRunLength_;
    previousSuccess_ = 0;
    for (unsigned s = 0; s < 256; ++s) {
        const std::uint32_t state = states + stateSize * s;
        symbolOf(state) = static_cast<std::uint8_t>(s);
        countOf(state) = 1;
        setSuccessor(state, 0);
    }
    // Every column with the same low three bits starts from one table entry, divided by count + 2,
    // so the escape estimate falls as the count grows.
    for (unsigned count = 0; count < 128; ++count)
        for (unsigned k = 0; k < 8; ++k)
            for (unsigned m = 0; m < 64; m += 8)
                binarySummary_[count][k + m] =
                    static_cast<std::uint16_t>(binaryScale - initialBinaryEscape[k] / (count + 2));
    // Row r starts at 5r + 10, from 10 for row 0 to 130 for row 24.
    for (unsigned row = 0; row < 25; ++row)
        for (See& see : see_[row])
            see.init(5 * row + 10);
}

void PpmModel::clearMask()
{
    // Masks are stamped with escapeCount_, so clearing them means zeroing every stamp and
    // restarting at 1.
    escapeCount_ = 1;
    charMask_.fill(0);
}

void PpmModel::encode(RangeEncoder& coder, std::uint8_t symbol)
{
    if (statesOf(minContext_) != 1)
        encodeFirst(coder, symbol);
    else
        encodeBinary(coder, symbol);
    // Suffixes whose state count equals numMasked_ hold only masked symbols and are skipped
    // without coding anything.
    while (foundState_ == 0) {
        coder.normalize();
        do {
            ++orderFall_;
            minContext_ = suffixOf(minContext_);
        } while (static_cast<int>(statesOf(minContext_)) == numMasked_);
        encodeMasked(coder, symbol);
    }
    // A symbol seen at the longest order whose context already exists moves on without
    // updating anything.
    if (orderFall_ == 0 && successorOf(foundState_) > memory_.text()) {
        minContext_ = maxContext_ = successorOf(foundState_);
    } else {
        updateModel();
        // escapeCount_ is 0 after a restart or after foundMasked wrapped it past 255; either way,
        // stale stamps must be wiped.
        if (escapeCount_ == 0)
            clearMask();
    }
    coder.normalize();
}

// A context with several states: the symbol's place among the counts, the first state being
// the most probable; or an escape, which masks every symbol of the context.
void PpmModel::encodeFirst(RangeEncoder& coder, std::uint8_t symbol)
{
    const std::uint32_t context = minContext_;
    const unsigned scale = sumOf(context);
    std::uint32_t p = arrayOf(context);
    unsigned high = countOf(p);
    if (symbolOf(p) == symbol) {
        coder.encode(0, high, scale);
        // For example, a first count of 12 in a sum of 20 gives 24 > 20, so previousSuccess_
        // becomes 1.
        previousSuccess_ = 2 * high > scale;
        runLength_ += previousSuccess_;
        foundState_ = p;
        high += 4;
        countOf(p) = static_cast<std::uint8_t>(high);
        setSum(context, sumOf(context) + 4);
        if (high > maxFrequency)
            rescale();
        return;
    }
    previousSuccess_ = 0;
    for (unsigned left = statesOf(context) - 1; left > 0; --left) {
        p += stateSize;
        if (symbolOf(p) == symbol) {
            coder.encode(high, high + countOf(p), scale);
            foundAfterFirst(p);
            return;
        }
        high += countOf(p);
    }
    // foundState_ still holds the previous symbol here, whose high bits select SEE columns below.
    highBitsFlag_ = highBitsToFlag_[symbolOf(foundState_)];
    coder.encode(high, scale, scale);
    numMasked_ = static_cast<int>(statesOf(context));
    // p stops at the last state, so the loop masks the whole array.
    for (std::uint32_t s = arrayOf(context); s <= p; s += stateSize)
        charMask_[symbolOf(s)] = escapeCount_;
    foundState_ = 0;
}

void PpmModel::foundAfterFirst(std::uint32_t p)
{
    foundState_ = p;
    countOf(p) = static_cast<std::uint8_t>(countOf(p) + 4);
    setSum(minContext_, sumOf(minContext_) + 4);
    // A single swap with the predecessor keeps the array roughly in falling order.
    if (countOf(p) > countOf(p - stateSize)) {
        swapStates(p, p - stateSize);
        foundState_ = p - stateSize;
        if (countOf(foundState_) > maxFrequency)
            rescale();
    }
}

// A context with one state: a binary choice, its probability estimated from the state's
// count, the suffix's size, the last symbol's high bits and whether the last symbol was
// predicted at once.
void PpmModel::encodeBinary(RangeEncoder& coder, std::uint8_t symbol)
{
    const std::uint32_t state = oneState(minContext_);
    highBitsFlag_ = highBitsToFlag_[symbolOf(foundState_)];
    // Column = previousSuccess_ (0/1) + suffix size (0/2/4/6) + previous high bits (0/8) + this
    // state's high bits (0/16) + negative run (0/32), which covers 0..63.
    std::uint16_t& estimate =
        binarySummary_[countOf(state) - 1]
                      [previousSuccess_ + statesToBinaryIndex_[statesOf(suffixOf(minContext_)) - 1] +
                       highBitsFlag_ + 2 * highBitsToFlag_[symbolOf(state)] + ((runLength_ >> 26) & 0x20)];
    if (symbolOf(state) == symbol) {
        coder.encodeShifted(0, estimate, totalBits);
        foundState_ = state;
        // The count stops at 128 so that count - 1 stays within the 128 rows.
        countOf(state) = static_cast<std::uint8_t>(countOf(state) + (countOf(state) < 128));
        estimate = static_cast<std::uint16_t>(estimate + interval - binaryMean(estimate));
        previousSuccess_ = 1;
        ++runLength_;
        return;
    }
    coder.encodeShifted(estimate, binaryScale, totalBits);
    estimate = static_cast<std::uint16_t>(estimate - binaryMean(estimate));
    // addSymbolToContexts uses this as the escape count when this context gains its second state.
    initEscape_ = escapeForEstimate[estimate >> 10];
    numMasked_ = 1;
    charMask_[symbolOf(state)] = escapeCount_;
    previousSuccess_ = 0;
    foundState_ = 0;
}

// A shorter context after an escape: only the symbols not masked by the longer ones count,
// and the escape's count comes from SEE.
void PpmModel::encodeMasked(RangeEncoder& coder, std::uint8_t symbol)
{
    const std::uint32_t context = minContext_;
    const unsigned unmasked = statesOf(context) - static_cast<unsigned>(numMasked_);
    std::uint32_t scale = 0;
    See& see = escapeEstimate(unmasked, scale);
    std::array<std::uint32_t, 256> listed;
    std::uint32_t p = arrayOf(context) - stateSize;
    std::uint32_t found = 0;
    unsigned low = 0;
    unsigned high = 0;
    for (unsigned i = 0; i < unmasked; ++i) {
        // Masked states are skipped, so the loop visits exactly `unmasked` states.
        do
            p += stateSize;
        while (charMask_[symbolOf(p)] == escapeCount_);
        if (symbolOf(p) == symbol) {
            found = p;
            low = high;
        }
        high += countOf(p);
        listed[i] = p;
    }
    scale += high;
    if (found != 0) {
        coder.encode(low, low + countOf(found), scale);
        see.update();
        foundMasked(found);
        return;
    }
    coder.encode(high, scale, scale);
    for (unsigned i = 0; i < unmasked; ++i)
        charMask_[symbolOf(listed[i])] = escapeCount_;
    // Only escapes feed the SEE sum. update() runs only on success.
    see.sum = static_cast<std::uint16_t>(see.sum + scale);
    numMasked_ = static_cast<int>(statesOf(context));
}

void PpmModel::foundMasked(std::uint32_t p)
{
    foundState_ = p;
    countOf(p) = static_cast<std::uint8_t>(countOf(p) + 4);
    setSum(minContext_, sumOf(minContext_) + 4);
    if (countOf(p) > maxFrequency)
        rescale();
    // A fresh stamp makes every older mask stale without touching charMask_.
    ++escapeCount_;
    runLength_ = initRunLength_;
}

PpmModel::See& PpmModel::escapeEstimate(unsigned unmasked, std::uint32_t& scale)
{
    const std::uint32_t context = minContext_;
    const unsigned states = statesOf(context);
    // The root holds every symbol, so its escape keeps a fixed count of 1.
    if (states == 256) {
        scale = 1;
        return dummySee_;
    }
    const int diff = static_cast<int>(unmasked);
    // Column = (unmasked below the suffix's surplus) + 2·(low sum) + 4·(more masked than unmasked)
    // + previous high bits (0/8), which covers 0..15. For example, 5 unmasked states select row 4.
    See& see = see_[statesToSeeIndex_[unmasked - 1]]
                   [(diff < static_cast<int>(statesOf(suffixOf(context))) - static_cast<int>(states)) +
                    2 * (sumOf(context) < 11 * states) + 4 * (numMasked_ > diff) + highBitsFlag_];
    scale = see.mean();
    return see;
}
