// "RadialBlur": a texture drawn over the effect's target several times, each copy zoomed a
// little further towards an animated centre and turned a little further by an animated angle,
// the copies blended by a fixed blend mode: a zoom or spin blur radiating from the centre.
// The texture is looked up at every draw; a "<Target i>" name reads only the slot's picture.
#include "anim/controller_1d.h"
#include "drawing/overlay.h"
#include "effects/effect_kind.h"
#include "effects/screen_rect.h"
#include "resources/texture_library.h"
#include "services/singletons.h"
#include "timeline/effect.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace {

constexpr float degreesToRadians = 0.017453292f;
constexpr std::string_view targetPrefix = "<Target ";

class RadialBlurStates final : public SharedStates<RadialBlurStates> {
    void record() override
    {
        IDirect3DDevice8* device = d3dDevice;
        beginBlock();
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetVertexShader(texturedScreenFvf);
        endBlock();

        // The alpha test a texture entry may switch on is left as it stands.
        beginBlock();
        device->SetRenderState(D3DRS_ZENABLE, 1);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        device->SetTexture(0, nullptr);
        endBlock();
    }
};

// The slot a "<Target i>" name reads, -1 for any other name.
std::int32_t sourceSlot(const std::string& name)
{
    if (name.compare(0, targetPrefix.size(), targetPrefix) != 0)
        return -1;
    return leadingInteger(std::string_view(name).substr(targetPrefix.size()));
}

class RadialBlur final : public Effect {
public:
    explicit RadialBlur(const CommandArguments& parameters)
        : textureName(argumentAt(parameters, 0).text),
          mode(argumentAt(parameters, 1).intValue),
          blendFirst(argumentAt(parameters, 2).intValue),
          copies(argumentAt(parameters, 3).intValue),
          slot(sourceSlot(textureName))
    {
        zoom.readProps(argumentAt(parameters, 4).text);
        centreX.readProps(argumentAt(parameters, 5).text);
        centreY.readProps(argumentAt(parameters, 6).text);
        spin.readProps(argumentAt(parameters, 7).text);
    }

    void render(std::int32_t elapsed) override
    {
        const auto rect = targetViewportRect(target);
        // A source slot that names no slot is never read: the frame is skipped.
        if (!rect || (slot >= 0 && !targetViewportRect(slot)))
            return;
        RenderTargetLibrary& targets = *renderTargetLibrary;
        targets.selectTarget(std::size_t(target), 0, false, false);
        const D3DVIEWPORT8& viewport = targets.entry(std::size_t(target)).viewport;
        const float aspect = float(viewport.Width) / float(viewport.Height);
        const float inverse = float(viewport.Height) / float(viewport.Width);
        const TextureFraction extent =
            slot >= 0 ? targets.textureFraction(std::size_t(slot)) : TextureFraction{1.0f, 1.0f};
        quad = texturedQuad(*rect, extent.u, extent.v);

        RadialBlurStates::instance().apply(0);
        // A name the library does not know leaves stage 0's texture as it is.
        if (const TextureEntry* entry = textureLibrary ? textureLibrary->find(textureName) : nullptr)
            textureLibrary->bind(0, *entry);
        if (blendFirst != 0)
            blendCopies();
        drawQuad();
        if (blendFirst == 0)
            blendCopies();

        const float z = zoom.evaluate(elapsed);
        const float cx = centreX.evaluate(elapsed);
        const float cy = centreY.evaluate(elapsed);
        const float angle = spin.evaluate(elapsed) * degreesToRadians;
        const float cu = cx * extent.u, cv = cy * extent.v;
        for (std::int32_t i = 1; i < copies; ++i) {
            const float A = float(i) * (z - 1.0f) / float(copies - 1);
            const float left = A * cx * extent.u, right = extent.u * (1.0f - A * (1.0f - cx));
            const float top = A * cy * extent.v, bottom = extent.v * (1.0f - A * (1.0f - cy));
            const float theta = float(i) * angle / float(copies - 1);
            const float c = std::cos(theta), s = std::sin(theta);
            const float window[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
            for (int k = 0; k < 4; ++k) {
                // The content was made with this turn: on a viewport that is not square its
                // cross terms carry the square of the aspect ratio.
                const float du = window[k][0] - cu;
                const float g = (window[k][1] - cv) * inverse * inverse;
                quad[k].u = cu + du * c - g * s;
                quad[k].v = cv + (du * s + g * c) * aspect * aspect;
            }
            drawQuad();
        }
        RadialBlurStates::instance().apply(1);
    }

private:
    void blendCopies() const
    {
        d3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        setBlendMode(false, mode);
    }

    void drawQuad() const
    {
        d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TexturedScreenVertex));
    }

    std::string textureName;
    std::int32_t mode;
    std::int32_t blendFirst;
    std::int32_t copies;
    std::int32_t slot;
    Controller1D zoom{0.0f};
    Controller1D centreX{0.0f};
    Controller1D centreY{0.0f};
    Controller1D spin{0.0f};
    std::array<TexturedScreenVertex, 4> quad{};
};

const RegisteredKind<RadialBlur> kind{"RadialBlur"};

}  // namespace
