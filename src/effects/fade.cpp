// "Fade": covers the effect's target viewport with a flat colour whose coverage is animated.
// The controller gives how much of the picture beneath shows through: 0 only the colour,
// 1 the colour is invisible.
#include "anim/controller_1d.h"
#include "drawing/overlay.h"
#include "effects/effect_kind.h"
#include "effects/screen_rect.h"
#include "services/singletons.h"
#include "timeline/effect.h"

#include <array>

namespace {

class FadeStates final : public SharedStates<FadeStates> {
    void record() override
    {
        IDirect3DDevice8* device = d3dDevice;
        beginBlock();
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_DITHERENABLE, 0);
        device->SetVertexShader(colouredScreenFvf);
        device->SetTexture(0, nullptr);
        endBlock();

        beginBlock();
        device->SetRenderState(D3DRS_ZENABLE, 1);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_DITHERENABLE, 1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        endBlock();
    }
};

class Fade final : public Effect {
public:
    explicit Fade(const CommandArguments& parameters)
        : colour(static_cast<D3DCOLOR>(argumentAt(parameters, 0).intValue))
    {
        visibility.readProps(argumentAt(parameters, 1).text);
    }

    void render(std::int32_t elapsed) override
    {
        const auto rect = targetViewportRect(target);
        if (!rect)
            return;
        renderTargetLibrary->selectTarget(static_cast<std::size_t>(target), 0, false, false);
        const float shown = clampUnit(visibility.evaluate(elapsed));
        // The colour's top byte is or-ed in as it stands.
        const D3DCOLOR diffuse = ((255u - static_cast<DWORD>(shown * 255.0f)) << 24) | colour;
        const std::array<ColouredScreenVertex, 4> quad = colouredQuad(*rect, diffuse);
        FadeStates::instance().apply(0);
        // Blended with a source alpha of 0 every pixel keeps its colour: no draw changes
        // the picture, so none is made (the states are still left as a drawn fade leaves them).
        if (diffuse >> 24 != 0)
            d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(ColouredScreenVertex));
        FadeStates::instance().apply(1);
    }

private:
    D3DCOLOR colour;
    Controller1D visibility{0.0f};
};

const RegisteredKind<Fade> kind{"Fade"};

}  // namespace
