// Scene::render: one frame of a scene into a render target. Animates the scene when its time
// changed, sets up the chosen camera, records the scene's state blocks when they are dirty,
// lights the scene and draws the main pass: opaque objects nearest first, then translucent
// objects farthest first with depth writes off; the mapped lights draw their shadow targets
// before the main pass and their projected light after it. Objects draw themselves; this unit decides
// which, in which order, with which material and device states. It leaves the device in the
// pass defaults (ScenePassStates) for whatever draws next.
#include "display/display_context.h"
#include "platform/d3dx8/matrix_stack.h"
#include "resources/render_target_library.h"
#include "scene/model/camera_object.h"
#include "scene/model/light_object.h"
#include "scene/model/mesh_object.h"
#include "scene/model/scene.h"
#include "scene/render/environment_pass.h"
#include "scene/render/mapped_light_passes.h"
#include "scene/render/render_queue.h"
#include "scene/render/scene_pass_states.h"
#include "services/error_log.h"
#include "services/singletons.h"

#include <cstddef>
#include <vector>

namespace {

// The shader light list: the first four scene lights as set this frame. Shared by every scene;
// it keeps its storage.
std::vector<D3DLIGHT8> shaderLights;

// One matrix stack serves every animation walk, made on first use and released at exit;
// update() leaves it balanced, and its top is made the identity before each walk.
class AnimationStack {
public:
    AnimationStack() { D3DXCreateMatrixStack(0, &stack); }
    ~AnimationStack()
    {
        if (stack)
            stack->Release();
    }
    AnimationStack(const AnimationStack&) = delete;
    AnimationStack& operator=(const AnimationStack&) = delete;

    static ID3DXMatrixStack* instance()
    {
        static AnimationStack holder;
        return holder.stack;
    }

private:
    ID3DXMatrixStack* stack = nullptr;
};

// Scene time; a scene without a positive loop length (none the loader accepts) does not loop.
std::int32_t sceneTime(std::int32_t time, std::int32_t loopLength)
{
    return loopLength > 0 ? time % loopLength : time;
}

// Materials and the object forest, at most once per distinct scene time.
void animateScene(Scene& scene, std::int32_t t)
{
    if (t == scene.lastAnimatedTime)
        return;
    for (Material& material : scene.materials)
        material.animate(t);
    if (ID3DXMatrixStack* stack = AnimationStack::instance()) {
        stack->LoadIdentity();
        for (const auto& root : scene.roots)
            root->update(t, stack);
    }
    scene.lastAnimatedTime = t;
}

// Camera cameraIndex, or camera 0 when the index names none; view and projection for the
// aspect of the target current when drawing starts.
CameraObject& setUpCamera(Scene& scene, std::int32_t cameraIndex)
{
    const bool named = cameraIndex >= 0 && static_cast<std::size_t>(cameraIndex) < scene.cameras.size();
    CameraObject& camera = *scene.cameras[named ? static_cast<std::size_t>(cameraIndex) : 0];
    const D3DVIEWPORT8& viewport = renderTargetLibrary->entry(renderTargetLibrary->currentTarget()).viewport;
    const float aspect = static_cast<float>(viewport.Width) / static_cast<float>(viewport.Height);
    buildViewProjection(
        camera.trio, camera.worldPosition(), camera.roll, camera.fov, aspect, camera.farPlane);
    computeBillboardBasis(camera.trio.view);
    return camera;
}

// Sets and enables every scene light (light 0 off when there is none) and fills the shader
// light list.
void setUpLights(const Scene& scene)
{
    IDirect3DDevice8* device = d3dDevice;
    if (scene.lights.empty())
        device->LightEnable(0, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    shaderLights.clear();
    for (std::size_t i = 0; i < scene.lights.size(); ++i) {
        LightObject& light = *scene.lights[i];
        light.applyLight(static_cast<std::uint32_t>(i));
        device->LightEnable(static_cast<DWORD>(i), TRUE);
        if (i < 4)
            shaderLights.push_back(light.light);
    }
}

// The first scene light, or without lights a white one at the camera.
FactorLight factorLight(const Scene& scene, const CameraObject& camera)
{
    FactorLight factor;
    if (!scene.lights.empty()) {
        factor.light = scene.lights.front()->light;
    } else {
        factor.light.Diffuse = { 1.0f, 1.0f, 1.0f, 0.0f };
        factor.light.Position = camera.worldPosition();
    }
    factor.ambient = colourValue(scene.params.ambient_color);
    factor.view = camera.trio.view;
    return factor;
}

void applyBlock(const StateBlockHandle& block)
{
    // A block whose recording failed was reported then; the scene draws without it.
    if (block.valid)
        d3dDevice->ApplyStateBlock(block.handle);
}

// Replaces `block` with one recording of the states `setStates` makes.
template <class SetStates> void recordBlock(StateBlockHandle& block, SetStates setStates)
{
    block = StateBlockHandle();
    d3dDevice->BeginStateBlock();
    setStates(d3dDevice);
    DWORD token = StateBlockHandle::none;
    if (failedResult(d3dDevice->EndStateBlock(&token), "EndStateBlock"))
        return;
    block.handle = token;
    block.valid = true;
}

void mainPass(Scene& scene, std::int32_t targetIndex, const CameraObject& camera, const FactorLight& light)
{
    IDirect3DDevice8* device = d3dDevice;
    const D3DXMATRIX& view = camera.trio.view;
    const D3DXMATRIX& projection = camera.trio.projection;
    // A negative index names no slot; the library selects nothing then.
    renderTargetLibrary->selectTarget(
        static_cast<std::size_t>(targetIndex), scene.params.bg_color, true, false);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    Material::setLightConstants(view, projection, camera.worldPosition(), shaderLights);

    collectVisible(opaqueQueue, scene.opaqueObjects, view, projection, FlagCameraVisible);
    walkMain(opaqueQueue, WalkOrder::FrontToBack, light);
    if (!scene.translucentObjects.empty()) {
        ScenePassStates::instance().apply(ScenePassStates::DepthWriteOff);
        collectVisible(translucentQueue, scene.translucentObjects, view, projection, FlagCameraVisible);
        walkMain(translucentQueue, WalkOrder::BackToFront, light);
    }
    applyBlock(scene.lightsOffStates);
    ScenePassStates::instance().apply(ScenePassStates::Defaults);
}

} // namespace

void Scene::render(std::int32_t targetIndex, std::int32_t cameraIndex, std::int32_t time)
{
    // Nothing to look through or draw into (the loader rejects scenes without cameras).
    if (cameras.empty() || !renderTargetLibrary)
        return;
    animateScene(*this, sceneTime(time, loopLength));
    const CameraObject& camera = setUpCamera(*this, cameraIndex);
    if (statesDirty)
        recordStates();
    applyBlock(sceneStates);
    renderMappedLightShadows(*this);
    setUpLights(*this);
    const FactorLight light = factorLight(*this, camera);
    renderEnvironmentMap(*this, camera, shaderLights, light);
    mainPass(*this, targetIndex, camera, light);
    projectMappedLights(*this, camera.trio.view);
    ScenePassStates::instance().apply(ScenePassStates::VertexProcessingReset);
}

void Scene::releaseStates()
{
    sceneStates = StateBlockHandle();
    lightsOffStates = StateBlockHandle();
    for (Material& material : materials)
        material.releaseStateBlock();
    statesDirty = true;
}

void Scene::recordStates()
{
    recordBlock(sceneStates, [this](IDirect3DDevice8* device) {
        if (params.fog_percentage > 99) {
            device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        } else {
            device->SetRenderState(D3DRS_FOGCOLOR, params.fog_color);
            displayContext->setFog(
                D3DFOG_LINEAR, params.fog_percentage, 0.95f * cameras.front()->farPlane, 0.0f);
        }
        device->SetRenderState(D3DRS_AMBIENT, params.ambient_color);
        device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    });
    recordBlock(lightsOffStates, [this](IDirect3DDevice8* device) {
        device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        for (std::size_t i = 0; i < lights.size(); ++i)
            device->LightEnable(static_cast<DWORD>(i), FALSE);
    });
    for (Material& material : materials)
        material.recordStateBlock(params.ambient_color);

    environmentObjects.clear();
    for (const auto* list : { &opaqueObjects, &translucentObjects }) {
        for (RenderableObject* object : *list) {
            if (object->material && object->material->usesEnvironmentMap) {
                object->flags |= FlagEnvironmentMapped;
                environmentObjects.push_back(object);
            } else {
                object->flags &= ~FlagEnvironmentMapped;
            }
        }
    }
    statesDirty = false;
}
