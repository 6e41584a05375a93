#include "scene/render/mapped_light_passes.h"

#include "display/display_context.h"
#include "platform/d3dx8/texture.h"
#include "resources/shadow_target_pool.h"
#include "resources/texture_library.h"
#include "scene/model/mapped_light.h"
#include "scene/model/material.h"
#include "scene/model/scene.h"
#include "scene/render/mapped_light_states.h"
#include "scene/render/render_queue.h"
#include "services/singletons.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t colourShadow = 1;
constexpr std::int32_t depthShadow = 2;
constexpr std::int32_t lightOff = 3;
constexpr float lightFarPlane = 1000000.0f;

// Shadow targets are drawn with vertex-shader constants of no scene light.
const std::vector<D3DLIGHT8> noLights;

// The light's projected texture; none when the library lacks it or it did not load.
const TextureEntry* projectedTexture(const MappedLightObject& light)
{
    const TextureEntry* entry = textureLibrary ? textureLibrary->find(light.params.texture) : nullptr;
    return entry && entry->texture ? entry : nullptr;
}

void setLightTemplate(const MappedLightObject& light)
{
    const D3DLIGHT8 record = mappedLightTemplate(light.worldPosition());
    d3dDevice->SetLight(0, &record);
    d3dDevice->LightEnable(0, TRUE);
}

// The light's view from its position towards its target, and its cone as a square frustum.
void aim(MappedLightObject& light)
{
    buildViewProjection(light.trio, light.worldPosition(), light.roll, light.params.angle, 1.0f, lightFarPlane);
}

// Draws into the light's selected target what the light sees, and marks what it sees.
void drawShadowTarget(Scene& scene, MappedLightObject& light)
{
    IDirect3DDevice8* device = d3dDevice;
    const bool colourTarget = shadowTargetPool->depthBits(light.poolSlot) == 0;
    if (colourTarget) {
        if (const TextureEntry* texture = projectedTexture(light))
            shadowTargetPool->copyTexture(texture->texture);
        setLightTemplate(light);
    }
    MappedLightStates& states = MappedLightStates::instance();
    states.apply(colourTarget ? MappedLightStates::Caster : MappedLightStates::Depth);

    const D3DXMATRIX& view = light.trio.view;
    const D3DXMATRIX& projection = light.trio.projection;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    Material::setLightConstants(view, projection, light.worldPosition(), noLights);
    collectVisible(opaqueQueue, scene.opaqueObjects, view, projection, light.visibilityBit);
    collectVisible(translucentQueue, scene.translucentObjects, view, projection, light.visibilityBit);
    if (colourTarget) {
        // The casters, black over the projected texture.
        walkMasked(opaqueQueue, WalkOrder::FrontToBack, FlagShadowCaster);
        if (!scene.translucentObjects.empty())
            walkMasked(translucentQueue, WalkOrder::FrontToBack, FlagShadowCaster);
    } else {
        walkDepth(opaqueQueue, WalkOrder::FrontToBack);
        walkDepth(translucentQueue, WalkOrder::FrontToBack);
    }
    states.apply(MappedLightStates::AfterShadow);
}

// The blend block of a blending_type. Max and reverse subtract need blend operations;
// without them, and for types outside the four, the light adds.
std::size_t blendBlock(std::int32_t blendingType)
{
    const bool blendOps = (displayContext->caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0;
    if (blendingType < 0 || blendingType > 3 || (!blendOps && (blendingType == 1 || blendingType == 2)))
        blendingType = 0;
    return MappedLightStates::BlendAdd + static_cast<std::size_t>(blendingType);
}

// What the projected-light stage draws one light with.
struct Projection {
    const TextureEntry* texture = nullptr; // T
    IDirect3DTexture8* shadow = nullptr; // S
    int depthBits = -1; // -1: no shadow target
    D3DXMATRIX textureMatrix; // Tp
    D3DXMATRIX shadowMatrix; // Ts
};

// The light's shadow target as this frame's shadow stage left it.
void takeShadowTarget(const MappedLightObject& light, Projection& projection)
{
    if (light.poolSlot == -1)
        return;
    const PoolEntry& slot = shadowTargetPool->entry(light.poolSlot);
    projection.depthBits = shadowTargetPool->depthBits(light.poolSlot);
    projection.shadow = slot.texture;
    // Every slot still held was drawn this frame: a colour target's mip chain follows level 0.
    if (projection.depthBits == 0 && slot.texture->GetLevelCount() > 1)
        D3DXFilterTexture(slot.texture, nullptr, D3DX_DEFAULT, D3DX_DEFAULT);
}

void textureMatrices(const MappedLightObject& light, const D3DXMATRIX& invView, Projection& projection)
{
    D3DXMATRIX toLightView;
    D3DXMATRIX toLightClip;
    D3DXMatrixMultiply(&toLightView, &invView, &light.trio.view);
    D3DXMatrixMultiply(&toLightClip, &toLightView, &light.trio.projection);
    const D3DXMATRIX textureBias = projectionBias(projection.texture ? projection.texture->width : 0, 0);
    D3DXMatrixMultiply(&projection.textureMatrix, &toLightClip, &textureBias);
    if (light.poolSlot == -1)
        return;
    const D3DXMATRIX shadowBias = projectionBias(shadowTargetPool->entry(light.poolSlot).size, projection.depthBits);
    D3DXMatrixMultiply(&projection.shadowMatrix, &toLightClip, &shadowBias);
}

// Colour target: the casters take the plain projected texture (they are black in their own
// target), the receivers the target with the casters' shadows in it.
void drawWithColourTarget(const Scene& scene, const Projection& projection, std::uint32_t mask)
{
    IDirect3DDevice8* device = d3dDevice;
    const auto castersThenReceivers = [&](const RenderQueue& queue, WalkOrder order) {
        if (projection.texture)
            walkMasked(queue, order, mask | FlagShadowCaster);
        device->SetTexture(0, projection.shadow);
        device->SetTransform(D3DTS_TEXTURE0, &projection.shadowMatrix);
        walkMasked(queue, order, mask | FlagShadowReceiver);
    };
    castersThenReceivers(opaqueQueue, WalkOrder::FrontToBack);
    if (scene.translucentObjects.empty())
        return;
    if (projection.texture) {
        device->SetTexture(0, projection.texture->texture);
        device->SetTransform(D3DTS_TEXTURE0, &projection.textureMatrix);
    }
    castersThenReceivers(translucentQueue, WalkOrder::BackToFront);
}

void projectLight(const Scene& scene, const MappedLightObject& light, const D3DXMATRIX& invView)
{
    IDirect3DDevice8* device = d3dDevice;
    Projection projection;
    projection.texture = projectedTexture(light);
    takeShadowTarget(light, projection);
    // Only a colour target carries a picture of its own.
    if (projection.depthBits != 0 && !projection.texture)
        return;
    setLightTemplate(light);
    textureMatrices(light, invView, projection);

    MappedLightStates& states = MappedLightStates::instance();
    states.apply(blendBlock(light.params.blending_type));
    states.apply(projection.depthBits > 0 ? MappedLightStates::ProjectionShadow : MappedLightStates::Projection);
    device->SetTexture(0, projection.texture ? projection.texture->texture : nullptr);
    device->SetTransform(D3DTS_TEXTURE0, &projection.textureMatrix);
    if (projection.depthBits > 0) {
        device->SetTransform(D3DTS_TEXTURE1, &projection.shadowMatrix);
        device->SetTexture(1, projection.shadow);
    } else {
        device->SetTexture(1, nullptr);
    }

    const std::uint32_t mask = light.poolSlot == -1 ? FlagCameraVisible : FlagCameraVisible | light.visibilityBit;
    if (projection.depthBits == 0) {
        drawWithColourTarget(scene, projection, mask);
        return;
    }
    walkMasked(opaqueQueue, WalkOrder::FrontToBack, mask);
    if (!scene.translucentObjects.empty())
        walkMasked(translucentQueue, WalkOrder::BackToFront, mask);
}

} // namespace

D3DLIGHT8 mappedLightTemplate(const D3DXVECTOR3& position)
{
    D3DLIGHT8 light {};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = { 1.0f, 1.0f, 1.0f, 0.0f };
    light.Position = position;
    light.Range = std::sqrt(FLT_MAX);
    light.Attenuation0 = 1.0f;
    return light;
}

D3DXMATRIX projectionBias(UINT texels, int depthBits)
{
    // Without a size the lookup is only centred.
    const float offset = 0.5f + (texels > 0 ? 0.5f / static_cast<float>(texels) : 0.0f);
    D3DXMATRIX bias(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, offset, offset, 0, 1);
    if (depthBits > 0) {
        const auto range = static_cast<float>((std::uint64_t { 1 } << depthBits) - 1);
        bias._33 = range;
        bias._43 = range * -0.001f;
    } else {
        // A count-3 projected lookup divides by its third coordinate: that must be the clip w
        // (the light's view depth), not the clip depth, which lies a near plane short of it
        // and would shift and scale the picture (and its shadows) with distance.
        bias._33 = 0.0f;
        bias._43 = 1.0f;
    }
    return bias;
}

void renderMappedLightShadows(Scene& scene)
{
    if (scene.mappedLights.empty())
        return;
    ShadowTargetPool* pool = shadowTargetPool;
    if (pool) {
        pool->colourCursor = 0;
        pool->depthCursor = 0;
    }
    for (MappedLightObject* light : scene.mappedLights) {
        light->poolSlot = -1;
        if (light->params.shadow_type == lightOff)
            continue;
        aim(*light);
        const std::int32_t shadowType = light->params.shadow_type;
        if (pool && (shadowType == colourShadow || shadowType == depthShadow))
            light->poolSlot = pool->acquire(shadowType == depthShadow);
    }
    for (MappedLightObject* light : scene.mappedLights) {
        if (light->poolSlot == -1)
            continue;
        // A target that cannot be drawn into this frame holds no shadows of it: the light then
        // projects without shadows, as without a target.
        if (!pool->select(light->poolSlot)) {
            light->poolSlot = -1;
            continue;
        }
        drawShadowTarget(scene, *light);
    }
}

void projectMappedLights(Scene& scene, const D3DXMATRIX& cameraView)
{
    if (scene.mappedLights.empty())
        return;
    D3DXMATRIX invView;
    D3DXMatrixInverse(&invView, nullptr, &cameraView);
    bool projected = false;
    for (const MappedLightObject* light : scene.mappedLights) {
        if (light->params.shadow_type == lightOff)
            continue;
        projected = true;
        projectLight(scene, *light, invView);
    }
    if (projected)
        MappedLightStates::instance().apply(MappedLightStates::AfterProjection);
}
