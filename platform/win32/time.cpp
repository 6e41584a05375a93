/*
 * Supplies the Win32 time calls from one of two sources, chosen on every call by nowNanoseconds:
 * the system monotonic clock, or a process-wide virtual clock when an FPS setting is found in the
 * environment. The virtual clock keeps whole frames and slept milliseconds as separate atomic
 * counters and derives nanoseconds from them on each read, so reads take no lock. Each advance, by
 * a presented frame or by Sleep, then calls the registered follower on the advancing thread, under
 * the recursive lock that virtualClockSetFollower also takes.
 */
#include "platform/win32/time.h"

#include "platform/win32/virtual_clock.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

int readFpsSetting()
{
    // A value atoi cannot read as a positive number (text, 0, a negative) is ignored, and the
    // capture setting is consulted next.
    if (const char* fps = std::getenv("LUMENFORGE_FIXED_FPS")) {
        const int value = std::atoi(fps);
        if (value > 0)
            return value;
    }
    // Any nonempty capture setting implies 60 frames per second; an empty one leaves the real
    // clock in use.
    if (const char* capture = std::getenv("LUMENFORGE_CAPTURE"); capture && *capture)
        return 60;
    return 0;
}

struct VirtualClock {
    int fps = readFpsSetting();
    // Counted in whole frames and milliseconds so that no rounding error accumulates.
    std::atomic<std::int64_t> frames{0};
    std::atomic<std::int64_t> sleptMilliseconds{0};
    // Recursive: the follower may sleep (advance the clock) from inside its own call.
    std::recursive_mutex followerLock;
    win32::VirtualClockFollower follower = nullptr;
    void* followerContext = nullptr;

    void notifyFollower()
    {
        std::lock_guard guard(followerLock);
        if (follower)
            follower(followerContext);
    }
};

VirtualClock& virtualClock()
{
    // Built on first use, so the environment is read once, at the first time call of the process.
    static VirtualClock clock;
    return clock;
}

}  // namespace

namespace win32 {

bool virtualClockEnabled()
{
    return virtualClock().fps > 0;
}

int virtualClockFps()
{
    return virtualClock().fps;
}

std::int64_t virtualClockNanoseconds()
{
    const VirtualClock& clock = virtualClock();
    if (clock.fps <= 0)
        return 0;
    // Rounded up: a frame's end is never a fraction of a nanosecond early, so N frames at
    // 60 fps hold exactly 735 N sound frames (truncation would leave them one short).
    const std::int64_t frameNanoseconds = (clock.frames.load() * kNanosPerSecond + clock.fps - 1) / clock.fps;
    return frameNanoseconds + clock.sleptMilliseconds.load() * 1'000'000;
}

void virtualClockAdvanceFrame()
{
    VirtualClock& clock = virtualClock();
    ++clock.frames;
    clock.notifyFollower();
}

void virtualClockAdvanceMilliseconds(std::uint32_t milliseconds)
{
    VirtualClock& clock = virtualClock();
    clock.sleptMilliseconds += milliseconds;
    clock.notifyFollower();
}

void virtualClockSetFollower(VirtualClockFollower follower, void* context)
{
    VirtualClock& clock = virtualClock();
    std::lock_guard guard(clock.followerLock);
    clock.follower = follower;
    clock.followerContext = context;
}

void virtualClockResetForTests()
{
    VirtualClock& clock = virtualClock();
    clock.fps = readFpsSetting();
    clock.frames = 0;
    clock.sleptMilliseconds = 0;
}

}  // namespace win32

namespace {

std::int64_t nowNanoseconds()
{
    if (win32::virtualClockEnabled())
        return win32::virtualClockNanoseconds();
    return monotonicNanoseconds();
}

}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    // The counter is in nanoseconds, which is why QueryPerformanceFrequency reports 1e9 ticks per
    // second.
    count->QuadPart = nowNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = kNanosPerSecond;
    return TRUE;
}

DWORD GetTickCount()
{
    // Wraps after 49.7 days, as the Win32 counter does.
    return static_cast<DWORD>(nowNanoseconds() / 1'000'000);
}

void Sleep(DWORD milliseconds)
{
    if (win32::virtualClockEnabled()) {
        // Under the virtual clock Sleep never blocks: it moves time forward by the amount asked
        // and returns at once.
        win32::virtualClockAdvanceMilliseconds(milliseconds);
        return;
    }
    timespec duration{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000};
    // When a signal interrupts the sleep, nanosleep writes the time still left back into duration,
    // so the loop resumes with only the remainder.
    while (nanosleep(&duration, &duration) != 0) {
    }
}
