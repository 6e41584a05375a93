// Point, spot and directional lights.
#include "scene/model/light_object.h"

#include "services/singletons.h"

#include <cfloat>
#include <cmath>

LightObject::LightObject(D3DLIGHTTYPE kind)
    : color(D3DXVECTOR3(1.0f, 1.0f, 1.0f))
{
    light.Type = kind;
    light.Diffuse = { 1.0f, 1.0f, 1.0f, 0.0f };
    light.Specular = { 1.0f, 1.0f, 1.0f, 0.0f };
    // Range is the square root of FLT_MAX so that its square still fits in a float. With the other
    // attenuation terms left zero by light{}, Attenuation0 of 1 keeps the intensity constant over
    // distance.
    light.Range = std::sqrt(FLT_MAX);
    light.Attenuation0 = 1.0f;
}

void LightObject::animate(std::int32_t timeMs, ID3DXMatrixStack* stack)
{
    tm.applyEuler(stack, timeMs);
    const D3DXVECTOR3 c = color.evaluate(timeMs);
    // Only the diffuse colour follows the track. Its alpha stays 0 as in the constructor, and
    // specular keeps the white it was given there.
    light.Diffuse = { c.x, c.y, c.z, 0.0f };
}

void PointLightObject::applyLight(std::uint32_t index)
{
    light.Position = worldPosition();
    d3dDevice->SetLight(index, &light);
}

void AimedLightObject::setTarget(SceneObject* aimedAt)
{
    target = aimedAt;
}

void AimedLightObject::applyLight(std::uint32_t index)
{
    light.Position = worldPosition();
    // Left unnormalised; without a target the last direction stays.
    if (target)
        light.Direction = target->worldPosition() - worldPosition();
    d3dDevice->SetLight(index, &light);
}
