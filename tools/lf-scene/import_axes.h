#pragma once
// From a model's axes to the player's. Models read through the importer are right-handed with
// column vectors and y (or, with --up z, z) pointing up; the player is left-handed with row
// vectors and y up. The change is a reflection C (y up: z -> -z; z up: y <-> z), applied on
// both sides of every transform, so a rotation keeps its angle and its axis becomes -C axis,
// and a uniform scale S of the model's lengths applies to every position.
#include "platform/d3dx8/math.h"
#include "scene/files/scene_file.h"

#include <assimp/types.h>

class ModelAxes {
public:
    ModelAxes(bool zUp, float scale);

    D3DXVECTOR3 point(const aiVector3D& v) const; // reflected and scaled
    D3DXVECTOR3 direction(const aiVector3D& v) const; // reflected only
    D3DXVECTOR3 scaling(const aiVector3D& v) const; // per-axis scale factors, reordered
    D3DXQUATERNION rotation(const aiQuaternion& q) const; // for D3DXMatrixRotationQuaternion
    // A transform split into scale, rotation and translation; shear is lost.
    TransformDefaults transform(const aiMatrix4x4& m) const;
    // The same transform as a row-vector matrix (v x M).
    D3DXMATRIX matrix(const aiMatrix4x4& m) const;

private:
    bool zUp_;
    float scale_;
};

// The axis and angle of a unit quaternion (axis (0, 1, 0) and angle 0 for no turn).
void axisAngleOf(const D3DXQUATERNION& q, D3DXVECTOR3& axis, float& angle);

// Euler angles (x, y, z) whose rotations, applied in `importEulerOrder`, give the rotation of
// q; of the two solutions, the one closest to `near` (so that keys turn the short way).
D3DXVECTOR3 eulerOf(const D3DXQUATERNION& q, const D3DXVECTOR3& near);

// The euler order imported rotation tracks use: a point turns about Z, then Y, then X.
constexpr int importEulerOrder = 2;
