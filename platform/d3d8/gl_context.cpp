/*
 * Creates and owns the SDL OpenGL context a device and its resources share, asking for 3.3 core or
 * ES 3.0. It also hands a resource its device with a new reference.
 */
#include "platform/d3d8/gl_context.h"

#include <SDL.h>

namespace d3d8 {

GlContext::~GlContext()
{
    if (context)
        SDL_GL_DeleteContext(context);
}

void GlContext::makeCurrent() const
{
    // Switches only when another context is current, so repeated calls cost one query.
    if (SDL_GL_GetCurrentContext() != context)
        SDL_GL_MakeCurrent(window, context);
}

std::shared_ptr<GlContext> createGlContext(SDL_Window* window)
{
    if (!window)
        return nullptr;
    const GlApi api = requestedGlApi();
    const bool es = api == GlApi::Es30;
    // The version and profile attributes must be set before SDL_GL_CreateContext, which reads
    // them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    auto gl = std::make_shared<GlContext>();
    gl->window = window;
    gl->api = api;
    gl->context = SDL_GL_CreateContext(window);
    // On failure the new GlContext is destroyed with a null context, so its destructor deletes
    // nothing.
    if (!gl->context)
        return nullptr;
    SDL_GL_MakeCurrent(window, gl->context);
    return gl;
}

HRESULT deviceOf(const GlContext& gl, IDirect3DDevice8** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = gl.device;
    if (!gl.device)
        return D3DERR_INVALIDCALL;
    gl.device->AddRef();
    return D3D_OK;
}

}  // namespace d3d8
