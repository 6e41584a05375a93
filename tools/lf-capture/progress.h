#pragma once
// The progress line on stderr: a bar, frames done of the expected total, the time of the
// run reached and the estimated time left. Redrawn in place at most five times a second,
// and only when stderr is a terminal.
#include <chrono>
#include <string>

class Progress {
public:
    Progress(long expectedFrames, int fps);
    void update(long framesDone);
    // Ends the line, if one was drawn.
    void done();

    // The line drawn for a moment of the run.
    static std::string line(long framesDone, long expectedFrames, int fps, double elapsedSeconds);

private:
    long expected_;
    int fps_;
    bool terminal_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_{};
};

// "m:ss.s" for a number of seconds.
std::string clockText(double seconds);
