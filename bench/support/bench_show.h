#pragma once
// The player's program-wide state for the effect and scene benchmarks, as the main loop has it
// while a show plays: a device of the given size with a D24S8 depth buffer on its own window,
// the display context the libraries read, the show's archive, and the render target and
// texture libraries. Taken down in reverse order; a benchmark that loads more (shaders,
// scenes) deletes that first, in its own destructor.
#include "bench/support/bench_setup.h"
#include "data/data_archive.h"
#include "display/display_context.h"
#include "resources/render_target_library.h"
#include "resources/texture_library.h"
#include "services/singletons.h"
#include "services/state_block_cache.h"
#include "shell/main_loop.h"

#include <filesystem>
#include <initializer_list>

class BenchShow {
public:
    BenchShow(const char* className, UINT width, UINT height, const std::filesystem::path& show)
    {
        device_ = createBenchDevice(className, width, height, true, &window_, &d3d_);
        if (!device_)
            return;
        d3dDevice = device_;
        context_.presentParams.BackBufferWidth = width;
        context_.presentParams.BackBufferHeight = height;
        context_.presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
        context_.presentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
        device_->GetDeviceCaps(&context_.caps);
        context_.renderTargetLevels = 1;
        displayContext = &context_;
        dataArchive = new DataArchive(show.c_str());
        renderTargetLibrary = new RenderTargetLibrary;
        textureLibrary = new TextureLibrary;
    }
    ~BenchShow()
    {
        StateBlockRegistry::instance().releaseAll();
        delete textureLibrary;
        textureLibrary = nullptr;
        delete renderTargetLibrary;
        renderTargetLibrary = nullptr;
        delete dataArchive;
        dataArchive = nullptr;
        // With the global cleared, the context does not release the device it did not make.
        displayContext = nullptr;
        d3dDevice = nullptr;
        for (IUnknown* object : std::initializer_list<IUnknown*>{device_, d3d_})
            if (object)
                object->Release();
        if (window_)
            DestroyWindow(window_);
    }
    BenchShow(const BenchShow&) = delete;
    BenchShow& operator=(const BenchShow&) = delete;

    bool ready() const { return device_ != nullptr; }
    IDirect3DDevice8* device() const { return device_; }

    // One frame as the main loop draws it, finished by reading one pixel of `readBack` (the
    // back buffer when none), so that the rasterizer's work on the frame counts.
    template <class Draw>
    void frame(Draw&& draw, IDirect3DSurface8* readBack = nullptr)
    {
        renderTargetLibrary->armClears();
        device_->BeginScene();
        DefaultFrameStates::instance().apply(0);
        draw();
        device_->EndScene();
        IDirect3DSurface8* back = nullptr;
        if (!readBack)
            device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        IDirect3DSurface8* surface = readBack ? readBack : back;
        D3DLOCKED_RECT locked{};
        const RECT one{0, 0, 1, 1};
        surface->LockRect(&locked, &one, D3DLOCK_READONLY);
        surface->UnlockRect();
        if (back)
            back->Release();
    }

private:
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    DisplayContext context_{nullptr};
};
