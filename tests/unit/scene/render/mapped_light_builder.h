#pragma once
// Mapped lights built in code for the renderer's tests, linked as the loader links them: the
// object and its target node among the roots, listed in the scene's mapped lights with the
// next visibility bit.
#include "scene/model/mapped_light.h"
#include "tests/unit/scene/render/scene_builder.h"

#include <memory>
#include <string>
#include <utility>

namespace lftest {

inline MappedLightObject& addMappedLight(Scene& scene, const D3DXVECTOR3& position, const D3DXVECTOR3& at,
    std::int32_t shadowType, std::string texture, float angle = 1.0471976f)
{
    SceneObject& target = addNode(scene, at);
    MappedLightObject& light = addRoot(scene, std::make_unique<MappedLightObject>());
    holdAt(light.tm, position);
    light.tm.rotationMode = RotationRoll;
    light.params.shadow_type = shadowType;
    light.params.texture = std::move(texture);
    light.params.angle = angle;
    light.setTarget(&target);
    light.visibilityBit = FlagFirstMappedLight << scene.mappedLights.size();
    scene.mappedLights.push_back(&light);
    return light;
}

} // namespace lftest
