// The scene graph walk and the two small object kinds: the plain node and the force object.
#include "scene/model/scene_object.h"

#include "platform/d3dx8/matrix_stack.h"

#include <algorithm>
#include <iterator>

namespace {

D3DXVECTOR3 translationOf(const D3DXMATRIX& m)
{
    return D3DXVECTOR3(m._41, m._42, m._43);
}

} // namespace

SceneObject::~SceneObject()
{
    // Children go before the object's own members. A parent chain may be tens of thousands of
    // objects deep, so the subtree is taken apart into one list instead of destroyed by
    // recursion: each object is appended after its parent with its children moved out, and the
    // list is destroyed from the back, every object after all of its descendants.
    std::vector<std::unique_ptr<SceneObject>> subtree = std::move(children);
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        std::vector<std::unique_ptr<SceneObject>>& grandchildren = subtree[i]->children;
        std::move(grandchildren.begin(), grandchildren.end(), std::back_inserter(subtree));
        grandchildren.clear();
    }
    while (!subtree.empty())
        subtree.pop_back();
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
    // Depth first as a recursion would go, with the open objects in a list of our own instead
    // of on the call stack, which a chain of tens of thousands of parents would overflow. Each
    // push gives an object a copy of its parent's world to multiply onto; its pop restores the
    // parent's matrix for the next sibling. The list is kept from frame to frame.
    struct Open {
        SceneObject* object;
        std::size_t nextChild;
    };
    static thread_local std::vector<Open> walk;
    const std::size_t base = walk.size();
    const auto enter = [&](SceneObject* object) {
        stack->Push();
        object->animate(timeMs, stack);
        object->world = *stack->GetTop();
        walk.push_back({ object, 0 });
    };
    enter(this);
    while (walk.size() > base) {
        Open& top = walk.back();
        if (top.nextChild < top.object->children.size()) {
            enter(top.object->children[top.nextChild++].get());
        } else {
            stack->Pop();
            walk.pop_back();
        }
    }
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
