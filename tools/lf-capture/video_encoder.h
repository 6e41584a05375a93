#pragma once
// Encodes a run's frames and sound into one file with the ffmpeg libraries: H.264 + AAC in
// mp4 and mkv, VP9 + Opus in webm. Frames come as RGBA of the file's size, top row first;
// frame n of the file lies at n / fps. Sound comes as interleaved 16-bit samples at the rate
// and channel count given when the file was opened, contiguous from the first frame's start,
// and is resampled to the codec's rate. The sound track ends exactly where the last frame
// ends: silence fills what the run did not mix, and what it mixed beyond is dropped.
//
// The encoder writes to `path`; every failure raises std::runtime_error with a message
// naming the file as `shownName` (the output a scratch file stands for).
#include "capture_options.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct VideoSettings {
    Container container = Container::mp4;
    int width = 0;
    int height = 0;
    int fps = 0;
    std::optional<int> crf;  // none: 20 for H.264, 32 for VP9
    int sampleRate = 0;      // of the sound given to addSound
    int channels = 0;
};

class VideoEncoder {
public:
    VideoEncoder(const std::string& path, const std::string& shownName, const VideoSettings& settings);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    void addFrame(const std::uint8_t* rgba);
    void addSound(const std::int16_t* samples, int frames);
    // Flushes the codecs and completes the file; nothing may be added after it.
    void finish();
    long frameCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
