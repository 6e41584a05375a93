// Cameras and the view-and-projection builder they share with mapped lights.
#include "scene/model/camera_object.h"

#include <cmath>

void buildViewProjection(
    ViewTrio& trio, const D3DXVECTOR3& eye, float roll, float fovy, float aspect, float farPlane)
{
    if (!trio.target)
        return;
    const D3DXVECTOR3 at = trio.target->worldPosition();
    const D3DXVECTOR3 d = at - eye;
    // Looking straight up or down, +Y cannot be the up direction.
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    if (std::fabs(d.x) < 0.002f && std::fabs(d.z) < 0.002f)
        up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    if (roll != 0.0f) {
        D3DXMATRIX turn;
        D3DXMatrixRotationAxis(&turn, &d, roll);
        D3DXVec3TransformNormal(&up, &up, &turn);
    }
    D3DXMatrixLookAtLH(&trio.view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&trio.projection, fovy, aspect, 1.0f, farPlane);
}

CameraObject::CameraObject(float defaultFov)
    : fov(defaultFov)
    , fovTrack(defaultFov)
{
}

void CameraObject::animate(std::int32_t timeMs, ID3DXMatrixStack* stack)
{
    // Only the translation goes onto the stack: the target gives the orientation.
    roll = tm.applyRoll(stack, timeMs);
    fov = fovTrack.evaluate(timeMs);
}

void CameraObject::setTarget(SceneObject* target)
{
    trio.target = target;
}
