// "Frame": a one-pixel outline in a fixed colour along the edges of the effect's target
// viewport, every frame while it runs.
#include "drawing/overlay.h"
#include "effects/effect_kind.h"
#include "effects/screen_rect.h"
#include "services/singletons.h"
#include "timeline/effect.h"

namespace {

class Frame final : public Effect {
public:
    explicit Frame(const CommandArguments& parameters)
        : colour(static_cast<D3DCOLOR>(argumentAt(parameters, 0).intValue))
    {
    }

    void render(std::int32_t) override
    {
        const auto rect = targetViewportRect(target);
        if (!rect)
            return;
        renderTargetLibrary->selectTarget(static_cast<std::size_t>(target), 0, false, false);
        // No blending is enabled, so the colour's alpha has no effect.
        drawFrameRect(*rect, colour);
    }

private:
    D3DCOLOR colour;
};

const RegisteredKind<Frame> kind{"Frame"};

}  // namespace
