#pragma once
// The scene graph: every object of a scene file is a SceneObject with a transform track, a
// world matrix recomputed every frame and the children it owns. Objects that draw derive from
// RenderableObject and carry a material of their scene and a flags word that the loader and
// the renderer share. The loader creates and links objects; the renderer walks the roots with
// update() every frame and then culls and draws renderables through their virtual operations.
#include "anim/tm_controller.h"
#include "common/identity_matrix.h"
#include "platform/d3dx8/math.h"

#include <cstdint>
#include <memory>
#include <vector>

class ID3DXMatrixStack;
struct Material;

// Bits of RenderableObject::flags.
enum RenderableFlags : std::uint32_t {
    FlagCubeVisible = 0x1,         // seen by the latest cube-map face (renderer)
    FlagShadowCaster = 0x2,        // from the scene file
    FlagShadowReceiver = 0x4,      // from the scene file
    FlagEnvironmentMapped = 0x8,   // material uses the environment map (renderer)
    FlagCameraVisible = 0x10,      // seen by the latest main pass (renderer)
    FlagFirstMappedLight = 0x20,   // mapped light i owns 0x20 << i
    FlagConstructed = 0x80000000,
};

class SceneObject {
public:
    SceneObject() = default;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Virtual operations in slot order: destroy (children first), animate, setTarget.
    virtual ~SceneObject();
    // Multiplies the local transform onto the stack's top (local multiplication).
    virtual void animate(std::int32_t timeMs, ID3DXMatrixStack* stack);
    // Cameras, spot and directional lights and mapped lights keep the target; others ignore it.
    virtual void setTarget(SceneObject* target);

    // Push, animate, world = top, children in order, pop: world = local x parent world.
    void update(std::int32_t timeMs, ID3DXMatrixStack* stack);

    // Row 4 of the world matrix.
    D3DXVECTOR3 worldPosition() const { return D3DXVECTOR3(world._41, world._42, world._43); }

    std::vector<std::unique_ptr<SceneObject>> children;
    D3DXMATRIX world = identityMatrix;
    TmController tm;
};

class RenderableObject : public SceneObject {
public:
    // Slots after the three of SceneObject: draw, bindGeometry, viewDepth.
    virtual void draw() = 0;
    // Resolves named geometry once all geometry is loaded; nothing by default.
    virtual void bindGeometry();
    // The view-space z of the object's origin; always visible by default.
    virtual bool viewDepth(const D3DXMATRIX& view, const D3DXMATRIX& projection, float& depth);

    Material* material = nullptr;  // a material of the owning scene; none until linked
    std::uint32_t flags = FlagConstructed;
};

// A force acting on particle systems; the first force a system lists is its emitter.
class ForceObject final : public SceneObject {
public:
    void animate(std::int32_t timeMs, ID3DXMatrixStack* stack) override;

    bool isPointForce = false;
    D3DXVECTOR3 origin;  // the parent's world position
    D3DXVECTOR3 offset;  // own world position minus origin
};
