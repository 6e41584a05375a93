#pragma once
// The show's main loop: each pass pumps the window messages, applies the end rule, reads demo
// time (never letting it run backwards), fires the due commands and, when time advanced or a
// repaint was asked for, draws a frame or recovers a lost device.
#include "platform/win32/windows.h"
#include "services/state_block_cache.h"

#include <cstdint>

class CommandList;
class DemoClock;

// The states every frame starts from: dithering, the alpha comparison, stencil off with its
// neutral settings, and filtered sampling on stages 0 to 2. One block.
class DefaultFrameStates : public StateBlockCache {
public:
    static DefaultFrameStates& instance();

private:
    DefaultFrameStates() = default;
    void record() override;
};

// What a program around the loop adds to it (the preview tool): the keys it acts on, and
// drawing over each finished frame before it is presented. The player has none.
class LoopHost {
public:
    // WM_KEYDOWN and WM_KEYUP, seen in the message pump before they are dispatched.
    virtual void key(UINT message, WPARAM virtualKey) = 0;
    // Inside the scene, after the channels, with the back buffer selected.
    virtual void drawOverlay(std::int32_t now) = 0;

protected:
    ~LoopHost() = default;
};

class MainLoop {
public:
    MainLoop(CommandList& commands, DemoClock& clock, LoopHost* host = nullptr);

    // Runs passes until WM_QUIT arrives.
    void run();
    // One pass; false when WM_QUIT was taken from the queue.
    bool pass();

    // Demo time of the last pass that went on to the device; -1 before the first.
    std::int32_t lastFrameTime = -1;

private:
    // False when WM_QUIT arrived.
    bool pumpMessages();

    CommandList& commands;
    DemoClock& clock;
    LoopHost* host;
};

// One frame at demo time `now`: re-arm the targets' clears, scene with the default states and
// the channels 7 down to 0, present.
void drawFrame(std::int32_t now, LoopHost* host = nullptr);

// After D3DERR_DEVICENOTRESET: every device object goes, the device is reset with the same
// presentation parameters, and the render targets and shadow pool come back. A failed Reset
// leaves everything released and returns false; the next pass tries again.
bool restoreDevice(std::int32_t now);
