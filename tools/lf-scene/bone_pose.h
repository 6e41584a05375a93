#pragma once
// The rest pose of a skinned mesh's bones: where the transform defaults of the bone objects
// and their parents place them, before any track moves them. A skinned mesh's vertices are
// given in that posed space, so a bone's reference transform (its offset matrix S x R x T) is
// the inverse of the bone's rest world matrix; and vertices can be weighted by where they lie
// between the bones' rest positions along one axis.
#include "scene/files/geometry_file.h"
#include "scene/files/scene_file.h"

#include <optional>
#include <vector>

// S x R x T of a transform default block, as the loader builds a bone's offset matrix.
D3DXMATRIX restMatrix(const TransformDefaults& transform);
// The object's rest matrix times its parents' up to a root; the chain must end at a root.
D3DXMATRIX restWorld(const std::vector<SceneFileObject>& objects, std::size_t index);
// The transform defaults whose S x R x T is the inverse of `world`, or none when `world` has
// no inverse of that form (a scale that differs between axes or mirrors).
std::optional<TransformDefaults> inverseAsDefaults(const D3DXMATRIX& world);

// Three weights per vertex for n bones (1..4) whose rest coordinates along `axis` (0 x, 1 y,
// 2 z) strictly increase: a vertex between two neighbouring bones is shared between them in
// proportion to where it lies; before the first or past the last it follows that bone alone.
// Bone k's weight is stored in slot k for k < n - 1; the last bone takes what the stored
// weights leave, and slots from n - 1 on hold 0.
void weightAlongAxis(GeometryFile& mesh, int axis, const std::vector<float>& boneCoordinates);
