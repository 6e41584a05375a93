#pragma once
// Scenes built in code for the renderer's tests: fixed nodes, cameras, lights and probe
// objects pushed straight into a Scene's lists, as the loader would link them.
#include "scene/model/camera_object.h"
#include "scene/model/light_object.h"
#include "scene/model/material.h"
#include "scene/model/scene.h"
#include "scene/model/scene_object.h"
#include "services/singletons.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lftest {

// A transform track that holds the object at `position`, unrotated and unscaled.
inline void holdAt(TmController& tm, const D3DXVECTOR3& position)
{
    tm.position.resetToConstant(position);
    tm.rotation.resetToConstant(D3DXVECTOR3());
    tm.scale.resetToConstant(D3DXVECTOR3(1, 1, 1));
    tm.roll.resetToConstant(0.0f);
    tm.rotationMode = RotationStatic;
}

// A renderable that draws nothing on the device: it logs its name when drawn (with the
// device's depth-write state at that moment), counts its animations, and is seen at a chosen
// depth (or not at all).
class ProbeObject final : public RenderableObject {
public:
    ProbeObject(std::string name, std::vector<std::string>& drawLog)
        : name(std::move(name))
        , log(&drawLog)
    {
    }

    void animate(std::int32_t timeMs, ID3DXMatrixStack* stack) override
    {
        ++animations;
        RenderableObject::animate(timeMs, stack);
    }
    void draw() override
    {
        log->push_back(name);
        if (d3dDevice)
            d3dDevice->GetRenderState(D3DRS_ZWRITEENABLE, &depthWriteAtDraw);
    }
    bool viewDepth(const D3DXMATRIX&, const D3DXMATRIX&, float& depth) override
    {
        depth = seenDepth;
        return visible;
    }

    std::string name;
    float seenDepth = 0.0f;
    bool visible = true;
    int animations = 0;
    DWORD depthWriteAtDraw = 0xFFFFFFFF;

private:
    std::vector<std::string>* log;
};

template <class Object> Object& addRoot(Scene& scene, std::unique_ptr<Object> object)
{
    Object& added = *object;
    scene.roots.push_back(std::move(object));
    return added;
}

inline SceneObject& addNode(Scene& scene, const D3DXVECTOR3& position)
{
    SceneObject& node = addRoot(scene, std::make_unique<SceneObject>());
    holdAt(node.tm, position);
    return node;
}

// A camera at `eye` looking at a node at `at`, listed after the scene's other cameras.
inline CameraObject& addCamera(
    Scene& scene, const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float farPlane = 1000.0f)
{
    SceneObject& target = addNode(scene, at);
    CameraObject& camera = addRoot(scene, std::make_unique<CameraObject>());
    holdAt(camera.tm, eye);
    camera.tm.rotationMode = RotationRoll;
    camera.fovTrack.resetToConstant(0.7853982f);
    camera.farPlane = farPlane;
    camera.setTarget(&target);
    scene.cameras.push_back(&camera);
    return camera;
}

// A directional light at `position` shining towards `at`, with a constant colour.
inline LightObject& addDirectionalLight(
    Scene& scene, const D3DXVECTOR3& position, const D3DXVECTOR3& at, const D3DXVECTOR3& colour)
{
    SceneObject& target = addNode(scene, at);
    auto light = std::make_unique<AimedLightObject>(D3DLIGHT_DIRECTIONAL);
    holdAt(light->tm, position);
    light->color.resetToConstant(colour);
    light->setTarget(&target);
    LightObject& added = addRoot(scene, std::move(light));
    scene.lights.push_back(&added);
    return added;
}

// Materials 0..count-1, each of material_type 0, before any object points at them.
inline void addMaterials(Scene& scene, int count)
{
    for (int i = 0; i < count; ++i)
        scene.materials.emplace_back(i);
}

inline ProbeObject& addProbe(Scene& scene, std::vector<RenderableObject*>& list, std::string name,
    std::vector<std::string>& drawLog, int material, float depth)
{
    ProbeObject& probe = addRoot(scene, std::make_unique<ProbeObject>(std::move(name), drawLog));
    holdAt(probe.tm, D3DXVECTOR3());
    probe.material = &scene.materials[static_cast<std::size_t>(material)];
    probe.seenDepth = depth;
    list.push_back(&probe);
    return probe;
}

} // namespace lftest
