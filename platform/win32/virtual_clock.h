#pragma once
// The headless virtual clock behind the time services (platform modules only; the system's
// code never calls this). Present advances it by one frame; the audio engine follows it.
#include <cstdint>

namespace win32 {

// True when LUMENFORGE_FIXED_FPS (or LUMENFORGE_CAPTURE, which implies 60) selects it.
bool virtualClockEnabled();
// Frames per second of the virtual clock; 0 when it is off.
int virtualClockFps();
// Virtual time in nanoseconds since the process started.
std::int64_t virtualClockNanoseconds();
// Called once per presented frame: advances the clock by 1/fps s.
void virtualClockAdvanceFrame();
// Advances the clock by a number of milliseconds (Sleep under the virtual clock).
void virtualClockAdvanceMilliseconds(std::uint32_t milliseconds);
// What keeps pace with the clock (the audio engine's mix): called after every advance, on
// the thread that advanced it, so that whatever it sets off (music syncs) happens at the same
// point of every run however busy the machine is. One at a time; null stops the calls, and
// once that returns no call is running.
using VirtualClockFollower = void (*)(void* context);
void virtualClockSetFollower(VirtualClockFollower follower, void* context);
// Tests only: re-read the environment and restart virtual time at zero.
void virtualClockResetForTests();

}  // namespace win32
