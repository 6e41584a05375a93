#pragma once
// Scene: one scene file's materials and object forest, the lists the renderer walks, and the
// renderer's own recorded states. The SceneLibrary creates one per scene-list key, loads it
// (scene/files), applies its pack and sorts its render lists; Scene effects draw it with
// render() (scene/render) and drop its device states with releaseStates().
#include "scene/model/material.h"
#include "scene/model/scene_params.h"
#include "services/state_block_cache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SceneObject;
class RenderableObject;
class CameraObject;
class LightObject;
class MappedLightObject;
class ParticleSystemObject;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Reads the scene file named `name` from the data archive; raises a text failure.
    void load();
    // Deletes the objects and materials and empties every list that points at them.
    void clear();
    // Objects whose material blends (translucency_type neither 0 nor 6) move to the
    // translucent list and back; then every recorded state goes.
    void sortRenderLists();

    // One frame into render-target slot targetIndex through camera cameraIndex (camera 0 when
    // out of range) at `time` ms since the effect started.
    void render(std::int32_t targetIndex, std::int32_t cameraIndex, std::int32_t time);
    // Deletes the scene's and its materials' state blocks; they are recorded at the next draw.
    void releaseStates();

    // Filled by load.
    std::vector<CameraObject*> cameras;
    std::vector<LightObject*> lights;
    std::vector<MappedLightObject*> mappedLights;
    std::vector<RenderableObject*> opaqueObjects;
    std::vector<RenderableObject*> translucentObjects;
    std::vector<std::unique_ptr<SceneObject>> roots;
    // Objects point into it: complete before any object is read and never grown afterwards.
    std::vector<Material> materials;
    std::vector<ParticleSystemObject*> particleSystems;
    std::int32_t maxBoneCount = 0;
    std::int32_t lastAnimatedTime = -1;
    std::int32_t loopLength = 0;
    SceneParams params;
    std::string name;

    // The renderer's.
    StateBlockHandle sceneStates;
    StateBlockHandle lightsOffStates;
    bool statesDirty = true;
    std::vector<RenderableObject*> environmentObjects;

private:
    void recordStates();
};
