/*
 * Decodes a sound file held in memory through libsndfile's virtual I/O, reading from the caller's
 * bytes instead of a file. decodeFromMemory opens one handle and, for long seekable files, starts
 * a second handle on another thread at the midpoint, then joins the two halves. Every block passes
 * through readStereo, which converts it to 16-bit stereo. Audio at another rate goes through
 * resampleStereo afterwards, which callers may also use directly. Each handle owns its own read
 * offset, so the two threads share only the read-only bytes.
 */
#include "platform/audio/memory_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

namespace audio {
namespace {

// A read-only file over the caller's bytes, for libsndfile's virtual I/O.
struct MemoryFile {
    // The span does not own the bytes: they must outlive every handle opened over them.
    std::span<const std::byte> bytes;
    // The read position, kept within 0 .. size by memorySeek and memoryRead.
    sf_count_t offset = 0;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// SEEK_SET counts from 0, SEEK_CUR from the offset and SEEK_END from the size. A target before the
// start or past the end fails with -1 and leaves the offset as it was; the end itself is allowed.
// For example, size 100 with SEEK_END and offset -10 moves to 90.
sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->offset;
    else if (whence == SEEK_END)
        base = size;
    const sf_count_t target = base + offset;
    if (target < 0 || target > size)
        return -1;
    file->offset = target;
    return target;
}

sf_count_t memoryRead(void* destination, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    // At or past the end nothing is available, so the read returns 0.
    const sf_count_t available = std::max<sf_count_t>(0, size - file->offset);
    const sf_count_t taken = std::clamp<sf_count_t>(count, 0, available);
    if (taken > 0)
        std::memcpy(destination, file->bytes.data() + file->offset, static_cast<std::size_t>(taken));
    file->offset += taken;
    return taken;
}

// Writes never succeed, since the handles are opened only for reading.
sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->offset;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

std::int16_t toSample(float value)
{
    // libsndfile reads 16-bit PCM as sample / 32768, so this scale gives it back exactly;
    // lrintf rounds to nearest in one instruction. Lossy decoders can overshoot: clipped.
    const long scaled = std::lrintf(value * 32768.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768L, 32767L));
}

// Reads up to `limit` frames (all when negative) as 16-bit stereo, appending to `stereo`:
// mono is doubled, extra channels are dropped.
void readStereo(SNDFILE* file, int channels, sf_count_t limit, PcmSamples& stereo)
{
    constexpr sf_count_t kBlockFrames = 8192;
    // One block holds kBlockFrames frames of every channel, interleaved as libsndfile reads them.
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames * channels));
    // Mono reads channel 0 for both sides; with more channels only the first two are taken, so six
    // channels keep 0 and 1.
    const int right = channels > 1 ? 1 : 0;
    for (sf_count_t done = 0; limit < 0 || done < limit;) {
        // With a limit, the last block asks only for what remains, so the read stops exactly at
        // the limit: a limit of 10000 reads 8192 frames, then 1808.
        const sf_count_t wanted = limit < 0 ? kBlockFrames : std::min(kBlockFrames, limit - done);
        const sf_count_t frames = sf_readf_float(file, block.data(), wanted);
        // A short or failed read ends the loop, so a file shorter than its header claims just
        // yields fewer frames.
        if (frames <= 0)
            break;
        done += frames;
        const std::size_t start = stereo.size();
        // Grows the output by two samples per frame read and writes straight into the new tail.
        stereo.resize(start + static_cast<std::size_t>(frames) * 2);
        std::int16_t* out = stereo.data() + start;
        for (sf_count_t i = 0; i < frames; ++i) {
            const float* in = block.data() + i * channels;
            out[i * 2] = toSample(in[0]);
            out[i * 2 + 1] = toSample(in[right]);
        }
    }
}

struct OpenFile {
    // Declared before file, so it is built before the handle that points at it; members are
    // destroyed in reverse order, so the handle closes first.
    MemoryFile memory;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file;

    explicit OpenFile(std::span<const std::byte> bytes) : memory{bytes}
    {
        SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
        file.reset(sf_open_virtual(&io, SFM_READ, &info, &memory));
        // A handle reporting no channels or no rate is treated as unreadable, so later code can
        // divide by and index with both.
        if (file && (info.channels < 1 || info.samplerate < 1))
            file.reset();
    }
};

// The second half of a long file, decoded from a seek on a handle of its own; empty when
// the format cannot seek there exactly.
std::optional<PcmSamples> decodeFrom(std::span<const std::byte> bytes, sf_count_t first)
{
    OpenFile second(bytes);
    // A seek that lands anywhere but the exact frame is refused, since that half would not join
    // the first at the right sample.
    if (!second.file || sf_seek(second.file.get(), first, SEEK_SET) != first)
        return std::nullopt;
    PcmSamples samples;
    // The second half holds info.frames - first frames, two samples each.
    samples.reserve(static_cast<std::size_t>(second.info.frames - first) * 2);
    readStereo(second.file.get(), second.info.channels, -1, samples);
    return samples;
}

}  // namespace

std::optional<PcmSamples> decodeFromMemory(std::span<const std::byte> bytes)
{
    if (bytes.empty())
        return std::nullopt;
    // Both are kept here: the memory file must outlive the handle reading it.
    auto first = std::make_unique<OpenFile>(bytes);
    if (!first->file)
        return std::nullopt;
    const SF_INFO& info = first->info;

    // Long seekable files decode in two halves at once, on two cores.
    constexpr sf_count_t kSplitFrom = sf_count_t{60} * 44100;
    // kSplitFrom is 60 seconds at 44 100 frames per second. Only frame counts below 2^40 split,
    // and only with more than one hardware thread.
    const bool split = info.seekable && info.frames >= kSplitFrom && info.frames < (sf_count_t{1} << 40) &&
                       std::thread::hardware_concurrency() > 1;
    // -1 makes readStereo read to the end when there is no split.
    const sf_count_t half = split ? info.frames / 2 : -1;
    std::future<std::optional<PcmSamples>> secondHalf;
    if (split)
        secondHalf = std::async(std::launch::async, decodeFrom, bytes, half);

    PcmSamples samples;
    if (split)
        samples.reserve(static_cast<std::size_t>(info.frames) * 2);
    readStereo(first->file.get(), info.channels, half, samples);
    if (split) {
        const std::optional<PcmSamples> rest = secondHalf.get();
        // The halves join only when the second succeeded and the first handle delivered exactly
        // half frames. Otherwise the first handle keeps reading from where it stopped, so the
        // result is the same stream either way.
        if (rest && static_cast<sf_count_t>(samples.size() / 2) == half)
            samples.insert(samples.end(), rest->begin(), rest->end());
        else
            readStereo(first->file.get(), info.channels, -1, samples);
    }
    // A file that decodes to no frames counts as unreadable.
    if (samples.empty())
        return std::nullopt;
    if (info.samplerate != kSampleRate)
        samples = resampleStereo(samples, info.samplerate);
    return samples;
}

std::optional<std::vector<std::byte>> readWholeFile(const char* name)
{
    std::ifstream file(name, std::ios::binary);
    if (!file)
        return std::nullopt;
    // An empty file gives an empty vector, not nullopt.
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::byte> result(bytes.size());
    std::memcpy(result.data(), bytes.data(), bytes.size());
    return result;
}

PcmSamples resampleStereo(const PcmSamples& input, int rate)
{
    const std::int64_t inFrames = static_cast<std::int64_t>(input.size() / 2);
    if (rate <= 0 || inFrames == 0)
        return {};
    // Output length scales by 44 100 / rate and is never below one frame: 48 000 frames at 48 000
    // Hz become 44 100.
    const std::int64_t outFrames = std::max<std::int64_t>(1, inFrames * kSampleRate / rate);
    PcmSamples output(static_cast<std::size_t>(outFrames * 2));
    for (std::int64_t i = 0; i < outFrames; ++i) {
        // The source position is kept as an exact ratio, so long files do not drift.
        const std::int64_t numerator = i * rate;
        // Output frame i sits at i * rate / 44 100 input frames: at 48 000 Hz, i = 1 gives index 1
        // with fraction 3 900 / 44 100.
        const std::int64_t index = numerator / kSampleRate;
        const double fraction = static_cast<double>(numerator % kSampleRate) / kSampleRate;
        // The last input frame is its own neighbour, so interpolation never reads past the end.
        const std::int64_t next = std::min(index + 1, inFrames - 1);
        for (int channel = 0; channel < 2; ++channel) {
            const double a = input[static_cast<std::size_t>(index * 2 + channel)];
            const double b = input[static_cast<std::size_t>(next * 2 + channel)];
            output[static_cast<std::size_t>(i * 2 + channel)] = static_cast<std::int16_t>(std::lround(a + (b - a) * fraction));
        }
    }
    return output;
}

}  // namespace audio
