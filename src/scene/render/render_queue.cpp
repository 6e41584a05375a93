#include "scene/render/render_queue.h"

#include "resources/texture_library.h"
#include "scene/model/material.h"
#include "scene/model/scene_object.h"
#include "services/singletons.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

RenderQueue opaqueQueue;
RenderQueue translucentQueue;

namespace {

// (sum, count) per index, grown to the largest index a pass meets and kept from pass to pass.
class DepthAverages {
public:
    void reset()
    {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0u);
    }

    void add(std::size_t index, float depth)
    {
        if (index >= sums.size()) {
            sums.resize(index + 1, 0.0);
            counts.resize(index + 1, 0u);
        }
        sums[index] += depth;
        ++counts[index];
    }

    // An index nothing was added to averages 0.
    float average(std::size_t index) const
    {
        return counts[index] == 0 ? 0.0f : static_cast<float>(sums[index] / counts[index]);
    }

private:
    // Summed in double: finite float depths can never overflow it.
    std::vector<double> sums;
    std::vector<std::uint32_t> counts;
};

DepthAverages materialDepths;
DepthAverages textureDepths;

// A broken transform's NaN or infinite depth is kept finite and far, so sums stay finite and
// the sort keeps a strict order.
float orderableDepth(float depth)
{
    if (std::isnan(depth))
        return FLT_MAX;
    return std::clamp(depth, -FLT_MAX, FLT_MAX);
}

std::size_t slotOf(std::int32_t index)
{
    return static_cast<std::size_t>(std::max(index, 0));
}

// Texture groups nearest first; within a group, materials nearest first; within a material,
// objects nearest first. Groups or materials at the same average depth keep their numbers'
// order and objects at the same depth their list order, so the order is strict and total.
bool drawsBefore(const RenderEntry& a, const RenderEntry& b)
{
    if (a.textureGroup != b.textureGroup) {
        if (a.textureDepth != b.textureDepth)
            return a.textureDepth < b.textureDepth;
        return a.textureGroup < b.textureGroup;
    }
    if (a.materialIndex != b.materialIndex) {
        if (a.materialDepth != b.materialDepth)
            return a.materialDepth < b.materialDepth;
        return a.materialIndex < b.materialIndex;
    }
    if (a.depth != b.depth)
        return a.depth < b.depth;
    return a.sequence < b.sequence;
}

void drawEntry(const RenderEntry& entry, Material*& current, const FactorLight& light)
{
    RenderableObject& object = *entry.object;
    if (object.material != current) {
        current = object.material;
        current->apply(0);
    }
    if (current->material_type == 4)
        d3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, lightDirectionFactor(object.worldPosition(), light));
    else if (current->material_type == 132)
        d3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, lightColourFactor(light));
    object.draw();
}

} // namespace

void collectVisible(RenderQueue& queue, const std::vector<RenderableObject*>& objects, const D3DXMATRIX& view,
    const D3DXMATRIX& projection, std::uint32_t bit)
{
    queue.clear();
    materialDepths.reset();
    textureDepths.reset();
    std::uint32_t sequence = 0;
    for (RenderableObject* object : objects) {
        float depth = 0.0f;
        if (!object->material || !object->viewDepth(view, projection, depth)) {
            object->flags &= ~bit;
            continue;
        }
        object->flags |= bit;
        RenderEntry entry;
        entry.object = object;
        entry.materialIndex = object->material->index;
        const TextureEntry* texture = object->material->texture1Entry;
        entry.textureGroup = texture ? texture->index + 1 : 0;
        entry.depth = orderableDepth(depth);
        entry.sequence = sequence++;
        materialDepths.add(slotOf(entry.materialIndex), entry.depth);
        textureDepths.add(slotOf(entry.textureGroup), entry.depth);
        queue.push_back(entry);
    }
    for (RenderEntry& entry : queue) {
        entry.materialDepth = materialDepths.average(slotOf(entry.materialIndex));
        entry.textureDepth = textureDepths.average(slotOf(entry.textureGroup));
    }
    std::sort(queue.begin(), queue.end(), drawsBefore);
}

D3DCOLOR lightDirectionFactor(const D3DXVECTOR3& objectPosition, const FactorLight& light)
{
    const D3DXVECTOR3 direction = objectPosition - D3DXVECTOR3(light.light.Position);
    // A direction: the view's rotation turns it, its translation must not move it.
    D3DXVECTOR3 inView;
    D3DXVec3TransformNormal(&inView, &direction, &light.view);
    const D3DXVECTOR3 flat(-inView.x, inView.y, 0.0f);
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &flat);
    return (colourByte(unit.x) << 16) | (colourByte(unit.y) << 8) | colourByte(unit.z);
}

D3DCOLOR lightColourFactor(const FactorLight& light)
{
    const D3DCOLORVALUE& diffuse = light.light.Diffuse;
    return (colourByte(light.ambient.r) << 24) | (colourByte(diffuse.r) << 16) | (colourByte(diffuse.g) << 8)
        | colourByte(diffuse.b);
}

void walkMain(const RenderQueue& queue, WalkOrder order, const FactorLight& light)
{
    Material* current = nullptr;
    if (order == WalkOrder::FrontToBack) {
        for (const RenderEntry& entry : queue)
            drawEntry(entry, current, light);
    } else {
        for (auto entry = queue.rbegin(); entry != queue.rend(); ++entry)
            drawEntry(*entry, current, light);
    }
}

namespace {

// Calls visit(entry) for every entry in the walk's order.
template <class Visit> void walk(const RenderQueue& queue, WalkOrder order, Visit visit)
{
    if (order == WalkOrder::FrontToBack) {
        for (const RenderEntry& entry : queue)
            visit(entry);
    } else {
        for (auto entry = queue.rbegin(); entry != queue.rend(); ++entry)
            visit(*entry);
    }
}

} // namespace

void walkDepth(const RenderQueue& queue, WalkOrder order)
{
    Material* current = nullptr;
    walk(queue, order, [&current](const RenderEntry& entry) {
        RenderableObject& object = *entry.object;
        if (object.material != current) {
            current = object.material;
            current->apply(2);
        }
        object.draw();
    });
}

void walkMasked(const RenderQueue& queue, WalkOrder order, std::uint32_t mask)
{
    walk(queue, order, [mask](const RenderEntry& entry) {
        if ((entry.object->flags & mask) == mask)
            entry.object->draw();
    });
}

void walkCube(const RenderQueue& queue, WalkOrder order, const FactorLight& light)
{
    Material* current = nullptr;
    walk(queue, order, [&](const RenderEntry& entry) {
        if (!(entry.object->flags & FlagEnvironmentMapped))
            drawEntry(entry, current, light);
    });
}
