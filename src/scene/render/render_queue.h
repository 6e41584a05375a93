#pragma once
// Draw queues of the scene passes. collectVisible asks every object of a render list whether
// a view sees it, records the answer in the object's flags, and queues the visible ones sorted
// so that objects sharing a texture, and within it a material, sit together, nearest groups
// first; a material is then applied only where it changes along the walk. The two queues and
// the depth accumulators are shared by every pass and every scene and keep their storage, so
// a warm pass allocates nothing.
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/math.h"

#include <cstdint>
#include <vector>

class RenderableObject;

struct RenderEntry {
    RenderableObject* object = nullptr;
    std::int32_t materialIndex = 0;
    std::int32_t textureGroup = 0; // 1 + TextureLibrary index of the material's texture1; 0 none
    float depth = 0.0f; // view depth from the object's viewDepth
    float materialDepth = 0.0f; // average depth of the queued objects of this material
    float textureDepth = 0.0f; // average depth of the queued objects of this texture group
    std::uint32_t sequence = 0; // position in the render list
};
using RenderQueue = std::vector<RenderEntry>;

extern RenderQueue opaqueQueue;
extern RenderQueue translucentQueue;

// Refills the queue with the objects the view sees, sets `bit` in their flags and clears it
// in the others'. Objects without a material are never queued.
void collectVisible(RenderQueue& queue, const std::vector<RenderableObject*>& objects, const D3DXMATRIX& view,
    const D3DXMATRIX& projection, std::uint32_t bit);

// The light that material kinds 4 (dot3 bump towards the light) and 132 (dot3 lit by the
// light's colour) read through the texture factor.
struct FactorLight {
    D3DLIGHT8 light {};
    D3DCOLORVALUE ambient {}; // the scene's ambient colour
    D3DXMATRIX view; // the view being drawn
};

// Kind 4: the view-space direction from the light to the object, x mirrored, in red and green.
D3DCOLOR lightDirectionFactor(const D3DXVECTOR3& objectPosition, const FactorLight& light);
// Kind 132: the light's diffuse colour, with the ambient red as alpha.
D3DCOLOR lightColourFactor(const FactorLight& light);

enum class WalkOrder { FrontToBack, BackToFront };

// The main pass: apply(0) on every material change, the texture factor for kinds 4 and 132,
// then the object's draw.
void walkMain(const RenderQueue& queue, WalkOrder order, const FactorLight& light);

// The depth shadow pass: apply(2) (texture only) on every material change, then the object's
// draw.
void walkDepth(const RenderQueue& queue, WalkOrder order);

// The objects whose flags hold every bit of `mask`, drawn with the device states as they are:
// no material is applied.
void walkMasked(const RenderQueue& queue, WalkOrder order, std::uint32_t mask);

// The environment cube faces: as the main walker, leaving out the objects whose material
// reflects the environment (flag 8), which cannot be drawn into the map they read.
void walkCube(const RenderQueue& queue, WalkOrder order, const FactorLight& light);
