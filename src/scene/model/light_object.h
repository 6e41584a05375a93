#pragma once
// Fixed-function lights of a scene: point, spot and directional. Their positions follow the
// scene graph, spot and directional lights aim at a target, and their diffuse colour follows
// a colour track. The renderer chooses the indices and enables them.
#include "anim/controller_3d.h"
#include "platform/d3d8/d3d8.h"
#include "scene/model/scene_object.h"

class LightObject : public SceneObject {
public:
    // Type set from kind; Diffuse and Specular (1, 1, 1, 0), Range the largest, Attenuation0 1.
    explicit LightObject(D3DLIGHTTYPE kind);

    void animate(std::int32_t timeMs, ID3DXMatrixStack* stack) override;
    // Slot 4: position (and direction towards the target) into the light, then SetLight.
    virtual void applyLight(std::uint32_t index) = 0;

    D3DLIGHT8 light{};
    Controller3D color;
};

class PointLightObject final : public LightObject {
public:
    PointLightObject() : LightObject(D3DLIGHT_POINT) {}
    void applyLight(std::uint32_t index) override;
};

// Spot (kind D3DLIGHT_SPOT) and directional lights: Direction = target - position, not
// normalised.
class AimedLightObject final : public LightObject {
public:
    explicit AimedLightObject(D3DLIGHTTYPE kind) : LightObject(kind) {}
    void setTarget(SceneObject* target) override;
    void applyLight(std::uint32_t index) override;

    SceneObject* target = nullptr;
};
