/*
 * Fills the page ribbon's geometry: the index list is built once and shared, while twistRibbon
 * rewrites all 100 vertices, turning each row of the flat grid about x = 5 by its own angle.
 */
#include "effects/scroll_ribbon.h"

#include <cmath>

namespace {

RibbonIndices makeIndices()
{
    RibbonIndices indices{};
    std::size_t i = 0;
    for (int r = 1; r < ribbonSide; ++r) {
        for (int c = 1; c < ribbonSide; ++c) {
            // For r = 1, c = 1, below is 11 and above is 1, giving triangles (10, 0, 1) and (10,
            // 1, 11).
            const int below = ribbonSide * r + c, above = ribbonSide * (r - 1) + c;
            for (const int index : {below - 1, above - 1, above, below - 1, above, below})
                indices[i++] = static_cast<WORD>(index);
        }
    }
    return indices;
}

}  // namespace

const RibbonIndices& ribbonIndices()
{
    static const RibbonIndices indices = makeIndices();
    return indices;
}

void twistRibbon(RibbonVertices& vertices, float position, float pageIndex)
{
    constexpr float maxTwist = 0.5235988f;  // 30 degrees
    constexpr float waveNumber = 1.3089969f;
    constexpr float step = 10.0f / 9.0f;
    for (int r = 0; r < ribbonSide; ++r) {
        // The row's share r / 9 adds to position, so row 9 has the angle that row 0 has one page
        // of scrolling later.
        const float phi = maxTwist * std::sin(waveNumber * (float(r) / 9.0f + position + pageIndex));
        const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
        for (int c = 0; c < ribbonSide; ++c) {
            const float xc = float(c) * step - 5.0f;
            vertices[std::size_t(ribbonSide * r + c)] = {5.0f + xc * cosPhi, -float(r) * step, xc * sinPhi,
                                                         0.0f, 0.0f, 1.0f, float(c) / 9.0f, float(r) / 9.0f};
        }
    }
}
