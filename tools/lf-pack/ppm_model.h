#pragma once
// The PPMd variant H model of the RAR 2.9 format, encoding side: the contexts of the last
// 2 to 64 symbols with their symbol counts, binary contexts (one symbol seen so far) coded
// through adaptive bit estimates, escapes to shorter contexts priced by secondary escape
// estimation (SEE), counts halved when they grow large, and a restart from scratch when the
// model's memory is full. The unpacker runs the same model to decode, so every update here
// is the unpacker's, step for step: a difference of one count turns the rest of the file into
// noise.
//
// Contexts and symbol states live in the PpmAllocator's heap, addressed by offset:
//   state   (6 bytes):  symbol, count, successor (u32: a context, or a text position)
//   context (12 bytes): state count (u16), then either the one state of a binary context or
//                       the counts' sum (u16) and the state array (u32); the suffix (u32)
#include "ppm_allocator.h"
#include "range_encoder.h"

#include <array>
#include <cstdint>

class PpmModel {
public:
    // Starts afresh with contexts up to `order` symbols long in `megabytes` of memory.
    void start(unsigned order, unsigned megabytes);
    bool started() const { return memory_.started(); }

    void encode(RangeEncoder& coder, std::uint8_t symbol);

private:
    static constexpr unsigned maxFrequency = 124;  // a context's counts are halved beyond this
    static constexpr unsigned stateSize = 6;
    static constexpr unsigned maxOrder = 64;

    // Secondary escape estimation: an adaptive escape count for contexts alike in size,
    // masked symbols and counts.
    struct See {
        std::uint16_t sum;
        std::uint8_t shift;
        std::uint8_t count;

        void init(unsigned value);
        unsigned mean();
        void update();
    };

    // Field access; every offset is one the model wrote itself.
    std::uint8_t& symbolOf(std::uint32_t state) { return heap_[state]; }
    std::uint8_t& countOf(std::uint32_t state) { return heap_[state + 1]; }
    std::uint32_t successorOf(std::uint32_t state) const { return load32(state + 2); }
    void setSuccessor(std::uint32_t state, std::uint32_t value) { store32(state + 2, value); }
    unsigned statesOf(std::uint32_t context) const { return load16(context); }
    void setStates(std::uint32_t context, unsigned n) { store16(context, static_cast<std::uint16_t>(n)); }
    unsigned sumOf(std::uint32_t context) const { return load16(context + 2); }
    void setSum(std::uint32_t context, unsigned sum) { store16(context + 2, static_cast<std::uint16_t>(sum)); }
    std::uint32_t arrayOf(std::uint32_t context) const { return load32(context + 4); }
    void setArray(std::uint32_t context, std::uint32_t array) { store32(context + 4, array); }
    std::uint32_t suffixOf(std::uint32_t context) const { return load32(context + 8); }
    void setSuffix(std::uint32_t context, std::uint32_t suffix) { store32(context + 8, suffix); }
    static std::uint32_t oneState(std::uint32_t context) { return context + 2; }
    void copyState(std::uint32_t to, std::uint32_t from) { std::memcpy(heap_ + to, heap_ + from, 6); }
    void swapStates(std::uint32_t a, std::uint32_t b);

    std::uint16_t load16(std::uint32_t at) const;
    std::uint32_t load32(std::uint32_t at) const;
    void store16(std::uint32_t at, std::uint16_t value);
    void store32(std::uint32_t at, std::uint32_t value);

    void restart();
    void encodeFirst(RangeEncoder& coder, std::uint8_t symbol);
    void encodeBinary(RangeEncoder& coder, std::uint8_t symbol);
    void encodeMasked(RangeEncoder& coder, std::uint8_t symbol);
    void foundAfterFirst(std::uint32_t state);
    void foundMasked(std::uint32_t state);
    See& escapeEstimate(unsigned unmasked, std::uint32_t& scale);
    void rescale();
    std::uint32_t createSuccessors(bool skip, std::uint32_t suffixState);
    std::uint32_t createChild(std::uint32_t parent, std::uint32_t state, const std::uint8_t (&first)[6]);
    std::uint32_t strengthenInSuffix(std::uint8_t symbol);
    void updateModel();
    bool grow();
    bool addSymbolToContexts(const std::uint8_t (&found)[6], std::uint32_t successor);
    void clearMask();

    PpmAllocator memory_;
    std::uint8_t* heap_ = nullptr;
    unsigned maxOrder_ = 0;

    std::uint32_t minContext_ = 0;
    std::uint32_t maxContext_ = 0;
    std::uint32_t foundState_ = 0;
    int numMasked_ = 0;
    int initEscape_ = 0;
    int orderFall_ = 0;
    int runLength_ = 0;
    int initRunLength_ = 0;
    std::uint8_t escapeCount_ = 0;
    std::uint8_t previousSuccess_ = 0;
    std::uint8_t highBitsFlag_ = 0;

    std::array<std::uint8_t, 256> charMask_{};
    std::array<std::uint8_t, 256> statesToSeeIndex_{};
    std::array<std::uint8_t, 256> statesToBinaryIndex_{};
    std::array<std::uint8_t, 256> highBitsToFlag_{};
    std::array<std::array<std::uint16_t, 64>, 128> binarySummary_{};
    std::array<std::array<See, 16>, 25> see_{};
    See dummySee_{};
};
