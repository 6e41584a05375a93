// Per-frame rendering figures for speed work (LUMENFORGE_FRAME_STATS): how many fragments
// passed the depth and stencil tests (an occlusion query spanning each frame, so every pass
// into every target counts) and how many draws reached GL. Queries are read one frame late, so
// counting never waits for the GPU. The device owns one, counts its draws into it, and calls
// `framePresented` once per presented frame of the show; the figures go to stderr when it is
// destroyed. With a log file (LUMENFORGE_FRAME_LOG) every frame also gets a line there:
// "frame milliseconds fragments draws", the milliseconds from the previous frame's present to
// its own, so that the costly stretches of a show can be found. Owns its GL queries and the
// log; the device's context must be current in every call.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace d3d8 {

class FrameStats {
public:
    // An empty `logPath` writes no log; one that cannot be opened is reported and skipped.
    explicit FrameStats(const std::string& logPath = {});
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    void countDraw() { ++frameDraws_; }
    // Closes the frame's query and opens the next one's.
    void framePresented();

private:
    // A frame whose query has been closed, waiting for its result.
    struct ClosedFrame {
        double milliseconds = 0;
        std::uint64_t draws = 0;
    };

    void collect(GLuint query, const ClosedFrame& frame);

    std::array<GLuint, 2> queries_{};
    std::array<ClosedFrame, 2> closed_{};
    unsigned current_ = 0;
    bool pending_ = false;  // the other query holds a finished frame not read yet
    std::uint64_t frameDraws_ = 0;
    std::chrono::steady_clock::time_point lastPresent_ = std::chrono::steady_clock::now();
    std::uint64_t frames_ = 0, fragments_ = 0, peakFragments_ = 0, draws_ = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log_{nullptr, &std::fclose};
};

}  // namespace d3d8
