#pragma once
// The standard filters of the RAR 2.9 format, as the encoder writes them: the forward
// transforms, and the filter record that asks the unpacker to undo one over a block of the
// window.
//
// The unpacker knows a standard filter by the length and CRC-32 of the program a record
// carries (and a check byte, the XOR of the others); it then runs its built-in inverse and
// never interprets the program. So the programs written here are our own bytes, made to have
// those lengths and sums.
#include <cstdint>
#include <span>
#include <vector>

enum class FilterKind : std::uint8_t { delta, rgb, x86, audio };

// One filtered block of a file: `length` bytes from `start`, with the kind's parameter
// (delta: the channel count, 1 to 1024; rgb: the bytes per picture row, a multiple of 3; x86:
// unused, the block's offset in the file is what the unpacker undoes the addresses with;
// audio: the byte channels, 1 to 128, such as 4 for 16-bit stereo sound).
struct FilterBlock {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    FilterKind kind = FilterKind::delta;
    std::uint32_t parameter = 0;
};

// The unpacker undoes delta and rgb within half of its 256 KiB filter memory; x86 blocks are
// kept to the same size.
inline constexpr std::uint32_t maxFilterBlock = 0x20000;
// The unpacker's audio filter takes at most 128 byte channels.
inline constexpr unsigned maxAudioChannels = 128;

// Forward transforms: `in` and `out` have the same size. Delta stores each channel's bytes
// together as differences; rgb splits the colours off green, predicts each byte from its
// left, upper and upper-left neighbours and stores the colours one after another.
void deltaEncode(std::span<const std::uint8_t> in, unsigned channels, std::span<std::uint8_t> out);
void rgbEncode(std::span<const std::uint8_t> in, unsigned rowBytes, std::span<std::uint8_t> out);
// x86 (the E8E9 filter): the 32-bit operand after each E8 (call) and E9 (jump) byte becomes
// an absolute address, counted from `fileOffset`, the block's offset in its file (below 16 MiB).
void x86Encode(std::span<std::uint8_t> bytes, std::uint32_t fileOffset);
// audio: each byte channel, stored together like delta's, as the error of the unpacker's
// adaptive linear prediction from the channel's last three differences.
void audioEncode(std::span<const std::uint8_t> in, unsigned channels, std::span<std::uint8_t> out);

// The program bytes that select a kind's built-in filter.
const std::vector<std::uint8_t>& filterProgram(FilterKind kind);

// The bytes that follow the filter symbol for `block`, which starts where the record is
// read. `number` is the filter's slot among those the unpacker holds for this file; a
// record for slot 0 empties its slots first, and a slot one past the last adds the program.
std::vector<std::uint8_t> filterRecord(const FilterBlock& block, unsigned number, bool addsProgram);
