#pragma once
// Chooses the standard filters for one file by looking at its bytes: uncompressed 24-bit
// pictures (TGA, BMP) take the rgb filter or the delta filter over their three colours,
// whichever packs their first block smaller, row block by row block; 32-bit ones the delta filter
// over their four channels; the PCM samples of WAV files the audio or the delta filter, over
// the byte channels of a frame or over 1 or 2, whichever packs their first block smallest (and
// none when neither beats the raw samples); x86 program images (ELF, PE) the x86 filter, and any other file
// is cut into blocks, each taking the delta filter with the record size (stride) that its
// sample predicts best, or none. Files that gain nothing keep an empty plan.
#include "lz29_encoder.h"
#include "standard_filter.h"

#include <cstdint>
#include <span>
#include <vector>

struct FilterPlan {
    std::vector<FilterBlock> blocks;   // in file order, not overlapping
    std::vector<std::uint8_t> bytes;   // the file with every block transformed
};

// `trial` packs samples to compare choices; its state is not kept.
FilterPlan planFilters(std::span<const std::uint8_t> data, Lz29Encoder& trial);
