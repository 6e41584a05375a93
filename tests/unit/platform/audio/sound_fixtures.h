#pragma once
// Sound files made in memory for the audio tests: any libsndfile format, with each frame's
// samples given by a function of the frame index and channel.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace fixtures {

using SampleAt = std::function<std::int16_t(std::int64_t frame, int channel)>;

// format: SF_FORMAT_* major | subtype. Empty when libsndfile cannot write it.
std::vector<std::byte> makeSoundFile(int format, int rate, int channels, std::int64_t frames, const SampleAt& sample);

// 44 100 Hz 16-bit stereo WAV whose left sample is frame % 30000 and right its negation,
// so any decoded frame tells where it came from.
std::vector<std::byte> makeRampWav(std::int64_t frames);
std::int16_t rampLeft(std::int64_t frame);

void writeFile(const std::filesystem::path& path, const std::vector<std::byte>& bytes);

// A fresh empty folder under the system's temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace fixtures
