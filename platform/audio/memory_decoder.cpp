#include "platform/audio/memory_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace audio {
namespace {

// A read-only file over the caller's bytes, for libsndfile's virtual I/O.
struct MemoryFile {
    std::span<const std::byte> bytes;
    sf_count_t offset = 0;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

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
    const sf_count_t available = std::max<sf_count_t>(0, size - file->offset);
    const sf_count_t taken = std::clamp<sf_count_t>(count, 0, available);
    if (taken > 0)
        std::memcpy(destination, file->bytes.data() + file->offset, static_cast<std::size_t>(taken));
    file->offset += taken;
    return taken;
}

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
    // libsndfile reads 16-bit PCM as sample / 32768, so this scale gives it back exactly.
    const float scaled = std::round(value * 32768.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Reads every frame as stereo float: mono is doubled, extra channels are dropped.
std::vector<float> readStereoFloat(SNDFILE* file, int channels)
{
    constexpr sf_count_t kBlockFrames = 8192;
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames * channels));
    std::vector<float> stereo;
    for (;;) {
        const sf_count_t frames = sf_readf_float(file, block.data(), kBlockFrames);
        if (frames <= 0)
            break;
        const std::size_t start = stereo.size();
        stereo.resize(start + static_cast<std::size_t>(frames) * 2);
        for (sf_count_t i = 0; i < frames; ++i) {
            const float* in = &block[static_cast<std::size_t>(i * channels)];
            stereo[start + static_cast<std::size_t>(i) * 2] = in[0];
            stereo[start + static_cast<std::size_t>(i) * 2 + 1] = channels > 1 ? in[1] : in[0];
        }
    }
    return stereo;
}

}  // namespace

std::optional<PcmSamples> decodeFromMemory(std::span<const std::byte> bytes)
{
    if (bytes.empty())
        return std::nullopt;
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file || info.channels < 1 || info.samplerate < 1)
        return std::nullopt;
    // Out-of-range values from lossy decoders are clipped here, not wrapped.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const std::vector<float> stereo = readStereoFloat(file.get(), info.channels);
    if (stereo.empty())
        return std::nullopt;
    PcmSamples samples(stereo.size());
    std::transform(stereo.begin(), stereo.end(), samples.begin(), toSample);
    if (info.samplerate != kSampleRate)
        samples = resampleStereo(samples, info.samplerate);
    return samples;
}

std::optional<std::vector<std::byte>> readWholeFile(const char* name)
{
    std::ifstream file(name, std::ios::binary);
    if (!file)
        return std::nullopt;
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
    const std::int64_t outFrames = std::max<std::int64_t>(1, inFrames * kSampleRate / rate);
    PcmSamples output(static_cast<std::size_t>(outFrames * 2));
    for (std::int64_t i = 0; i < outFrames; ++i) {
        // The source position is kept as an exact ratio, so long files do not drift.
        const std::int64_t numerator = i * rate;
        const std::int64_t index = numerator / kSampleRate;
        const double fraction = static_cast<double>(numerator % kSampleRate) / kSampleRate;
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
