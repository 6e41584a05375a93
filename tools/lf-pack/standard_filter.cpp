#include "standard_filter.h"

#include "bit_writer.h"

#include "data/crc32.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace {

// Length and CRC-32 by which the unpacker recognises each kind's program.
struct ProgramSignature {
    std::size_t length;
    std::uint32_t crc;
};

constexpr ProgramSignature signatureOf(FilterKind kind)
{
    switch (kind) {
    case FilterKind::delta: return {29, 0x0E06077Du};
    case FilterKind::rgb: return {149, 0x1C2C5DC8u};
    case FilterKind::x86: return {57, 0x3CD7E57Eu};
    case FilterKind::audio: return {216, 0xBC85E701u};
    }
    return {0, 0};
}

// Sets the last four bytes of `bytes` so that its CRC-32 is `crc`: the table entry of each
// step is found from the top byte it leaves, walking back from the wanted register.
void forceCrc(std::vector<std::uint8_t>& bytes, std::uint32_t crc)
{
    const std::array<std::uint32_t, 256>& crcTable = crc32Table();
    const std::size_t tail = bytes.size() - 4;
    std::array<std::uint8_t, 256> byTopByte{};
    for (unsigned i = 0; i < 256; ++i)
        byTopByte[crcTable[i] >> 24] = static_cast<std::uint8_t>(i);
    std::array<std::uint8_t, 4> index{};
    std::uint32_t wanted = ~crc;
    for (int k = 3; k >= 0; --k) {
        index[k] = byTopByte[wanted >> 24];
        wanted = (wanted ^ crcTable[index[k]]) << 8;
    }
    std::uint32_t reg = ~crc32Update(0, bytes.data(), tail);
    for (int k = 0; k < 4; ++k) {
        bytes[tail + k] = static_cast<std::uint8_t>((reg ^ index[k]) & 0xFF);
        reg = (reg >> 8) ^ crcTable[index[k]];
    }
}

std::uint8_t xorOfRest(const std::vector<std::uint8_t>& bytes)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        sum ^= bytes[i];
    return sum;
}

// A fixed filler, a check byte and four bytes fixing the CRC; the filler's second byte is
// varied until the check byte agrees with the bytes the CRC fix chose.
std::vector<std::uint8_t> makeProgram(FilterKind kind)
{
    const ProgramSignature signature = signatureOf(kind);
    std::vector<std::uint8_t> bytes(signature.length, 0x20);
    for (unsigned variant = 0; variant < 65536; ++variant) {
        bytes[1] = static_cast<std::uint8_t>(variant >> 8);
        bytes[0] = static_cast<std::uint8_t>(variant);
        forceCrc(bytes, signature.crc);
        if (bytes[0] == xorOfRest(bytes))
            return bytes;
    }
    throw std::logic_error("no program bytes for a standard filter");
}

// The unpacker's variable-length numbers: 4, 8, 16 or 32 bits after a 2-bit size.
void putNumber(BitWriter& out, std::uint32_t value)
{
    if (value < 16) {
        out.put(0, 2);
        out.put(value, 4);
    } else if (value < 256) {
        out.put(1, 2);
        out.put(value, 8);
    } else if (value < 65536) {
        out.put(2, 2);
        out.put(value, 16);
    } else {
        out.put(3, 2);
        out.put(value >> 16, 16);
        out.put(value & 0xFFFF, 16);
    }
}

// Flags of a record's first byte; its low three bits give the record's length.
constexpr std::uint8_t recordNumbered = 0x80;
constexpr std::uint8_t recordHasLength = 0x20;
constexpr std::uint8_t recordHasRegisters = 0x10;

} // namespace

const std::vector<std::uint8_t>& filterProgram(FilterKind kind)
{
    static const std::vector<std::uint8_t> delta = makeProgram(FilterKind::delta);
    static const std::vector<std::uint8_t> rgb = makeProgram(FilterKind::rgb);
    static const std::vector<std::uint8_t> x86 = makeProgram(FilterKind::x86);
    static const std::vector<std::uint8_t> audio = makeProgram(FilterKind::audio);
    switch (kind) {
    case FilterKind::delta: return delta;
    case FilterKind::rgb: return rgb;
    case FilterKind::audio: return audio;
    case FilterKind::x86: break;
    }
    return x86;
}

std::vector<std::uint8_t> filterRecord(const FilterBlock& block, unsigned number, bool addsProgram)
{
    std::vector<std::uint8_t> body;
    {
        BitWriter out(body);
        putNumber(out, number);
        putNumber(out, 0);  // the block starts where the record is read
        putNumber(out, block.length);
        // Register 0 holds the channel count (delta, audio) or the row width plus 3 (rgb); register 1,
        // rgb's offset of the first red byte, stays 0 because blocks start on a pixel. The x86
        // filter takes no register: the unpacker gives it the block's offset itself.
        if (block.kind == FilterKind::x86) {
            out.put(0, 7);
        } else {
            out.put(1, 7);
            putNumber(out, block.kind == FilterKind::rgb ? block.parameter + 3 : block.parameter);
        }
        if (addsProgram) {
            const auto& program = filterProgram(block.kind);
            putNumber(out, static_cast<std::uint32_t>(program.size()));
            for (const std::uint8_t byte : program)
                out.put(byte, 8);
        }
        out.alignToByte();
    }
    std::uint8_t first = recordNumbered | recordHasLength | recordHasRegisters;
    std::vector<std::uint8_t> record;
    if (body.size() <= 6) {
        record.push_back(static_cast<std::uint8_t>(first | (body.size() - 1)));
    } else if (body.size() - 7 < 256) {
        record.push_back(static_cast<std::uint8_t>(first | 6));
        record.push_back(static_cast<std::uint8_t>(body.size() - 7));
    } else {
        record.push_back(static_cast<std::uint8_t>(first | 7));
        record.push_back(static_cast<std::uint8_t>(body.size() >> 8));
        record.push_back(static_cast<std::uint8_t>(body.size() & 0xFF));
    }
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

void deltaEncode(std::span<const std::uint8_t> in, unsigned channels, std::span<std::uint8_t> out)
{
    // The unpacker rebuilds byte = previous - stored, channel after channel.
    std::size_t to = 0;
    for (unsigned channel = 0; channel < channels; ++channel) {
        std::uint8_t previous = 0;
        for (std::size_t i = channel; i < in.size(); i += channels) {
            out[to++] = static_cast<std::uint8_t>(previous - in[i]);
            previous = in[i];
        }
    }
}

namespace {

// The unpacker's choice among left, upper and upper-left, on the colour-split bytes.
std::uint8_t predictRgb(const std::vector<std::uint8_t>& split, std::size_t i, unsigned rowBytes)
{
    const int left = i >= 3 ? split[i - 3] : 0;
    if (i < rowBytes + 3)
        return static_cast<std::uint8_t>(left);
    const int upper = split[i - rowBytes];
    const int upperLeft = split[i - rowBytes - 3];
    const int pa = std::abs(upper - upperLeft);
    const int pb = std::abs(left - upperLeft);
    const int pc = std::abs(left + upper - 2 * upperLeft);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(pb <= pc ? upper : upperLeft);
}

} // namespace

void rgbEncode(std::span<const std::uint8_t> in, unsigned rowBytes, std::span<std::uint8_t> out)
{
    std::vector<std::uint8_t> split(in.begin(), in.end());
    for (std::size_t i = 0; i + 2 < split.size(); i += 3) {
        split[i] = static_cast<std::uint8_t>(split[i] - split[i + 1]);
        split[i + 2] = static_cast<std::uint8_t>(split[i + 2] - split[i + 1]);
    }
    std::size_t to = 0;
    for (std::size_t channel = 0; channel < 3; ++channel)
        for (std::size_t i = channel; i < split.size(); i += 3)
            out[to++] = static_cast<std::uint8_t>(predictRgb(split, i, rowBytes) - split[i]);
}

void x86Encode(std::span<std::uint8_t> bytes, std::uint32_t fileOffset)
{
    // The unpacker turns an operand S back, with the operand's offset O in the file and
    // M = 16 MiB: S < 0 and S + O >= 0 gives S + M; 0 <= S < M gives S - O; anything else
    // stays. So relative targets in [-O, M - O) are stored as A + O, those in [M - O, M) as
    // A - M, and the rest unchanged. Operands are skipped over, so scanning sees the E8 and E9
    // bytes the unpacker sees.
    constexpr std::int64_t span = 0x1000000;
    if (bytes.size() < 5)
        return;
    for (std::size_t at = 0; at + 4 < bytes.size();) {
        const std::uint8_t opcode = bytes[at++];
        if (opcode != 0xE8 && opcode != 0xE9)
            continue;
        const std::int64_t offset = std::int64_t{fileOffset} + static_cast<std::int64_t>(at);
        const std::int32_t relative = static_cast<std::int32_t>(
            bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24);
        std::int64_t stored = relative;
        if (relative >= -offset && relative < span - offset)
            stored = relative + offset;
        else if (relative >= span - offset && relative < span)
            stored = relative - span;
        const auto word = static_cast<std::uint32_t>(stored);
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = static_cast<std::uint8_t>(word >> (8 * k));
        at += 4;
    }
}

namespace {

// The unpacker's predictor for one byte channel of an audio block: a weighted sum of the
// last byte and its last three differences, the weights (within -17..16) nudged every 32
// bytes towards whichever of six trial predictions would have erred least.
class AudioPredictor {
public:
    std::uint8_t predict()
    {
        d3_ = d2_;
        d2_ = previousDelta_ - d1_;
        d1_ = previousDelta_;
        // Only bits 3 to 10 of the sum count, so it may wrap as the unpacker's unsigned sum does.
        const std::uint32_t sum = 8u * previous_ + static_cast<std::uint32_t>(k1_ * d1_ + k2_ * d2_ + k3_ * d3_);
        return static_cast<std::uint8_t>(sum >> 3);
    }

    // After predict(): `actual` is the byte the unpacker rebuilds, `stored` the one it reads.
    void learn(std::uint8_t actual, std::uint8_t stored)
    {
        previousDelta_ = static_cast<std::int8_t>(actual - previous_);
        previous_ = actual;
        const int d = static_cast<std::int8_t>(stored) * 8;
        const int trials[7] = {d, d - d1_, d + d1_, d - d2_, d + d2_, d - d3_, d + d3_};
        for (int j = 0; j < 7; ++j)
            error_[j] += static_cast<std::uint32_t>(std::abs(trials[j]));
        if (count_++ % 32 == 0)
            adapt();
    }

private:
    void adapt()
    {
        int best = 0;
        for (int j = 1; j < 7; ++j)
            if (error_[j] < error_[best])
                best = j;
        error_ = {};
        int* weights[3] = {&k1_, &k2_, &k3_};
        if (best == 0)
            return;
        int& k = *weights[(best - 1) / 2];
        if (best % 2 == 1 && k >= -16)
            --k;
        else if (best % 2 == 0 && k < 16)
            ++k;
    }

    unsigned previous_ = 0;
    int previousDelta_ = 0;
    int d1_ = 0, d2_ = 0, d3_ = 0;
    int k1_ = 0, k2_ = 0, k3_ = 0;
    std::array<std::uint32_t, 7> error_{};
    std::uint32_t count_ = 0;
};

} // namespace

void audioEncode(std::span<const std::uint8_t> in, unsigned channels, std::span<std::uint8_t> out)
{
    std::size_t to = 0;
    for (unsigned channel = 0; channel < channels; ++channel) {
        AudioPredictor predictor;
        for (std::size_t i = channel; i < in.size(); i += channels) {
            const auto stored = static_cast<std::uint8_t>(predictor.predict() - in[i]);
            out[to++] = stored;
            predictor.learn(in[i], stored);
        }
    }
}
