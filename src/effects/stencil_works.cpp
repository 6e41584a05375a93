// "StencilWorks": draws no colour. It prepares bit 0 of its target's stencil buffer, from the
// alpha of a mask texture compared against an animated threshold or simply cleared, and then
// leaves one of six stencil states applied for the channels that draw after it in the frame:
//   0 no stencil test, 1 draw only where bit 0 is 0, 2 only where it is 1,
//   3 drawing sets bit 0, 4 drawing clears it, 5 drawing toggles it.
// After a masked preparation bit 0 is 0 where the mask's alpha reaches the threshold and 1
// elsewhere; the mask's depth (0.5 inside, 1.0 outside) stays in the target's depth buffer.
// The frame's default states switch the stencil test off again at the start of every frame.
#include "anim/controller_1d.h"
#include "drawing/overlay.h"
#include "effects/effect_kind.h"
#include "effects/screen_rect.h"
#include "resources/texture_library.h"
#include "services/singletons.h"
#include "timeline/effect.h"

#include <array>
#include <string>

namespace {

constexpr std::int32_t lastMode = 5;
constexpr std::size_t maskDepthBlock = 6, maskStencilBlock = 7, restoreBlock = 8;

class StencilStates final : public SharedStates<StencilStates> {
    void record() override
    {
        recordTest(FALSE, D3DSTENCILOP_KEEP, D3DCMP_ALWAYS, 0xFFFFFFFF, 0xFFFFFFFF, 0);
        recordTest(TRUE, D3DSTENCILOP_KEEP, D3DCMP_EQUAL, 1, 0, 0);
        recordTest(TRUE, D3DSTENCILOP_KEEP, D3DCMP_NOTEQUAL, 1, 0, 0);
        recordTest(TRUE, D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS, 0, 1, 1);
        recordTest(TRUE, D3DSTENCILOP_ZERO, D3DCMP_ALWAYS, 0, 1, 0);
        recordTest(TRUE, D3DSTENCILOP_INVERT, D3DCMP_ALWAYS, 0, 1, 0);
        recordMaskPasses();
    }

    void recordTest(BOOL enable, DWORD pass, DWORD func, DWORD mask, DWORD writeMask, DWORD ref)
    {
        IDirect3DDevice8* device = d3dDevice;
        beginBlock();
        device->SetRenderState(D3DRS_STENCILENABLE, enable);
        device->SetRenderState(D3DRS_STENCILPASS, pass);
        device->SetRenderState(D3DRS_STENCILFUNC, func);
        device->SetRenderState(D3DRS_STENCILMASK, mask);
        device->SetRenderState(D3DRS_STENCILWRITEMASK, writeMask);
        device->SetRenderState(D3DRS_STENCILREF, ref);
        endBlock();
    }

    void recordMaskPasses()
    {
        IDirect3DDevice8* device = d3dDevice;
        // Depth where the mask's alpha passes the alpha test, no colour. Depth testing and
        // writing are switched on here rather than taken from whatever the channels drawn
        // before left.
        beginBlock();
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_STENCILENABLE, 0);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        device->SetRenderState(D3DRS_ZENABLE, 1);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        endBlock();

        // Bit 0 set where a quad behind the mask's depth passes the depth test, cleared where
        // the mask hides it.
        beginBlock();
        device->SetRenderState(D3DRS_STENCILENABLE, 1);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_ZERO);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_ZERO);
        device->SetRenderState(D3DRS_STENCILMASK, 0);
        device->SetRenderState(D3DRS_STENCILWRITEMASK, 1);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILREF, 1);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        endBlock();

        beginBlock();
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILREF, 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
        endBlock();
    }
};

// The rectangle's quad at one depth and w.
template <class Vertex, std::size_t n>
void placeAt(std::array<Vertex, n>& quad, float z, float rhw)
{
    for (Vertex& vertex : quad) {
        vertex.z = z;
        vertex.rhw = rhw;
    }
}

class StencilWorks final : public Effect {
public:
    explicit StencilWorks(const CommandArguments& parameters)
        : mode(argumentAt(parameters, 0).intValue), maskName(argumentAt(parameters, 1).text)
    {
        threshold.readProps(argumentAt(parameters, 2).text);
    }

    void render(std::int32_t elapsed) override
    {
        // Modes beyond 0..5 would name the internal blocks or none; they do nothing at all.
        if (mode < 0 || mode > lastMode)
            return;
        const auto rect = targetViewportRect(target);
        if (!rect)
            return;
        renderTargetLibrary->selectTarget(static_cast<std::size_t>(target), 0, false, false);
        const TextureEntry* entry = textureLibrary ? textureLibrary->find(maskName) : nullptr;
        IDirect3DTexture8* mask = entry ? entry->texture : nullptr;
        if (mode == 3 || mode == 5 || (mask && mode != 0)) {
            // The mask's own depth replaces the depth buffer's; without a mask bit 0 starts at 0.
            d3dDevice->Clear(0, nullptr, mask ? D3DCLEAR_ZBUFFER : D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
            if (mask)
                prepareMask(mask, *rect, elapsed);
        }
        StencilStates::instance().apply(static_cast<std::size_t>(mode));
    }

private:
    void prepareMask(IDirect3DTexture8* mask, const RECT& rect, std::int32_t elapsed)
    {
        StencilStates& states = StencilStates::instance();
        IDirect3DDevice8* device = d3dDevice;
        states.apply(maskDepthBlock);
        // The frame's alpha comparison is D3DCMP_GREATEREQUAL.
        device->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(clampUnit(threshold.evaluate(elapsed)) * 255.0f));
        device->SetTexture(0, mask);
        std::array<TexturedScreenVertex, 4> depthQuad = texturedQuad(rect, 1.0f, 1.0f);
        placeAt(depthQuad, 0.5f, 2.0f);
        device->SetVertexShader(texturedScreenFvf);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, depthQuad.data(), sizeof(TexturedScreenVertex));

        states.apply(maskStencilBlock);
        device->SetTexture(0, nullptr);
        std::array<ColouredScreenVertex, 4> stencilQuad = colouredQuad(rect, 0xFFFF0000);
        placeAt(stencilQuad, 0.75f, 1.3333333f);
        device->SetVertexShader(colouredScreenFvf);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, stencilQuad.data(), sizeof(ColouredScreenVertex));
        states.apply(restoreBlock);
    }

    std::int32_t mode;
    std::string maskName;
    Controller1D threshold{0.0f};
};

const RegisteredKind<StencilWorks> kind{"StencilWorks"};

}  // namespace
