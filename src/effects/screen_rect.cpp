#include "effects/screen_rect.h"

#include "services/singletons.h"

#include <algorithm>

std::optional<RECT> targetViewportRect(std::int32_t target)
{
    if (!renderTargetLibrary || target < 0 || static_cast<std::size_t>(target) >= renderTargetLibrary->count())
        return std::nullopt;
    const TargetEntry& entry = renderTargetLibrary->entry(static_cast<std::size_t>(target));
    // A slot without a surface (a gap in the target list, or one whose re-creation failed
    // after a reset) cannot be selected: drawing would go to whatever target was current.
    if (!entry.colourSurface)
        return std::nullopt;
    const D3DVIEWPORT8& viewport = entry.viewport;
    return RECT{static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
                static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
}

float clampUnit(float value)
{
    // NaN from a broken curve counts as 0.
    if (!(value > 0.0f))
        return 0.0f;
    return std::min(value, 1.0f);
}
