/*
 * Implements the unit allocator over one byte vector addressed by offsets. start sizes the heap,
 * and clear lays out the text area, the unit area and the tables that map unit counts to the 38
 * size classes. allocUnits tries its class's free list before carving upward from loUnit_.
 * allocContext takes single units downward from hiUnit_ first. When these fail, allocUnitsRare
 * glues free blocks, splits a larger free block, or finally takes room off the top of the text
 * area.
 */
#include "ppm_allocator.h"

#include <stdexcept>

namespace {

constexpr std::uint16_t freeStamp = 0xFFFF;

} // namespace

std::uint16_t PpmAllocator::load16(std::uint32_t at) const
{
    std::uint16_t value;
    std::memcpy(&value, heap_.data() + at, 2);
    return value;
}

std::uint32_t PpmAllocator::load32(std::uint32_t at) const
{
    std::uint32_t value;
    std::memcpy(&value, heap_.data() + at, 4);
    return value;
}

void PpmAllocator::store16(std::uint32_t at, std::uint16_t value)
{
    std::memcpy(heap_.data() + at, &value, 2);
}

void PpmAllocator::store32(std::uint32_t at, std::uint32_t value)
{
    std::memcpy(heap_.data() + at, &value, 4);
}

void PpmAllocator::start(unsigned megabytes)
{
    if (megabytes < 1 || megabytes > 256)
        throw std::invalid_argument("the model's memory is 1 to 256 MB");
    const std::uint32_t size = static_cast<std::uint32_t>(megabytes) << 20;
    // A restart at the same size keeps the vector and only clears it.
    if (size != size_ || heap_.empty()) {
        size_ = size;
        // The heap, then one unit that stays zero (no block beyond the last is ever taken for
        // a free one) and the head of the list that glueing threads the free blocks on.
        const std::uint32_t units = size / 8 / unitSize * 7;
        const std::uint32_t textArea = size - units * unitSize;
        // For 1 MB there are 76454 units (917448 bytes) and a 131128-byte text area, so the heap
        // is 131124 + 12 + 917448 + 24 = 1048608 bytes.
        heap_.assign(textArea / unitSize * unitSize + unitSize + units * unitSize + 2 * unitSize, 0);
    }
    clear();
}

void PpmAllocator::clear()
{
    // 7/8 of the memory are units; the text area before them is the rest, rounded up to a
    // whole unit where the units begin but not where text must stop.
    const std::uint32_t unitBytes = unitSize * (size_ / 8 / unitSize * 7);
    const std::uint32_t textArea = size_ - unitBytes;
    freeList_.fill(0);
    text_ = 0;
    textLimit_ = textArea;
    // For 1 MB, loUnit_ is 131136, just past textLimit_ at 131128.
    unitsStart_ = loUnit_ = textArea / unitSize * unitSize + unitSize;
    hiUnit_ = loUnit_ + unitBytes;
    unsigned i = 0;
    unsigned k = 1;
    // The class sizes are 1 to 4, then 6 to 12 in twos, 15 to 24 in threes, and 28 to 128 in
    // fours.
    for (; i < 4; ++i, k += 1)
        indexUnits_[i] = static_cast<std::uint8_t>(k);
    for (++k; i < 8; ++i, k += 2)
        indexUnits_[i] = static_cast<std::uint8_t>(k);
    for (++k; i < 12; ++i, k += 3)
        indexUnits_[i] = static_cast<std::uint8_t>(k);
    for (++k; i < sizeCount; ++i, k += 4)
        indexUnits_[i] = static_cast<std::uint8_t>(k);
    i = 0;
    for (k = 0; k < 128; ++k) {
        // unitsIndex_[k] is the smallest class holding k+1 units, so 5 units map to class 4 of 6
        // units.
        i += indexUnits_[i] < k + 1;
        unitsIndex_[k] = static_cast<std::uint8_t>(i);
    }
    glueCount_ = 0;
}

void PpmAllocator::insertNode(std::uint32_t block, unsigned index)
{
    // The link lives in the block's second word, which leaves the first four bytes for the stamp
    // and size that glueing writes.
    store32(block + 4, freeList_[index]);
    freeList_[index] = block;
}

std::uint32_t PpmAllocator::removeNode(unsigned index)
{
    const std::uint32_t block = freeList_[index];
    freeList_[index] = load32(block + 4);
    return block;
}

void PpmAllocator::splitBlock(std::uint32_t block, unsigned oldIndex, unsigned newIndex)
{
    unsigned rest = indexUnits_[oldIndex] - indexUnits_[newIndex];
    std::uint32_t p = block + unitSize * indexUnits_[newIndex];
    // The remainder becomes the largest class not above it plus a leftover of 1 to 3 units, which
    // is always an exact class. Keeping 3 of 12 units leaves 9, freed as 8 and 1.
    unsigned i = unitsIndex_[rest - 1];
    if (indexUnits_[i] != rest) {
        insertNode(p, --i);
        p += unitSize * indexUnits_[i];
        rest -= indexUnits_[i];
    }
    insertNode(p, unitsIndex_[rest - 1]);
}

// Free blocks are threaded on a ring through their second and third words (next, previous),
// newest first, stamped and sized; each then swallows the free blocks right behind it, and the
// merged blocks go back to the lists in ring order, cut into the largest sizes there are.
void PpmAllocator::glueFreeBlocks()
{
    const std::uint32_t ring = static_cast<std::uint32_t>(heap_.size()) - unitSize;
    auto next = [&](std::uint32_t p) { return load32(p + 4); };
    auto prev = [&](std::uint32_t p) { return load32(p + 8); };
    auto unlink = [&](std::uint32_t p) {
        store32(prev(p) + 4, next(p));
        store32(next(p) + 8, prev(p));
    };
    if (loUnit_ != hiUnit_)
        heap_[loUnit_] = 0;  // the untouched gap between the two ends is no free block
    store32(ring + 4, ring);
    store32(ring + 8, ring);
    for (unsigned i = 0; i < sizeCount; ++i) {
        while (freeList_[i] != 0) {
            const std::uint32_t p = removeNode(i);
            const std::uint32_t first = next(ring);
            store32(p + 4, first);
            store32(p + 8, ring);
            store32(ring + 4, p);
            store32(first + 8, p);
            store16(p, freeStamp);
            store16(p + 2, indexUnits_[i]);
        }
    }
    for (std::uint32_t p = next(ring); p != ring; p = next(p)) {
        for (;;) {
            const std::uint32_t behind = p + unitSize * load16(p + 2);
            // Merging stops at a block in use, at the zero unit past the unit area, or before the
            // size would overflow its 16-bit field.
            if (load16(behind) != freeStamp || load16(p + 2) + load16(behind + 2) >= 0x10000)
                break;
            unlink(behind);
            store16(p + 2, static_cast<std::uint16_t>(load16(p + 2) + load16(behind + 2)));
        }
    }
    // The loop takes the ring's head each time because p has just been unlinked.
    for (std::uint32_t p = next(ring); p != ring; p = next(ring)) {
        unlink(p);
        unsigned units = load16(p + 2);
        for (; units > 128; units -= 128, p += 128 * unitSize)
            insertNode(p, sizeCount - 1);
        unsigned i = unitsIndex_[units - 1];
        if (indexUnits_[i] != units) {
            // tail is 1 to 3 units, so tail-1 is its class index. For example, 50 units become 48
            // at p and a 2-unit block at p+576.
            const unsigned tail = units - indexUnits_[--i];
            insertNode(p + unitSize * (units - tail), tail - 1);
        }
        insertNode(p, i);
    }
}

std::uint32_t PpmAllocator::allocUnitsRare(unsigned index)
{
    if (glueCount_ == 0) {
        // After each glue, 255 more takings from the text area must happen before the next glue.
        glueCount_ = 255;
        glueFreeBlocks();
        if (freeList_[index] != 0)
            return removeNode(index);
    }
    unsigned i = index;
    do {
        if (++i == sizeCount) {
            // Nothing larger is free: the block is taken from the end of the text area.
            --glueCount_;
            const std::uint32_t bytes = unitSize * indexUnits_[index];
            // The 64-bit signed difference cannot wrap, and the strict test leaves text room
            // behind the new limit.
            if (static_cast<std::int64_t>(textLimit_) - text_ > bytes) {
                textLimit_ -= bytes;
                unitsStart_ -= bytes;
                return unitsStart_;
            }
            return 0;
        }
    } while (freeList_[i] == 0);
    const std::uint32_t block = removeNode(i);
    splitBlock(block, i, index);
    return block;
}

std::uint32_t PpmAllocator::allocUnits(unsigned units)
{
    const unsigned index = unitsIndex_[units - 1];
    if (freeList_[index] != 0)
        return removeNode(index);
    const std::uint32_t bytes = unitSize * indexUnits_[index];
    if (loUnit_ + bytes <= hiUnit_) {
        const std::uint32_t block = loUnit_;
        loUnit_ += bytes;
        return block;
    }
    return allocUnitsRare(index);
}

std::uint32_t PpmAllocator::allocContext()
{
    // One-unit contexts come from the top of the gap and unit blocks from its bottom, until the
    // two meet.
    if (hiUnit_ != loUnit_)
        return hiUnit_ -= unitSize;
    if (freeList_[0] != 0)
        return removeNode(0);
    return allocUnitsRare(0);
}

std::uint32_t PpmAllocator::expandUnits(std::uint32_t old, unsigned oldUnits)
{
    const unsigned i0 = unitsIndex_[oldUnits - 1];
    const unsigned i1 = unitsIndex_[oldUnits];
    // The block's class already holds one more unit, so it grows in place.
    if (i0 == i1)
        return old;
    // On failure this returns 0 and leaves old allocated.
    const std::uint32_t block = allocUnits(oldUnits + 1);
    if (block != 0) {
        std::memcpy(heap_.data() + block, heap_.data() + old, unitSize * oldUnits);
        insertNode(old, i0);
    }
    return block;
}

std::uint32_t PpmAllocator::shrinkUnits(std::uint32_t old, unsigned oldUnits, unsigned newUnits)
{
    const unsigned i0 = unitsIndex_[oldUnits - 1];
    const unsigned i1 = unitsIndex_[newUnits - 1];
    if (i0 == i1)
        return old;
    // Moving to a free block of the smaller class is tried first; otherwise old is split in place
    // and its tail freed.
    if (freeList_[i1] != 0) {
        const std::uint32_t block = removeNode(i1);
        std::memcpy(heap_.data() + block, heap_.data() + old, unitSize * newUnits);
        insertNode(old, i0);
        return block;
    }
    splitBlock(old, i0, i1);
    return old;
}

void PpmAllocator::freeUnits(std::uint32_t block, unsigned units)
{
    insertNode(block, unitsIndex_[units - 1]);
}
