#pragma once
// Decodes a whole sound file held in memory (WAV, OGG/Vorbis, FLAC, MP3 and whatever else
// libsndfile reads) into the engine's format: 44 100 Hz 16-bit stereo. Mono is doubled, more
// than two channels keep the first two, other rates are resampled linearly.
#include "platform/audio/pcm_format.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace audio {

// Empty when the bytes are not a sound file libsndfile can read, or hold no frames.
std::optional<PcmSamples> decodeFromMemory(std::span<const std::byte> file);

// The whole content of a file; empty when it cannot be opened.
std::optional<std::vector<std::byte>> readWholeFile(const char* name);

// Linear resampling of interleaved stereo from `rate` Hz to 44 100 Hz.
PcmSamples resampleStereo(const PcmSamples& input, int rate);

}  // namespace audio
