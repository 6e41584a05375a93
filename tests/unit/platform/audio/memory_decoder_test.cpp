#include "platform/audio/memory_decoder.h"

#include "sound_fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

std::span<const std::byte> bytesOf(const std::vector<std::byte>& bytes)
{
    return {bytes.data(), bytes.size()};
}

TEST(MemoryDecoder, WavAtTheEngineRateDecodesSampleExact)
{
    const auto wav = fixtures::makeRampWav(30000);
    const auto samples = audio::decodeFromMemory(bytesOf(wav));
    ASSERT_TRUE(samples);
    ASSERT_EQ(samples->size(), 60000u);
    for (std::int64_t frame : {0, 1, 17639, 29999}) {
        EXPECT_EQ((*samples)[frame * 2], fixtures::rampLeft(frame)) << frame;
        EXPECT_EQ((*samples)[frame * 2 + 1], -fixtures::rampLeft(frame)) << frame;
    }
}

struct FormatCase {
    const char* name;
    int format;
    int rate;
    int channels;
    bool lossy;
};

// One second of a 441 Hz tone in every container the engine reads, at several rates and
// channel counts: each decodes to one second of 44 100 Hz stereo with the tone on both sides.
TEST(MemoryDecoder, EveryFormatBecomesOneSecondOfStereoAtTheEngineRate)
{
    const FormatCase cases[] = {
        {"wav 22050 mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, false},
        {"wav 48000 stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, false},
        {"flac 44100 stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, false},
        {"ogg vorbis 44100 stereo", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, true},
        {"ogg vorbis 32000 mono", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 32000, 1, true},
        // Stereo MP3 written by libsndfile's encoder comes out damaged, so this case is mono.
        {"mp3 44100 mono", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1, true},
        {"wav 6 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 6, false},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = fixtures::makeSoundFile(c.format, c.rate, c.channels, c.rate, [&](std::int64_t frame, int) {
            return static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 441.0 * static_cast<double>(frame) / c.rate));
        });
        ASSERT_FALSE(file.empty());
        const auto samples = audio::decodeFromMemory(bytesOf(file));
        ASSERT_TRUE(samples);
        const auto frames = static_cast<std::int64_t>(samples->size() / 2);
        // MP3 carries encoder delay and padding; every other format is exact.
        EXPECT_NEAR(frames, 44100, c.format == (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) ? 2400 : 0);
        double power = 0;
        int sideDifference = 0;
        for (std::int64_t i = 4410; i < 8820; ++i) {
            sideDifference = std::max(sideDifference, std::abs((*samples)[i * 2] - (*samples)[i * 2 + 1]));
            power += std::pow((*samples)[i * 2], 2);
        }
        // The tone's RMS (12000 / sqrt 2) survives decoding and resampling; lossy codecs
        // (joint stereo, psychoacoustic shaping) only come close.
        EXPECT_LE(sideDifference, c.lossy ? 64 : 0);
        EXPECT_NEAR(std::sqrt(power / 4410), 8485, c.lossy ? 2000 : 300);
    }
}

// Files of a minute or more decode in two halves at once; the seam must not show.
TEST(MemoryDecoder, LongFilesDecodeExactlyAsOneSequentialRead)
{
    const std::int64_t frames = 61 * 44100 + 17;
    const auto wav = fixtures::makeRampWav(frames);
    const auto ramp = audio::decodeFromMemory(bytesOf(wav));
    ASSERT_TRUE(ramp);
    ASSERT_EQ(ramp->size(), static_cast<std::size_t>(frames) * 2);
    for (std::int64_t frame = 0; frame < frames; frame += 997)
        ASSERT_EQ((*ramp)[frame * 2], fixtures::rampLeft(frame)) << frame;
    EXPECT_EQ((*ramp)[(frames - 1) * 2], fixtures::rampLeft(frames - 1));

    const auto ogg = fixtures::makeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, frames, [](std::int64_t frame, int channel) {
        return static_cast<std::int16_t>(9000 * std::sin(frame * (channel ? 0.031 : 0.017)));
    });
    const auto decoded = audio::decodeFromMemory(bytesOf(ogg));
    ASSERT_TRUE(decoded);
    fixtures::TempDir folder;
    fixtures::writeFile(folder.path() / "long.ogg", ogg);
    SF_INFO info{};
    SNDFILE* file = sf_open((folder.path() / "long.ogg").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> floats(static_cast<std::size_t>(info.frames) * 2);
    sf_readf_float(file, floats.data(), info.frames);
    sf_close(file);
    ASSERT_EQ(decoded->size(), floats.size());
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < floats.size(); ++i)
        mismatches += (*decoded)[i] != std::clamp(std::lrintf(floats[i] * 32768.0f), -32768L, 32767L);
    EXPECT_EQ(mismatches, 0u);
}

TEST(MemoryDecoder, BytesThatAreNoSoundFileGiveNothing)
{
    const auto wav = fixtures::makeRampWav(1000);
    const std::string text = "Lumenforge music file name.ogg";
    std::vector<std::byte> textBytes(text.size());
    std::memcpy(textBytes.data(), text.data(), text.size());
    const std::vector<std::byte> truncated(wav.begin(), wav.begin() + 20);
    const auto silentHeaderOnly = fixtures::makeRampWav(0);

    for (const auto& bytes : {textBytes, truncated, silentHeaderOnly})
        EXPECT_FALSE(audio::decodeFromMemory(bytesOf(bytes)));
    EXPECT_FALSE(audio::decodeFromMemory({}));
}

TEST(MemoryDecoder, ResamplingInterpolatesBetweenSourceFrames)
{
    // 22 050 Hz -> 44 100 Hz: every second output frame lies halfway between two inputs.
    const audio::PcmSamples input{0, 0, 1000, -1000, 2000, -2000};
    const audio::PcmSamples output = audio::resampleStereo(input, 22050);
    const audio::PcmSamples expected{0, 0, 500, -500, 1000, -1000, 1500, -1500, 2000, -2000, 2000, -2000};
    EXPECT_EQ(output, expected);
    EXPECT_TRUE(audio::resampleStereo({}, 22050).empty());
}

}  // namespace
