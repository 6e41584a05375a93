#pragma once
// The show's life around the main loop: the start-up sequence that creates the singletons in
// their fixed order while the loading screen advances, the shutdown that tears them down, and
// the teardown after a failure. WinMain (win_main.cpp) strings them together; the preview
// tool runs the same steps with a content folder in the archive's place.
#include "display/display_context.h"

#include <cstdint>

class CommandList;
class DemoClock;

// Start-up steps: singletons, settings dialog, window and device, loading, clock and music.
// False when the program is to end quietly (the display was not set up); what was created is
// gone again then. Load failures pass through as text exceptions.
bool startUp(CommandList& commands, DemoClock& clock);

// The first steps of start-up: random seed, music player, display context, and the settings
// dialog with window and device, placed as `placement` says. False (with those three gone
// again) when the program is to end quietly.
bool openDisplay(const DisplayPlacement& placement = {});

// The loading steps between the archive and the music, each announced by its line: render
// targets and shadow pool, textures, shaders, script layer, scenes, the timeline into
// `commands`. Every loader takes its files from `dataArchive`, which the caller has set.
void loadContent(CommandList& commands);

// Undoes loadContent: the channels are emptied, the commands destroyed,
// the libraries destroyed in reverse creation order, and every recorded state block deleted
// (blocks may name the libraries' device objects).
void unloadContent(CommandList& commands);

// After WM_QUIT: the stop line with the last frame's time, the music stops, everything goes.
void shutDown(CommandList& commands, std::int32_t lastFrameTime);

// Destroys, each only if present and in reverse creation order, everything start-up made:
// the commands (channels emptied first), the libraries, the archive, the loading screen, every
// recorded state block, the display context, the music player and the random seed.
void destroyAll(CommandList& commands);

// Creation and destruction of the loading screen (destroying it draws it at 100 per cent).
void showLoadingScreen();
void closeLoadingScreen();
