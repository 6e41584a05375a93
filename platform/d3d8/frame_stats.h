// Per-frame rendering figures for speed work (LUMENFORGE_FRAME_STATS): how many fragments
// passed the depth and stencil tests (an occlusion query spanning each frame, so every pass
// into every target counts) and how many draws reached GL. Queries are read one frame late, so
// counting never waits for the GPU. The device owns one, counts its draws into it, and calls
// `framePresented` once per presented frame of the show; the figures go to stderr when it is
// destroyed. Owns its GL queries; the device's context must be current in every call.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

namespace d3d8 {

class FrameStats {
public:
    FrameStats();
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    void countDraw() { ++draws_; }
    // Closes the frame's query and opens the next one's.
    void framePresented();

private:
    void collect(GLuint query);

    std::array<GLuint, 2> queries_{};
    unsigned current_ = 0;
    bool pending_ = false;  // the other query holds a finished frame not read yet
    std::uint64_t frames_ = 0, fragments_ = 0, peakFragments_ = 0, draws_ = 0;
};

}  // namespace d3d8
