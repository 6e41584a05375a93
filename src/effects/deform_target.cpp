// "DeformTarget": the picture of one render target redrawn over the effect's target through
// a deformed grid. Each grid vertex keeps the texture coordinate of its undeformed place and
// moves on screen by one of four formulas (waves, ripple, twirl, lens) whose amplitude is
// animated; the waves also travel with time. The grid's border stays on the viewport's edges.
// The grid is rebuilt every frame into buffers the effect keeps.
#include "anim/controller_1d.h"
#include "drawing/overlay.h"
#include "effects/deform_grid.h"
#include "effects/effect_kind.h"
#include "effects/screen_rect.h"
#include "services/singletons.h"
#include "timeline/effect.h"

namespace {

class DeformTargetStates final : public SharedStates<DeformTargetStates> {
    void record() override
    {
        IDirect3DDevice8* device = d3dDevice;
        beginBlock();
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetVertexShader(texturedScreenFvf);
        endBlock();

        beginBlock();
        device->SetRenderState(D3DRS_ZENABLE, 1);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetTexture(0, nullptr);
        endBlock();
    }
};

class DeformTarget final : public Effect {
public:
    explicit DeformTarget(const CommandArguments& parameters)
        : source(argumentAt(parameters, 0).intValue), scale(argumentAt(parameters, 3).floatValue)
    {
        shape.mode = argumentAt(parameters, 1).intValue;
        shape.columns = argumentAt(parameters, 2).intValue;
        shape.period = argumentAt(parameters, 5).intValue;
        shape.wavelength = argumentAt(parameters, 6).floatValue;
        shape.phaseX = argumentAt(parameters, 7).floatValue;
        shape.phaseY = argumentAt(parameters, 8).floatValue;
        amplitude.readProps(argumentAt(parameters, 4).text);
    }

    void render(std::int32_t elapsed) override
    {
        // Neither index may be read when it names no slot, and a source without a texture has
        // no picture to deform: such frames are skipped.
        if (!targetViewportRect(target) || !targetViewportRect(source))
            return;
        RenderTargetLibrary& targets = *renderTargetLibrary;
        const TargetEntry& picture = targets.entry(std::size_t(source));
        if (!picture.texture)
            return;
        targets.selectTarget(std::size_t(target), 0, false, false);

        const float a = amplitude.evaluate(elapsed) * scale;
        const TextureFraction extent{float(picture.viewport.Width) / float(picture.width),
                                     float(picture.viewport.Height) / float(picture.height)};
        if (!grid.build(shape, targets.entry(std::size_t(target)).viewport, extent, a, elapsed))
            return;

        targets.bindTargetTexture(std::size_t(source), 0);
        DeformTargetStates::instance().apply(0);
        d3dDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(grid.vertices().size()),
                                          UINT(grid.indices().size() / 3), grid.indices().data(),
                                          D3DFMT_INDEX16, grid.vertices().data(), sizeof(TexturedScreenVertex));
        DeformTargetStates::instance().apply(1);
    }

private:
    std::int32_t source;
    float scale;
    DeformShape shape;
    Controller1D amplitude{0.0f};
    DeformGrid grid;
};

const RegisteredKind<DeformTarget> kind{"DeformTarget"};

}  // namespace
