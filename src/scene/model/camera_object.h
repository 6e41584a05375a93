#pragma once
// Cameras give the renderer its view and projection; they aim at a target object and roll
// about the viewing direction. The view-and-projection builder is shared with mapped lights.
#include "anim/controller_1d.h"
#include "scene/model/scene_object.h"

// What buildViewProjection fills: the aimed-at object and the two matrices.
struct ViewTrio {
    SceneObject* target = nullptr;
    D3DXMATRIX view;
    D3DXMATRIX projection;
};

// Looks from eye at the target's world position (up +Y, or +Z when looking straight up or
// down, turned by roll about the viewing direction); perspective with near plane 1.0.
// Without a target the trio is left as it is.
void buildViewProjection(ViewTrio& trio, const D3DXVECTOR3& eye, float roll, float fovy, float aspect,
                         float farPlane);

class CameraObject final : public SceneObject {
public:
    explicit CameraObject(float defaultFov = 0.7853982f);

    void animate(std::int32_t timeMs, ID3DXMatrixStack* stack) override;
    void setTarget(SceneObject* target) override;

    ViewTrio trio;
    float fov = 0.7853982f;
    float roll = 0.0f;
    Controller1D fovTrack;
    float farPlane = 1000.0f;
};
