// "Scene": one scene of the SceneLibrary drawn every frame through one of its cameras, at the
// effect's elapsed time, into the effect's target. Everything drawn is the scene renderer's
// work; the effect holds the scene (the library owns it) and the camera index, and several
// effects may show the same scene.
#include "common/text_failure.h"
#include "effects/effect_kind.h"
#include "effects/screen_rect.h"
#include "scene/model/scene.h"
#include "scene/model/scene_library.h"
#include "services/singletons.h"
#include "timeline/effect.h"

#include <string>

namespace {

Scene& sceneNamed(const std::string& name)
{
    Scene* scene = sceneLibrary ? sceneLibrary->findScene(name) : nullptr;
    if (!scene)
        raiseFailure("Scene \"" + name + "\" not found");
    return *scene;
}

class SceneEffect final : public Effect {
public:
    explicit SceneEffect(const CommandArguments& parameters)
        : scene(sceneNamed(argumentAt(parameters, 0).text))
        , cameraIndex(argumentAt(parameters, 1).intValue)
    {
    }

    // The renderer draws with camera 0 when the index names no camera.
    void render(std::int32_t elapsed) override
    {
        // A target that names no slot is never drawn into: the frame is skipped.
        if (!targetViewportRect(target))
            return;
        scene.render(target, cameraIndex, elapsed);
    }

    // The scene's and its materials' state blocks; the next draw records them again.
    void release() override { scene.releaseStates(); }

private:
    Scene& scene;
    std::int32_t cameraIndex;
};

const RegisteredKind<SceneEffect> kind { "Scene" };

} // namespace
