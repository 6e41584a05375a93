// "CrossFade": the picture of one render target laid over the effect's own target with an
// animated opacity and a blend mode, to fade, add or subtract one picture over another.
#include "anim/controller_1d.h"
#include "drawing/overlay.h"
#include "effects/effect_kind.h"
#include "effects/screen_rect.h"
#include "services/singletons.h"
#include "timeline/effect.h"

#include <array>

namespace {

class CrossFadeStates final : public SharedStates<CrossFadeStates> {
    void record() override
    {
        IDirect3DDevice8* device = d3dDevice;
        beginBlock();
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        device->SetVertexShader(texturedScreenFvf);
        endBlock();

        beginBlock();
        device->SetRenderState(D3DRS_ZENABLE, 1);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTexture(0, nullptr);
        endBlock();
    }
};

class CrossFade final : public Effect {
public:
    explicit CrossFade(const CommandArguments& parameters)
        : source(argumentAt(parameters, 0).intValue), mode(argumentAt(parameters, 1).intValue)
    {
        opacity.readProps(argumentAt(parameters, 2).text);
    }

    void render(std::int32_t elapsed) override
    {
        const auto rect = targetViewportRect(target);
        // A source that names no slot is never read: the frame is skipped.
        if (!rect || !targetViewportRect(source))
            return;
        RenderTargetLibrary& targets = *renderTargetLibrary;
        targets.selectTarget(static_cast<std::size_t>(target), 0, false, false);

        const TextureFraction extent = targets.textureFraction(static_cast<std::size_t>(source));
        const std::array<TexturedScreenVertex, 4> quad = texturedQuad(*rect, extent.u, extent.v);

        CrossFadeStates::instance().apply(0);
        const float alpha = clampUnit(opacity.evaluate(elapsed));
        const DWORD factor = static_cast<DWORD>(alpha * 255.0f) << 24;
        d3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        setBlendMode(true, mode);
        targets.bindTargetTexture(static_cast<std::size_t>(source), 0);
        // At opacity 0 the modes that keep the destination change no pixel: nothing is drawn.
        if (factor != 0 || !blendKeepsDestinationAtZeroAlpha(mode))
            d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TexturedScreenVertex));
        CrossFadeStates::instance().apply(1);
    }

private:
    std::int32_t source;
    std::int32_t mode;
    Controller1D opacity{0.0f};
};

const RegisteredKind<CrossFade> kind{"CrossFade"};

}  // namespace
