#pragma once
// Set-up shared by the benchmarks. The layer's side: a headless device on a window of the
// window layer (BenchShow builds the player's state on it for the effect and scene
// benchmarks). The raw OpenGL side: a hidden SDL window with its own OpenGL 3.3 core
// context, and a program linked from two sources; the context outlives the scene's GL objects,
// which the scene deletes in its destructor while the context is current.
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <utility>

#include "platform/d3d8/d3d8.h"
#include "platform/win32/window.h"

inline LRESULT benchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A device of `width` x `height` (with a D24S8 depth buffer when asked) on a new window of the
// class `className`; null when the window, the Direct3D object or the device cannot be made.
inline IDirect3DDevice8* createBenchDevice(const char* className, UINT width, UINT height,
                                           bool depth, HWND* window, IDirect3D8** d3d)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = benchWindowProc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    *window = CreateWindowExA(0, className, "bench", WS_OVERLAPPEDWINDOW, 0, 0, int(width),
                              int(height), nullptr, nullptr, nullptr, nullptr);
    *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!*window || !*d3d)
        return nullptr;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.EnableAutoDepthStencil = depth;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice8* device = nullptr;
    (*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, *window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                         &device);
    return device;
}

class GlWindow {
public:
    GlWindow(int width, int height)
    {
        window_ = SDL_CreateWindow("gl", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_)
            return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        context_ = SDL_GL_CreateContext(window_);
        if (context_)
            makeCurrent();
    }
    ~GlWindow()
    {
        if (context_)
            SDL_GL_DeleteContext(context_);
        if (window_)
            SDL_DestroyWindow(window_);
    }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool ready() const { return context_ != nullptr; }
    void makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// Compiles and links the pair and makes the program current.
inline GLuint linkProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vertexSource},
                                std::pair{GL_FRAGMENT_SHADER, fragmentSource}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    glUseProgram(program);
    return program;
}

// Wall-clock seconds one pass takes.
inline double secondsOf(void (*pass)())
{
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
