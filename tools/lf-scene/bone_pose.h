#pragma once
// The rest pose of a skinned mesh and its bones: where the transform defaults of the objects
// and their parents place them, before any track moves them. The player draws a skinned
// vertex v at v x offset x (bone's world), so a bone whose offset matrix (its reference
// transform, S x R x T) is mesh rest x inverse(bone rest) draws the mesh's own vertices where
// the mesh's transform defaults put them while the bones rest, and carries them along when
// the bones move. Vertices can be weighted by where they lie between the bones' rest positions
// along one axis of the mesh.
#include "scene/files/geometry_file.h"
#include "scene/files/scene_file.h"

#include <optional>
#include <vector>

// The unit quaternion q whose D3DXMatrixRotationQuaternion is the rotation r, with w >= 0.
D3DXQUATERNION quaternionOf(const D3DXMATRIX& r);
// The object's rest matrix (TransformDefaults::matrix) times its parents' up to a root; the chain must end at a root.
D3DXMATRIX restWorld(const std::vector<SceneFileObject>& objects, std::size_t index);
// The reference transform of a bone for a mesh: the transform defaults whose S x R x T is
// meshRest x inverse(boneRest), or none when that has no such form (a scale that differs
// between axes, or mirrors).
std::optional<TransformDefaults> boneReference(const D3DXMATRIX& meshRest, const D3DXMATRIX& boneRest);
// Where the bone rests in the mesh's own space: the translation of boneRest x inverse(meshRest).
D3DXVECTOR3 restPositionIn(const D3DXMATRIX& meshRest, const D3DXMATRIX& boneRest);

// Three weights per vertex for n bones (1..4) whose rest coordinates along `axis` (0 x, 1 y,
// 2 z) strictly increase: a vertex between two neighbouring bones is shared between them in
// proportion to where it lies; before the first or past the last it follows that bone alone.
// Bone k's weight is stored in slot k for k < n - 1; the last bone takes what the stored
// weights leave, and slots from n - 1 on hold 0.
void weightAlongAxis(GeometryFile& mesh, int axis, const std::vector<float>& boneCoordinates);
