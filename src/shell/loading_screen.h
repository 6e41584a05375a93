#pragma once
// The start-up picture with its four-stage progress bar. Loaders report their progress
// through `progressReport`, which the start-up sequence points at the loading screen while
// it is shown; every report redraws and presents the whole screen at once (no messages are
// pumped meanwhile).
#include "platform/win32/windows.h"
#include "services/progress_report.h"

#include <cstdint>

struct IDirect3DTexture8;

class LoadingScreen final : public ProgressReport {
public:
    // Loads the picture the executable carries; a failed load leaves only the bar.
    LoadingScreen();
    // Draws the last frame at 100 per cent of the stage when it holds the picture.
    ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    // percent: 0..100 within the current stage. Skipped while the device is lost.
    void draw(int percent);
    void report(int percent) override { draw(percent); }

    // Loading stage: 0 archive and render targets, 1 textures, shaders and script layer,
    // 2 scenes and script, 3 music. Set directly by the start-up sequence.
    std::int32_t stage = 0;
    // The bar's filled fraction at the last draw, 0.0 to 1.0.
    double progress = 0.0;

private:
    IDirect3DTexture8* picture = nullptr;
};

// The loading screen while it is shown: created and destroyed by the start-up sequence.
extern LoadingScreen* loadingScreen;

// The filled fraction of the bar for a report of `percent` within `stage`: each stage owns
// a quarter; a stage of 4 or more shows a full bar, a negative one an empty bar.
double loadingProgress(std::int32_t stage, int percent);

// The bar's outline on a back buffer of width x height pixels.
RECT loadingBarOutline(UINT width, UINT height);

// A solid screen-space rectangle in one colour.
void drawFilledRect(const RECT& rect, DWORD colour);
