#pragma once
// Test fixture pieces for code that draws through the global device: a TraceDevice installed
// as `d3dDevice` (and a display context when the code reads one) for the life of the object,
// or a device made elsewhere (the GL device of a pixel test) installed and taken out again.
#include "display/display_context.h"
#include "services/singletons.h"
#include "services/state_block_cache.h"
#include "tests/support/trace_device.h"

#include <string>
#include <vector>

namespace lftest {

// `device` becomes the player's `d3dDevice` and `context`, describing it, its `displayContext`.
inline void installDevice(IDirect3DDevice8* device, const D3DPRESENT_PARAMETERS& params,
                          DisplayContext& context)
{
    d3dDevice = device;
    context.presentParams = params;
    device->GetDeviceCaps(&context.caps);
    displayContext = &context;
}

// Undoes installDevice (or InstalledDevice): the blocks recorded on the device are dropped and
// the globals cleared, so the context does not release a device it did not make.
inline void uninstallDevice()
{
    StateBlockRegistry::instance().releaseAll();
    displayContext = nullptr;
    d3dDevice = nullptr;
}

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
        uninstallDevice();
        device->Release();
    }

    InstalledDevice(const InstalledDevice&) = delete;
    InstalledDevice& operator=(const InstalledDevice&) = delete;

    TraceDevice* device;
    DisplayContext context;
};

}  // namespace lftest
