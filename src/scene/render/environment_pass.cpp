#include "scene/render/environment_pass.h"

#include "resources/render_target_library.h"
#include "scene/model/camera_object.h"
#include "scene/model/material.h"
#include "scene/model/mesh_object.h"
#include "scene/model/scene.h"
#include "scene/render/render_queue.h"
#include "scene/render/scene_pass_states.h"
#include "services/error_log.h"
#include "services/singletons.h"

namespace {

constexpr float halfTurn = 3.14159265f;
constexpr float quarterTurn = 1.57079633f;

// Yaw and pitch that turn the view's +Z onto each face, in the device's face order
// +X, -X, +Y, -Y, +Z, -Z.
struct FaceTurn {
    float yaw, pitch;
};
constexpr FaceTurn faceTurns[6] = {
    { -quarterTurn, 0.0f }, { quarterTurn, 0.0f }, { 0.0f, quarterTurn },
    { 0.0f, -quarterTurn }, { 0.0f, 0.0f }, { halfTurn, 0.0f },
};

D3DXVECTOR3 centreOf(const std::vector<RenderableObject*>& objects)
{
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (const RenderableObject* object : objects)
        sum += object->worldPosition();
    return sum / static_cast<float>(objects.size());
}

// The view of face f: world points move by -centre and turn with the camera, then onto the
// face.
D3DXMATRIX faceView(const D3DXMATRIX& centred, int face)
{
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, faceTurns[face].yaw, faceTurns[face].pitch, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixMultiply(&view, &centred, &turn);
    return view;
}

// One face: opaque objects nearest first, translucent ones farthest first without depth
// writes, the environment-mapped objects left out.
void drawFace(Scene& scene, const D3DXMATRIX& view, const D3DXMATRIX& projection, const FactorLight& light)
{
    collectVisible(opaqueQueue, scene.opaqueObjects, view, projection, FlagCubeVisible);
    walkCube(opaqueQueue, WalkOrder::FrontToBack, light);
    if (scene.translucentObjects.empty())
        return;
    ScenePassStates::instance().apply(ScenePassStates::DepthWriteOff);
    collectVisible(translucentQueue, scene.translucentObjects, view, projection, FlagCubeVisible);
    walkCube(translucentQueue, WalkOrder::BackToFront, light);
    ScenePassStates::instance().apply(ScenePassStates::DepthWriteOn);
}

} // namespace

void renderEnvironmentMap(
    Scene& scene, const CameraObject& camera, const std::vector<D3DLIGHT8>& shaderLights, const FactorLight& light)
{
    if (scene.environmentObjects.empty())
        return;
    IDirect3DDevice8* device = d3dDevice;
    RenderTargetLibrary& library = *renderTargetLibrary;

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, quarterTurn, 1.0f, 0.5f, camera.farPlane);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    const D3DXVECTOR3 centre = centreOf(scene.environmentObjects);
    const D3DXVECTOR3 toCamera = camera.worldPosition() - centre;
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, toCamera.x, toCamera.y, toCamera.z);
    D3DXMATRIX centred;
    D3DXMatrixMultiply(&centred, &shift, &camera.trio.view);

    FactorLight faceLight = light;
    for (int face = 0; face < 6; ++face) {
        IDirect3DSurface8* surface = library.cubeMap() ? library.cubeFace(face) : nullptr;
        if (!surface)
            continue;
        library.cubeRendered = true;
        if (failedResult(device->SetRenderTarget(surface, library.cubeDepthSurface()), "SetRenderTarget( cube )"))
            continue;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, scene.params.bg_color, 1.0f, 0);
        const D3DXMATRIX view = faceView(centred, face);
        device->SetTransform(D3DTS_VIEW, &view);
        // Our choice: shaders read c28 as the viewer's world position, as in the main pass;
        // the faces are seen from the centre, so the centre is passed (camera minus centre
        // is a direction, which would misplace every highlight and eye vector).
        Material::setLightConstants(view, projection, centre, shaderLights);
        // Sprites and particles face the viewer of the face, not the camera, so none is seen
        // edge-on; light factors follow the face's view.
        computeBillboardBasis(view);
        faceLight.view = view;
        drawFace(scene, view, projection, faceLight);
    }
    // The main pass draws facing the camera again.
    computeBillboardBasis(camera.trio.view);
}
