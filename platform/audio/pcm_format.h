#pragma once
// The one sound format of the audio engine: 44 100 Hz, 16-bit signed, stereo, interleaved.
// Every stream is converted to it when it is created, so positions are plain frame counts.
#include <cstdint>
#include <vector>

namespace audio {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;

// Interleaved left/right samples; frames = samples.size() / 2.
using PcmSamples = std::vector<std::int16_t>;

constexpr std::int64_t framesFromNanoseconds(std::int64_t nanoseconds)
{
    // Split so that the product cannot overflow for any run length.
    return nanoseconds / 1'000'000'000 * kSampleRate + nanoseconds % 1'000'000'000 * kSampleRate / 1'000'000'000;
}

}  // namespace audio
