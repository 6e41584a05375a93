// The scene graph walk and the two small object kinds: the plain node and the force object.
#include "scene/model/scene_object.h"

#include "platform/d3dx8/matrix_stack.h"

namespace {

D3DXVECTOR3 translationOf(const D3DXMATRIX& m)
{
    return D3DXVECTOR3(m._41, m._42, m._43);
}

} // namespace

SceneObject::~SceneObject()
{
    // Children go before the object's own members.
    children.clear();
}

void SceneObject::animate(std::int32_t timeMs, ID3DXMatrixStack* stack)
{
    tm.applyEuler(stack, timeMs);
}

void SceneObject::setTarget(SceneObject*)
{
}

void SceneObject::update(std::int32_t timeMs, ID3DXMatrixStack* stack)
{
    // The push gives this object a copy of the parent's world to multiply onto; the pop
    // restores the parent's matrix for the next sibling.
    stack->Push();
    animate(timeMs, stack);
    world = *stack->GetTop();
    for (const std::unique_ptr<SceneObject>& child : children)
        child->update(timeMs, stack);
    stack->Pop();
}

void RenderableObject::bindGeometry()
{
}

bool RenderableObject::viewDepth(const D3DXMATRIX& view, const D3DXMATRIX&, float& depth)
{
    depth = world._41 * view._13 + world._42 * view._23 + world._43 * view._33 + world._44 * view._43;
    return true;
}

void ForceObject::animate(std::int32_t timeMs, ID3DXMatrixStack* stack)
{
    origin = translationOf(*stack->GetTop());
    tm.applyEuler(stack, timeMs);
    offset = translationOf(*stack->GetTop()) - origin;
}
