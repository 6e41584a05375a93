#include "shell/loading_screen.h"

#include <algorithm>

double loadingProgress(std::int32_t stage, int percent)
{
    const int done = stage < 0 ? 0 : std::min(stage, 4);
    const double share = (stage >= 0 && stage <= 3) ? 1.0 : 0.0;
    return (percent * 0.01 * share + done) * 0.25;
}

LoadingScreen::LoadingScreen() = default;

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::draw(int percent)
{
    // The picture and the bar are drawn once the display layer is wired in; until then a
    // report only records how far loading has got.
    progress = loadingProgress(stage, percent);
}
