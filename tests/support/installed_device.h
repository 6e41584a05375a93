#pragma once
// Test fixture pieces for code that draws through the global device: a TraceDevice installed
// as `d3dDevice` (and a display context when the code reads one) for the life of the object.
#include "display/display_context.h"
#include "services/singletons.h"
#include "services/state_block_cache.h"
#include "tests/support/trace_device.h"

#include <string>
#include <vector>

namespace lftest {

class InstalledDevice {
public:
    explicit InstalledDevice(UINT width = 640, UINT height = 480)
        : device(new TraceDevice(width, height)), context(nullptr)
    {
        d3dDevice = device;
        context.presentParams.BackBufferWidth = width;
        context.presentParams.BackBufferHeight = height;
        context.caps = device->caps;
        displayContext = &context;
    }

    ~InstalledDevice()
    {
        // Recorded blocks belong to this device: drop them before it goes.
        StateBlockRegistry::instance().releaseAll();
        displayContext = nullptr;
        d3dDevice = nullptr;
        device->Release();
    }

    InstalledDevice(const InstalledDevice&) = delete;
    InstalledDevice& operator=(const InstalledDevice&) = delete;

    TraceDevice* device;
    DisplayContext context;
};

}  // namespace lftest
