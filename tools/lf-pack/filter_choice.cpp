#include "filter_choice.h"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint32_t minFilteredFile = 4096;
constexpr std::size_t sampleBytes = 32768;
constexpr std::array<unsigned, 18> candidateStrides = {1, 2, 3, 4, 6, 8, 12, 16, 20, 24,
                                                       28, 32, 36, 40, 44, 48, 56, 64};
// A stride is taken only when it brings the sample's byte entropy this far below the raw one.
constexpr double strideGain = 0.85;

// Pixel data of an uncompressed picture.
struct Picture {
    std::uint32_t offset;
    std::uint32_t rowBytes;
    std::uint32_t rows;
    unsigned bytesPerPixel;
};

std::uint32_t le16(std::span<const std::uint8_t> d, std::size_t at) { return d[at] | d[at + 1] << 8; }
std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at)
{
    return le16(d, at) | le16(d, at + 2) << 16;
}

// TGA image type 2 (true colour, no colour map) at 24 or 32 bits.
std::optional<Picture> tgaPicture(std::span<const std::uint8_t> d)
{
    if (d.size() < 18 || d[1] != 0 || d[2] != 2 || (d[16] != 24 && d[16] != 32))
        return std::nullopt;
    const unsigned bytesPerPixel = d[16] / 8;
    const Picture p{18u + d[0], le16(d, 12) * bytesPerPixel, le16(d, 14), bytesPerPixel};
    if (p.rowBytes == 0 || std::uint64_t{p.offset} + std::uint64_t{p.rowBytes} * p.rows > d.size())
        return std::nullopt;
    return p;
}

// BMP with an uncompressed 24- or 32-bit bitmap whose rows need no padding.
std::optional<Picture> bmpPicture(std::span<const std::uint8_t> d)
{
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || le32(d, 30) != 0)
        return std::nullopt;
    const unsigned bits = le16(d, 28);
    if (bits != 24 && bits != 32)
        return std::nullopt;
    const std::uint32_t width = le32(d, 18);
    const std::uint32_t height = le32(d, 22);
    const std::uint32_t rows = height & 0x80000000u ? 0u - height : height;
    const Picture p{le32(d, 10), width * (bits / 8), rows, bits / 8};
    if (p.rowBytes == 0 || p.rowBytes % 4 != 0 || width > 65535 ||
        std::uint64_t{p.offset} + std::uint64_t{p.rowBytes} * p.rows > d.size())
        return std::nullopt;
    return p;
}

// The samples of a WAV file: the "data" chunk of a RIFF WAVE file whose "fmt " chunk is plain
// (or extensible) PCM; `frameBytes` is the size of one sample of every channel.
struct Sound {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t frameBytes;
};

std::optional<Sound> wavSound(std::span<const std::uint8_t> d)
{
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::uint32_t frameBytes = 0;
    for (std::size_t at = 12; at + 8 <= d.size();) {
        const std::uint32_t size = le32(d, at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(d.data() + at, "fmt ", 4) == 0 && size >= 16 && body + 16 <= d.size()) {
            const std::uint32_t format = le16(d, body);
            if (format == 1 || format == 0xFFFE)
                frameBytes = le16(d, body + 12);
        } else if (std::memcmp(d.data() + at, "data", 4) == 0) {
            // A data chunk that claims more than the file holds is taken up to the file's end.
            const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(size, d.size() - body));
            if (frameBytes == 0)
                return std::nullopt;
            return Sound{static_cast<std::uint32_t>(body), length, frameBytes};
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// An ELF or PE program image for 32- or 64-bit x86.
bool x86Program(std::span<const std::uint8_t> d)
{
    if (d.size() >= 20 && d[0] == 0x7F && d[1] == 'E' && d[2] == 'L' && d[3] == 'F')
        return le16(d, 18) == 3 || le16(d, 18) == 62;
    if (d.size() < 64 || d[0] != 'M' || d[1] != 'Z')
        return false;
    const std::uint32_t pe = le32(d, 0x3C);
    if (std::uint64_t{pe} + 6 > d.size() || d[pe] != 'P' || d[pe + 1] != 'E' || d[pe + 2] != 0 || d[pe + 3] != 0)
        return false;
    return le16(d, pe + 4) == 0x14C || le16(d, pe + 4) == 0x8664;
}

double entropy(const std::array<std::uint32_t, 256>& counts, std::size_t total)
{
    double bits = 0;
    for (const std::uint32_t c : counts)
        if (c > 0)
            bits -= c * std::log2(static_cast<double>(c) / static_cast<double>(total));
    return bits;
}

// The stride whose byte differences have the least entropy over the sample, if it is clearly
// better than the bytes themselves.
unsigned bestStride(std::span<const std::uint8_t> sample)
{
    std::array<std::uint32_t, 256> counts{};
    for (const std::uint8_t b : sample)
        ++counts[b];
    double best = entropy(counts, sample.size()) * strideGain;
    unsigned chosen = 0;
    for (const unsigned stride : candidateStrides) {
        if (stride * 8 > sample.size())
            break;
        counts = {};
        for (std::size_t i = stride; i < sample.size(); ++i)
            ++counts[static_cast<std::uint8_t>(sample[i] - sample[i - stride])];
        const double bits = entropy(counts, sample.size() - stride);
        if (bits < best) {
            best = bits;
            chosen = stride;
        }
    }
    return chosen;
}

void addBlock(FilterPlan& plan, const FilterBlock& block)
{
    const auto in = std::span<const std::uint8_t>(plan.bytes).subspan(block.start, block.length);
    std::vector<std::uint8_t> out(block.length);
    switch (block.kind) {
    case FilterKind::delta: deltaEncode(in, block.parameter, out); break;
    case FilterKind::rgb: rgbEncode(in, block.parameter, out); break;
    case FilterKind::x86:
        std::copy(in.begin(), in.end(), out.begin());
        x86Encode(out, block.start);
        break;
    case FilterKind::audio: audioEncode(in, block.parameter, out); break;
    }
    std::copy(out.begin(), out.end(), plan.bytes.begin() + block.start);
    plan.blocks.push_back(block);
}

// The unpacker counts the operands' offsets in 24 bits, so only the first 16 MiB are filtered;
// it refuses blocks shorter than an operand, and a tail that short holds no call anyway.
void planX86(FilterPlan& plan)
{
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(plan.bytes.size(), 0xFFFFFFu));
    for (std::uint32_t at = 0; at < size && size - at >= 5; at += maxFilterBlock)
        addBlock(plan, {at, std::min(maxFilterBlock, size - at), FilterKind::x86, 0});
}

// Of the two filters a 24-bit picture can take, the one whose output for the first block
// `trial` packs smaller: the rgb predictor suits pictures alike from row to row, differences
// per colour suit others. 32-bit pictures take the differences.
FilterKind pictureFilter(const FilterPlan& plan, const Picture& picture, std::uint32_t blockBytes,
                         Lz29Encoder& trial)
{
    if (picture.bytesPerPixel != 3)
        return FilterKind::delta;
    const auto first = std::span<const std::uint8_t>(plan.bytes).subspan(picture.offset, blockBytes);
    std::vector<std::uint8_t> rgb(first.size());
    std::vector<std::uint8_t> delta(first.size());
    rgbEncode(first, picture.rowBytes, rgb);
    deltaEncode(first, 3, delta);
    return trial.compress(rgb, {}, false).size() <= trial.compress(delta, {}, false).size()
               ? FilterKind::rgb
               : FilterKind::delta;
}

void planPicture(FilterPlan& plan, const Picture& picture, Lz29Encoder& trial)
{
    const std::uint32_t rowsPerBlock = maxFilterBlock / picture.rowBytes;
    if (rowsPerBlock < 2)
        return;
    const FilterKind kind =
        pictureFilter(plan, picture, std::min(rowsPerBlock, picture.rows) * picture.rowBytes, trial);
    const std::uint32_t parameter = kind == FilterKind::rgb ? picture.rowBytes : picture.bytesPerPixel;
    for (std::uint32_t row = 0; row < picture.rows; row += rowsPerBlock) {
        const std::uint32_t rows = std::min(rowsPerBlock, picture.rows - row);
        addBlock(plan, {picture.offset + row * picture.rowBytes, rows * picture.rowBytes, kind,
                        parameter});
    }
}

// The filter and byte channel count that `trial` packs the first block of a sound smallest
// with: the audio predictor or plain differences, over the channels of the header's frame or
// over 1 or 2 (a header that misstates its frame); none when nothing beats the raw samples.
std::optional<FilterBlock> soundFilter(const FilterPlan& plan, const Sound& sound, Lz29Encoder& trial)
{
    const auto first = std::span<const std::uint8_t>(plan.bytes).subspan(sound.offset, std::min(sound.length, maxFilterBlock));
    std::optional<FilterBlock> best;
    std::size_t bestSize = trial.compress(first, {}, false).size();
    std::vector<std::uint8_t> out(first.size());
    std::vector<unsigned> counts = {1, 2};
    if (sound.frameBytes > 2 && sound.frameBytes <= maxAudioChannels)
        counts.insert(counts.begin(), sound.frameBytes);
    for (const unsigned channels : counts) {
        for (const FilterKind kind : {FilterKind::audio, FilterKind::delta}) {
            kind == FilterKind::audio ? audioEncode(first, channels, out) : deltaEncode(first, channels, out);
            const std::size_t size = trial.compress(out, {}, false).size();
            if (size < bestSize) {
                bestSize = size;
                best = FilterBlock{0, 0, kind, channels};
            }
        }
    }
    return best;
}

void planSound(FilterPlan& plan, const Sound& sound, Lz29Encoder& trial)
{
    if (sound.length < minFilteredFile)
        return;
    const auto chosen = soundFilter(plan, sound, trial);
    if (!chosen)
        return;
    // Blocks hold whole frames, so that every block starts on the first channel.
    const std::uint32_t blockBytes = maxFilterBlock - maxFilterBlock % sound.frameBytes;
    for (std::uint32_t at = 0; at < sound.length; at += blockBytes)
        addBlock(plan, {sound.offset + at, std::min(blockBytes, sound.length - at), chosen->kind, chosen->parameter});
}

void planStrides(FilterPlan& plan, std::span<const std::uint8_t> data)
{
    std::uint32_t at = 0;
    const auto size = static_cast<std::uint32_t>(data.size());
    while (size - at >= minFilteredFile) {
        const std::uint32_t room = std::min(maxFilterBlock, size - at);
        const unsigned stride = bestStride(data.subspan(at, std::min<std::size_t>(room, sampleBytes)));
        if (stride == 0) {
            at += room;
            continue;
        }
        const std::uint32_t length = room - room % stride;
        addBlock(plan, {at, length, FilterKind::delta, stride});
        at += length;
    }
}

} // namespace

FilterPlan planFilters(std::span<const std::uint8_t> data, Lz29Encoder& trial)
{
    FilterPlan plan;
    if (data.size() < minFilteredFile || data.size() > 0xFFFFFFFFu)
        return plan;
    plan.bytes.assign(data.begin(), data.end());
    if (const auto picture = tgaPicture(data))
        planPicture(plan, *picture, trial);
    else if (const auto bitmap = bmpPicture(data))
        planPicture(plan, *bitmap, trial);
    else if (const auto sound = wavSound(data))
        planSound(plan, *sound, trial);
    else if (x86Program(data))
        planX86(plan);
    else
        planStrides(plan, data);
    if (plan.blocks.empty())
        plan.bytes.clear();
    return plan;
}
