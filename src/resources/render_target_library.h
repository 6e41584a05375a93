#pragma once
// The render target library: slot 0 (the back buffer), the off-screen slots 1..4 and the
// environment cube map.
//
// Declared so far: the slot entries with their clear flags (EnableClear sets clearEnabled,
// every rendered frame re-arms clearPending from it) and the release and re-create steps
// around a device reset. Creation from targets.bin and selectTarget join this header with
// their implementation; until then the library holds no slot and no device object.
#include <vector>

struct TargetEntry {
    // Clear this target when it is first selected in a frame; true for slot 0, false for the
    // off-screen slots after creation; set by EnableClear.
    bool clearEnabled = false;
    // Re-armed from clearEnabled at the start of every rendered frame; the first selection in
    // the frame clears the target and drops it.
    bool clearPending = false;
};

class RenderTargetLibrary {
public:
    // Slot 0 always; slots 1..4 as created.
    std::vector<TargetEntry> entries;

    // Around a device reset: drop every device object, then make them again.
    void releaseDeviceObjects() {}
    void createDeviceObjects() {}
};
