#pragma once
// The OpenGL context a device renders with, shared by the device and every resource it made,
// so GL objects can be deleted whichever is released last. Also counts the live
// D3DPOOL_DEFAULT resources, which Reset requires to be gone.
#include <memory>

#include "platform/d3d8/d3d8_interfaces.h"
#include "platform/d3d8/gl_profile.h"

struct SDL_Window;
using SDL_GLContext = void*;

namespace d3d8 {

struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GlApi api = GlApi::Desktop33;
    IDirect3DDevice8* device = nullptr;  // null once the device is destroyed
    int liveDefaultResources = 0;

    GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    ~GlContext();

    // Makes the context current on this thread when another one is.
    void makeCurrent() const;
};

// A context of the requested flavour (requestedGlApi) on the window: 3.3 core or ES 3.0; null
// when none can be made.
std::shared_ptr<GlContext> createGlContext(SDL_Window* window);

// Hands out the device (with a reference) for a resource's GetDevice.
HRESULT deviceOf(const GlContext& gl, IDirect3DDevice8** device);

}  // namespace d3d8
