#pragma once
// The rules over a whole scene file that its records alone do not show: the loop length, every
// parent chain ending at a root, the bones, targets and particle-system links pointing at
// objects that can fill those roles, the mapped-light count and a camera to show the scene
// through. The player's loader refuses a file that breaks one before it builds anything, and
// lf-scene refuses to write one, so both refuse exactly the same files.
#include "scene/files/scene_file.h"

#include <optional>
#include <string>

// A broken rule: the loader's reason text and the id it reports (the object's index, the loop
// length, or -1 for the scene as a whole).
struct SceneStructureFault {
    std::string reason;
    int id = -1;
};

// The first broken rule in the order the loader meets them: the loop length, then each
// object's bone count and mapped-light place in file order, the cameras, then each object's
// parent, target, bones and particle-system links in file order. None when the scene builds.
std::optional<SceneStructureFault> findStructureFault(const SceneFile& file);
