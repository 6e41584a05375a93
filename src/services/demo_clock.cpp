/*
 * Keeps demo time as counter milliseconds minus an origin. read derives the time while running,
 * and start, togglePause, seek and resync rebase the origin so that the difference equals the
 * wanted time. While paused, the cached currentMs_ stands in for it.
 */
#include "services/demo_clock.h"

#include "platform/win32/debug_output.h"
#include "platform/win32/time.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Differences of counter milliseconds wrap in 32 bits, so the truncation of the counter never
// shows in demo time.
std::int32_t wrappingSub(std::int32_t a, std::int32_t b)
{
    // For example, a = -2147483640 and b = 2147483640 give 16, where signed subtraction would
    // overflow.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

} // namespace

std::int32_t DemoClock::counterMs() const
{
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    // Uses ticksPerMs_, which start sets; before start, the default of 1 makes this return raw
    // ticks.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count.QuadPart / ticksPerMs_));
}

void DemoClock::start()
{
    paused_ = false;
    currentMs_ = 0;
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    // A counter slower than 1 kHz (or none) would divide by zero; it is read as counting
    // milliseconds instead.
    ticksPerMs_ = frequency.QuadPart / 1000 > 0 ? frequency.QuadPart / 1000 : 1;
    originMs_.store(counterMs(), std::memory_order_relaxed);
}

std::int32_t DemoClock::read()
{
    if (paused_) {
        return currentMs_;
    }
    // Cached so that a pause freezes at exactly this value.
    currentMs_ = wrappingSub(counterMs(), originMs_.load(std::memory_order_relaxed));
    return currentMs_;
}

void DemoClock::togglePause()
{
    const bool wasPaused = paused_;
    if (music_) {
        music_->setPaused(!wasPaused);
    }
    paused_ = !wasPaused;
    if (!paused_) {
        // Frozen at 5000 with the counter at 90000, the origin becomes 85000, and the next read
        // continues from 5000.
        originMs_.store(wrappingSub(counterMs(), currentMs_), std::memory_order_relaxed);
    }
}

void DemoClock::resync(std::int32_t musicMs)
{
    const std::int32_t drift =
        wrappingSub(wrappingSub(counterMs(), originMs_.load(std::memory_order_relaxed)), musicMs);
    // Demo time 10150 against music 10000 is a drift of 150 and rebases the origin; 10080 stays
    // within the tolerance.
    if (std::abs(static_cast<std::int64_t>(drift)) <= 100) {
        return;
    }
    const std::string line = "Lumenforge: Sync with music at " + formatDemoTime(musicMs) +
                             " lost: " + std::to_string(drift) + " ms\r\n";
    OutputDebugStringA(line.c_str());
    originMs_.store(wrappingSub(counterMs(), musicMs), std::memory_order_relaxed);
}

void DemoClock::seek(std::int32_t ms)
{
    currentMs_ = ms;
    // While paused, only the frozen value moves; togglePause rebases the origin from it on resume.
    if (!paused_) {
        originMs_.store(wrappingSub(counterMs(), ms), std::memory_order_relaxed);
    }
}

DemoClock& demoClock()
{
    static DemoClock clock;
    return clock;
}

std::string formatDemoTime(std::int32_t ms)
{
    char text[40];
    std::snprintf(text, sizeof text, "%i:%02i:%03i", ms / 60000, (ms / 1000) % 60, ms % 1000);
    return text;
}
