// "Image": one texture of the texture library (or a "<Target i>" render target) stretched
// over the whole viewport of the effect's target, opaque (mode 0) or blended with an animated
// opacity (modes 1-6). The texture is looked up at every draw.
#include "anim/controller_1d.h"
#include "drawing/overlay.h"
#include "effects/effect_kind.h"
#include "effects/screen_rect.h"
#include "resources/texture_library.h"
#include "services/singletons.h"
#include "timeline/effect.h"

#include <string>

namespace {

class Image final : public Effect {
public:
    explicit Image(const CommandArguments& parameters)
        : textureName(argumentAt(parameters, 0).text), mode(argumentAt(parameters, 1).intValue)
    {
        opacity.readProps(argumentAt(parameters, 2).text);
    }

    void render(std::int32_t elapsed) override
    {
        const auto rect = targetViewportRect(target);
        if (!rect)
            return;
        renderTargetLibrary->selectTarget(static_cast<std::size_t>(target), 0, false, false);

        IDirect3DTexture8* texture = nullptr;
        int alphaReference = 0;
        if (const TextureEntry* entry = textureLibrary ? textureLibrary->find(textureName) : nullptr) {
            texture = entry->texture;
            alphaReference = entry->testingThreshold;
        }
        // The opaque mode never reads the opacity.
        const int alpha = mode != 0 ? static_cast<int>(clampUnit(opacity.evaluate(elapsed)) * 255.0f) : -1;
        drawTexturedQuad(texture, alpha, mode, alphaReference, *rect);
    }

private:
    std::string textureName;
    std::int32_t mode;
    Controller1D opacity{0.0f};
};

const RegisteredKind<Image> kind{"Image"};

}  // namespace
