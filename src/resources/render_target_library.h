#pragma once
// The render target library: slot 0 (the back buffer), the off-screen slots 1..4 and the
// environment cube map.
//
// Only what the timeline uses is declared so far: the slot entries and their clearEnabled
// flag, which the EnableClear command sets. The rest of the library (creation from
// targets.bin, selectTarget, device release and re-creation) joins this header with its
// implementation.
#include <vector>

struct TargetEntry {
    // Clear this target when it is first selected in a frame; true for slot 0, false for the
    // off-screen slots after creation; set by EnableClear.
    bool clearEnabled = false;
};

class RenderTargetLibrary {
public:
    // Slot 0 always; slots 1..4 as created.
    std::vector<TargetEntry> entries;
};
