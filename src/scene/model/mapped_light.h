#pragma once
// Mapped lights: spot-like lights that project a texture into the scene (optionally with
// colour or depth shadows), or, with shadow_type 3, draw themselves as a camera-facing
// volumetric beam. The "MappedLight" record holds the parameters scene packs may override.
// The projection and shadow passes that use them belong to the renderer.
#include "anim/controller_3d.h"
#include "data/property_record.h"
#include "scene/model/camera_object.h"
#include "scene/model/scene_object.h"

#include <cstdint>
#include <string>
#include <string_view>

struct MappedLight : public PropertyRecord {
    std::string writeProps() const override;
    void readProps(std::string_view text) override;

    std::string texture = "spot.dds";
    float angle = 0.7853982f;         // full cone angle, radians
    std::int32_t shadow_type = 0;     // 0 plain, 1 colour shadow, 2 depth shadow, 3 beam
    std::int32_t blending_type = 0;   // 0 add, 1 max, 2 reverse subtract, 3 multiply
};

class MappedLightObject final : public RenderableObject {
public:
    void animate(std::int32_t timeMs, ID3DXMatrixStack* stack) override;
    void setTarget(SceneObject* target) override;
    // The volumetric beam (shadow_type 3 only).
    void draw() override;

    ViewTrio trio;
    MappedLight params;
    Controller3D colorTrack;
    std::uint32_t color = 0x00FFFFFF;  // 0x00RRGGBB
    float roll = 0.0f;
    std::uint32_t visibilityBit = FlagConstructed;
    std::int32_t poolSlot = -1;
    double tanHalfAngle = 0.0;  // from the scene file's cone angle
};
