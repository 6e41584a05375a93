#include "shell/main_loop.h"

#include "display/display_context.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/windows.h"
#include "resources/render_target_library.h"
#include "resources/shadow_target_pool.h"
#include "services/demo_clock.h"
#include "services/singletons.h"
#include "timeline/channel.h"
#include "timeline/command_list.h"
#include "timeline/effect_registry.h"

#include <string>

DefaultFrameStates& DefaultFrameStates::instance()
{
    static DefaultFrameStates states;
    return states;
}

void DefaultFrameStates::record()
{
    beginBlock();
    d3dDevice->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    d3dDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d3dDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d3dDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    d3dDevice->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    d3dDevice->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    d3dDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d3dDevice->SetRenderState(D3DRS_STENCILREF, 0);
    for (DWORD stage = 0; stage < 3; ++stage)
        displayContext->setTextureFiltering(stage, true, false);
    endBlock();
}

void drawFrame(std::int32_t now, LoopHost* host)
{
    // Each target is colour-cleared at most once per frame, by its first selection.
    if (renderTargetLibrary)
        renderTargetLibrary->armClears();
    // Scene and present results are not looked at: device loss shows in
    // TestCooperativeLevel on the next pass.
    d3dDevice->BeginScene();
    DefaultFrameStates::instance().apply(0);
    runChannels(now);
    if (host)
        host->drawOverlay(now);
    d3dDevice->EndScene();
    d3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    displayContext->redrawRequested = false;
}

bool restoreDevice(std::int32_t now)
{
    OutputDebugStringA(
        ("Lumenforge: Restoring lost device @" + formatDemoTime(now) + "\r\n").c_str());
    EffectRegistry::instance().releaseAll();
    if (renderTargetLibrary)
        renderTargetLibrary->releaseDeviceObjects();
    if (shadowTargetPool)
        shadowTargetPool->releaseDeviceObjects();
    StateBlockRegistry::instance().releaseAll();
    // A failed Reset is not reported; the loop tries again on its next pass.
    if (FAILED(d3dDevice->Reset(&displayContext->presentParams)))
        return false;
    if (renderTargetLibrary)
        renderTargetLibrary->createDeviceObjects();
    if (shadowTargetPool)
        shadowTargetPool->createDeviceObjects();
    return true;
}

MainLoop::MainLoop(CommandList& commands, DemoClock& clock, LoopHost* host)
    : commands(commands), clock(clock), host(host)
{
}

void MainLoop::run()
{
    while (pass()) {
    }
}

bool MainLoop::pumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return false;
        if (message.message == WM_KEYDOWN && message.wParam == VK_PAUSE)
            clock.togglePause();
        if (host && (message.message == WM_KEYDOWN || message.message == WM_KEYUP))
            host->key(message.message, message.wParam);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

bool MainLoop::pass()
{
    if (!pumpMessages())
        return false;
    if (showFinished(commands))
        PostQuitMessage(0);

    std::int32_t now = clock.read();
    if (now < lastFrameTime)
        now = lastFrameTime;
    commands.fireDue(now, OutputDebugStringA);

    if (!displayContext->redrawRequested && now == lastFrameTime) {
        if (clock.isPaused())
            WaitMessage();
        else
            Sleep(1);
        return true;
    }

    lastFrameTime = now;
    const HRESULT cooperation = d3dDevice->TestCooperativeLevel();
    if (cooperation != D3DERR_DEVICELOST && cooperation != D3DERR_DEVICENOTRESET) {
        drawFrame(now, host);
        return true;
    }
    // The frame of this time was not drawn: it is drawn as soon as the device is back, at
    // the same time, rather than when the clock has moved on.
    displayContext->redrawRequested = true;
    if (cooperation == D3DERR_DEVICELOST)
        WaitMessage();
    else if (!restoreDevice(now))
        Sleep(1);  // not again at once
    return true;
}
