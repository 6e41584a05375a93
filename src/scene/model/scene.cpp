// The scene container's own lifecycle: construction, clearing and the sorting of its render
// lists. Loading lives with the file formats (scene/files), drawing with the renderer
// (scene/render).
#include "scene/model/scene.h"

#include "scene/model/camera_object.h"
#include "scene/model/light_object.h"
#include "scene/model/mapped_light.h"
#include "scene/model/particle_system.h"
#include "scene/model/scene_object.h"

#include <algorithm>
#include <utility>

namespace {

// Translucency types 0 and 6 draw without blending; every other one blends.
bool blends(const RenderableObject* object)
{
    const std::int32_t type = object->material->translucency_type;
    return type != 0 && type != 6;
}

// Moves the objects that `leave` selects from `from` to the end of `to`, keeping the relative
// order of both.
template <typename Leave>
void moveObjects(std::vector<RenderableObject*>& from, std::vector<RenderableObject*>& to, Leave leave)
{
    const auto leaving = std::stable_partition(from.begin(), from.end(), [&](RenderableObject* o) { return !leave(o); });
    to.insert(to.end(), leaving, from.end());
    from.erase(leaving, from.end());
}

}  // namespace

Scene::Scene(std::string sceneName) : name(std::move(sceneName))
{
    params.filename = name;
}

// Objects go before the materials they point at; the state blocks go with their handles.
Scene::~Scene()
{
    clear();
}

void Scene::clear()
{
    // Every list that points at objects is emptied before the objects go, particleSystems
    // included: keeping it would leave it pointing at deleted objects.
    cameras.clear();
    lights.clear();
    mappedLights.clear();
    opaqueObjects.clear();
    translucentObjects.clear();
    environmentObjects.clear();
    particleSystems.clear();
    roots.clear();
    materials.clear();
}

void Scene::sortRenderLists()
{
    moveObjects(opaqueObjects, translucentObjects, blends);
    moveObjects(translucentObjects, opaqueObjects, [](RenderableObject* o) { return !blends(o); });
    // Material settings may have changed: every recorded state is recorded again.
    releaseStates();
}
