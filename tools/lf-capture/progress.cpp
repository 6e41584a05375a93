/*
 * Draws the progress line. update checks for a terminal and throttles, line builds the text from
 * counts and elapsed time, and clockText formats each duration.
 */
#include "progress.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr int kBarWidth = 24;

}  // namespace

std::string clockText(double seconds)
{
    // Negatives are clamped to zero and the value is rounded to the nearest tenth: 75.36 s gives
    // 754 tenths, shown as "1:15.4".
    const long tenths = long(std::max(seconds, 0.0) * 10 + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

std::string Progress::line(long framesDone, long expectedFrames, int fps, double elapsedSeconds)
{
    // The estimate grows when a run outlasts it (the loading screen comes before the timeline).
    const long total = std::max(expectedFrames, framesDone);
    // With 30 of 120 frames done, 30 × 24 / 120 = 6 marks are filled and 18 dots follow; a zero
    // total draws an empty bar.
    const int filled = total > 0 ? int(double(framesDone) * kBarWidth / double(total)) : 0;
    const std::string bar = std::string(std::size_t(filled), '#') + std::string(std::size_t(kBarWidth - filled), '.');
    const double rate = elapsedSeconds > 0 ? double(framesDone) / elapsedSeconds : 0;
    const std::string left = rate > 0 ? clockText(double(total - framesDone) / rate) : "?";
    char text[160];
    std::snprintf(text, sizeof text, "[%s] %ld/%ld frames  %s of %s  %.1f fps  about %s left",
                  bar.c_str(), framesDone, total, clockText(double(framesDone) / fps).c_str(),
                  clockText(double(total) / fps).c_str(), rate, left.c_str());
    return text;
}

Progress::Progress(long expectedFrames, int fps)
    : expected_(expectedFrames), fps_(fps), terminal_(isatty(STDERR_FILENO) == 1)
{
}

void Progress::update(long framesDone)
{
    const auto now = std::chrono::steady_clock::now();
    // lastDraw_ starts at the clock's epoch, so the first call on a terminal always draws.
    if (!terminal_ || now - lastDraw_ < std::chrono::milliseconds(200))
        return;
    lastDraw_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // \r redraws from the line's start; ESC [K erases the tail of a longer earlier line.
    std::fprintf(stderr, "\r%s\033[K", line(framesDone, expected_, fps_, elapsed).c_str());
    drawn_ = true;
}

void Progress::done()
{
    if (drawn_)
        std::fputc('\n', stderr);
    drawn_ = false;
}
