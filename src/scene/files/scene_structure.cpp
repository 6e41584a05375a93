#include "scene/files/scene_structure.h"

#include "scene/files/object_types.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Our choices: a vertex blends at most four matrices, so more bones cannot be drawn; mapped
// light n owns the flag bit 0x20 << n, and past 0x40000000 the bits would collide with
// FlagConstructed and then leave the word.
constexpr std::size_t maxSkinBones = 4;
constexpr std::size_t maxMappedLights = 26;

// Our choice: an object whose parent chain never reaches a root (an object its own parent, or a
// cycle) is refused like a parent index out of range, since such objects would own each
// other. An ancestor whose own parent index is out of range ends the walk: it fails on its own
// turn. Walked without recursion, each object settled once, so the whole check is linear.
class ParentChains {
public:
    explicit ParentChains(const std::vector<SceneFileObject>& objects)
        : objects(objects), state(objects.size(), Unknown)
    {
    }

    bool reachesRoot(std::size_t i)
    {
        walk.clear();
        for (std::size_t at = i; at < objects.size() && state[at] != ReachesRoot; at = objects[at].parentIndex) {
            if (state[at] == OnWalk)
                return false;
            state[at] = OnWalk;
            walk.push_back(at);
        }
        for (const std::size_t w : walk)
            state[w] = ReachesRoot;
        return true;
    }

private:
    enum State : std::uint8_t { Unknown, OnWalk, ReachesRoot };

    const std::vector<SceneFileObject>& objects;
    std::vector<State> state;
    std::vector<std::size_t> walk;
};

std::optional<SceneStructureFault> linkFault(const SceneFile& file, std::size_t i, ParentChains& chains)
{
    const SceneFileObject& object = file.objects[i];
    const std::size_t count = file.objects.size();
    const int id = static_cast<int>(i);
    const bool parentInRange = object.parentIndex == noObjectIndex || object.parentIndex < count;
    if (!parentInRange || !chains.reachesRoot(i))
        return SceneStructureFault{"Object has an incorrect parent index", id};
    if (hasTarget(object.type)) {
        // Our choice: an aimed object without a target has no orientation.
        if (object.targetIndex == noObjectIndex)
            return SceneStructureFault{"Object has no target", id};
        if (object.targetIndex >= count)
            return SceneStructureFault{"Object has an incorrect target index", id};
    }
    if (object.type == ObjectSkinnedMesh) {
        // Our choice: the format does not bound bone indices; one past the objects is an error.
        for (const SceneFileBone& bone : object.bones)
            if (bone.objectIndex >= count)
                return SceneStructureFault{"Object has an incorrect bone index", id};
    }
    if (object.type == ObjectParticleSystem) {
        // Our choice: only force objects can emit or push; anything else would be misread.
        for (const std::uint16_t index : object.objectIndices)
            if (index >= count || file.objects[index].type != ObjectForce)
                return SceneStructureFault{"Object has an incorrect particle system index", id};
    }
    return std::nullopt;
}

}  // namespace

std::optional<SceneStructureFault> findStructureFault(const SceneFile& file)
{
    // Our choice: the renderer takes scene time modulo the loop length, which must be positive.
    if (file.loopLength <= 0)
        return SceneStructureFault{"Incorrect loop length", file.loopLength};
    std::size_t mappedLights = 0;
    for (std::size_t i = 0; i < file.objects.size(); ++i) {
        const SceneFileObject& object = file.objects[i];
        if (object.type == ObjectSkinnedMesh && object.bones.size() > maxSkinBones)
            return SceneStructureFault{"Object has too many bones", static_cast<int>(i)};
        if (object.type == ObjectMappedLight && ++mappedLights > maxMappedLights)
            return SceneStructureFault{"The scene has too many mapped lights", static_cast<int>(i)};
    }
    const bool hasCamera = std::any_of(file.objects.begin(), file.objects.end(),
                                       [](const SceneFileObject& object) { return object.type == ObjectCamera; });
    if (!hasCamera)
        return SceneStructureFault{"The scene has no cameras", -1};
    ParentChains chains(file.objects);
    for (std::size_t i = 0; i < file.objects.size(); ++i)
        if (auto fault = linkFault(file, i, chains))
            return fault;
    return std::nullopt;
}
