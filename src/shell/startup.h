#pragma once
// The show's life around the main loop: the start-up sequence that creates the singletons in
// their fixed order while the loading screen advances, the shutdown that tears them down, and
// the teardown after a failure. WinMain (win_main.cpp) strings them together.
#include <cstdint>

class CommandList;
class DemoClock;

// Start-up steps: singletons, settings dialog, window and device, loading, clock and music.
// False when the program is to end quietly (the display was not set up); what was created is
// gone again then. Load failures pass through as text exceptions.
bool startUp(CommandList& commands, DemoClock& clock);

// After WM_QUIT: the stop line with the last frame's time, the music stops, everything goes.
void shutDown(CommandList& commands, std::int32_t lastFrameTime);

// Destroys, each only if present and in reverse creation order, everything start-up made:
// the commands (channels emptied first), the libraries, the archive, the loading screen, every
// recorded state block, the display context, the music player and the random seed.
void destroyAll(CommandList& commands);
