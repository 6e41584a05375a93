/*
 * Draws the start-up picture and a progress bar straight to the back buffer, presenting each
 * report as a whole frame. draw() sets up its own scene state. It scales the bar's outline from an
 * 800 x 600 layout to the back buffer. It then fills the inside of that outline by the fraction
 * loadingProgress derives from the stage and percent. Each quad is bracketed by the overlay state
 * cache: block 0 is applied before the quad and block 1 after it.
 */
#include "shell/loading_screen.h"

#include "display/display_context.h"
#include "drawing/overlay.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8.h"
#include "services/singletons.h"
#include "shell/executable_resources.h"

#include <algorithm>
#include <array>

namespace {

constexpr D3DCOLOR outlineColour = 0xFF000000;
constexpr D3DCOLOR fillColour = 0xFF88618D;

void drawPicture(IDirect3DTexture8* picture, UINT width, UINT height)
{
    // The corners are shifted by half a pixel so texel centres line up with pixel centres and the
    // picture maps one to one onto the back buffer.
    const float r = width - 0.5f, b = height - 0.5f;
    const std::array<TexturedScreenVertex, 4> quad{{
        {-0.5f, -0.5f, 1.0f, 1.0f, 0.0f, 0.0f},
        {r, -0.5f, 1.0f, 1.0f, 1.0f, 0.0f},
        {-0.5f, b, 1.0f, 1.0f, 0.0f, 1.0f},
        {r, b, 1.0f, 1.0f, 1.0f, 1.0f},
    }};
    OverlayStates::instance().apply(0);
    d3dDevice->SetTexture(0, picture);
    d3dDevice->SetVertexShader(texturedScreenFvf);
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TexturedScreenVertex));
    OverlayStates::instance().apply(1);
}

}  // namespace

LoadingScreen* loadingScreen = nullptr;

double loadingProgress(std::int32_t stage, int percent)
{
    // Stage 2 at 40 per cent gives done 2 and share 1, so (0.4 + 2) * 0.25 = 0.6. Stage 5 gives
    // done 4 and share 0, a full bar. Stage -1 gives 0.
    const int done = stage < 0 ? 0 : std::min(stage, 4);
    const double share = (stage >= 0 && stage <= 3) ? 1.0 : 0.0;
    return (percent * 0.01 * share + done) * 0.25;
}

RECT loadingBarOutline(UINT width, UINT height)
{
    const auto w = static_cast<LONG>(width), h = static_cast<LONG>(height);
    // Integer arithmetic on an 800 x 600 layout: at 1024 x 768 the outline is left 64, top 565,
    // right 961, bottom 591.
    return RECT{w * 50 / 800, h * 442 / 600, w * 751 / 800, h * 462 / 600};
}

void drawFilledRect(const RECT& rect, DWORD colour)
{
    const float l = rect.left - 0.5f, t = rect.top - 0.5f;
    const float r = rect.right - 0.5f, b = rect.bottom - 0.5f;
    const std::array<ColouredScreenVertex, 4> quad{{
        {l, t, 1.0f, 1.0f, colour},
        {r, t, 1.0f, 1.0f, colour},
        {l, b, 1.0f, 1.0f, colour},
        {r, b, 1.0f, 1.0f, colour},
    }};
    OverlayStates::instance().apply(0);
    d3dDevice->SetTexture(0, nullptr);
    d3dDevice->SetVertexShader(colouredScreenFvf);
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(ColouredScreenVertex));
    OverlayStates::instance().apply(1);
}

LoadingScreen::LoadingScreen()
{
    // The result is not looked at: a failed load leaves `picture` null.
    D3DXCreateTextureFromFileInMemory(d3dDevice, loadingPictureJpeg,
                                      static_cast<UINT>(loadingPictureJpegSize), &picture);
}

LoadingScreen::~LoadingScreen()
{
    if (!picture)
        return;
    // The final frame shows the current stage filled to 100 per cent.
    draw(100);
    picture->Release();
}

void LoadingScreen::draw(int percent)
{
    // Without a device (loaders run by the tools and tests) there is nothing to draw on.
    if (!d3dDevice || !displayContext)
        return;
    // While the device is lost or waiting for Reset the report is dropped, and progress keeps its
    // previous value.
    const HRESULT cooperation = d3dDevice->TestCooperativeLevel();
    if (cooperation == D3DERR_DEVICELOST || cooperation == D3DERR_DEVICENOTRESET)
        return;

    const UINT width = displayContext->presentParams.BackBufferWidth;
    const UINT height = displayContext->presentParams.BackBufferHeight;
    d3dDevice->BeginScene();
    d3dDevice->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    for (DWORD stageIndex = 0; stageIndex < 3; ++stageIndex)
        displayContext->setTextureFiltering(stageIndex, true, false);
    const D3DVIEWPORT8 viewport{0, 0, width, height, 0.0f, 1.0f};
    d3dDevice->SetViewport(&viewport);

    if (picture)
        drawPicture(picture, width, height);

    progress = loadingProgress(stage, percent);
    const RECT outline = loadingBarOutline(width, height);
    drawFrameRect(outline, outlineColour);
    // The fill sits one pixel inside the outline: with the 64..961 outline and progress 0.6, (961
    // - 64 - 2) * 0.6 = 537 pixels, truncated toward zero.
    const LONG filled = static_cast<LONG>((outline.right - outline.left - 2) * progress);
    const RECT fill{outline.left + 1, outline.top + 1, outline.left + 1 + filled,
                    outline.bottom - 1};
    // At zero progress the fill has no width, so no quad is drawn.
    if (fill.right > fill.left)
        drawFilledRect(fill, fillColour);

    d3dDevice->EndScene();
    d3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
}
