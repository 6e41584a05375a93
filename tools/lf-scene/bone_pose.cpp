/*
 * Builds rest-pose matrices and bone weights for skinning. restWorld composes an object's
 * transform with its ancestors'. boneReference splits mesh rest x inverse(bone rest) into uniform
 * scale, an axis and angle from quaternionOf, and a translation. weightAlongAxis fills per-vertex
 * weights from bone coordinates along one mesh axis.
 */
#include "bone_pose.h"

#include <algorithm>
#include <cmath>

namespace {

// Length of a row's first three entries: the scale carried by that basis axis of the matrix.
float rowLength(const D3DXMATRIX& m, int row)
{
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

} // namespace

D3DXQUATERNION quaternionOf(const D3DXMATRIX& r)
{
    // A positive trace uses w as the divisor; otherwise the largest diagonal entry picks the
    // component, keeping 4 x component away from zero. For the identity, trace 3 gives w = 0.5 x
    // sqrt(4) = 1 and x = y = z = 0.
    const float trace = r._11 + r._22 + r._33;
    D3DXQUATERNION q;
    if (trace > 0) {
        q.w = 0.5f * std::sqrt(trace + 1);
        q.x = (r._23 - r._32) / (4 * q.w);
        q.y = (r._31 - r._13) / (4 * q.w);
        q.z = (r._12 - r._21) / (4 * q.w);
    } else if (r._11 >= r._22 && r._11 >= r._33) {
        q.x = 0.5f * std::sqrt(1 + r._11 - r._22 - r._33);
        q.w = (r._23 - r._32) / (4 * q.x);
        q.y = (r._12 + r._21) / (4 * q.x);
        q.z = (r._13 + r._31) / (4 * q.x);
    } else if (r._22 >= r._33) {
        q.y = 0.5f * std::sqrt(1 - r._11 + r._22 - r._33);
        q.w = (r._31 - r._13) / (4 * q.y);
        q.x = (r._12 + r._21) / (4 * q.y);
        q.z = (r._23 + r._32) / (4 * q.y);
    } else {
        q.z = 0.5f * std::sqrt(1 - r._11 - r._22 + r._33);
        q.w = (r._12 - r._21) / (4 * q.z);
        q.x = (r._13 + r._31) / (4 * q.z);
        q.y = (r._23 + r._32) / (4 * q.z);
    }
    // q and -q give the same rotation; keeping w >= 0 makes 2 x acos(w) in boneReference fall in
    // 0..pi.
    return q.w < 0 ? D3DXQUATERNION(-q.x, -q.y, -q.z, -q.w) : q;
}

D3DXMATRIX restWorld(const std::vector<SceneFileObject>& objects, std::size_t index)
{
    D3DXMATRIX world = objects[index].transform.matrix();
    // The child matrix stays on the left, so its own transform applies before each ancestor's.
    for (std::uint16_t parent = objects[index].parentIndex; parent != noObjectIndex;
         parent = objects[parent].parentIndex) {
        world = world * objects[parent].transform.matrix();
    }
    return world;
}

std::optional<TransformDefaults> boneReference(const D3DXMATRIX& meshRest, const D3DXMATRIX& boneRest)
{
    D3DXMATRIX boneInverse;
    if (!D3DXMatrixInverse(&boneInverse, nullptr, &boneRest)) {
        return std::nullopt;
    }
    const D3DXMATRIX inverse = meshRest * boneInverse;
    // A determinant of zero or below means a degenerate or mirrored matrix, which no positive
    // uniform scale can express.
    if (D3DXMatrixDeterminant(&inverse) <= 0) {
        return std::nullopt;
    }
    // Every row must match row 0's length within a relative 1e-4; with scale 2, rows from 1.9998
    // to 2.0002 pass.
    const float scale = rowLength(inverse, 0);
    for (int row = 1; row < 3; ++row) {
        if (std::fabs(rowLength(inverse, row) - scale) > 1e-4f * scale) {
            return std::nullopt;
        }
    }
    // Dividing only the 3x3 block leaves a pure rotation; the translation row is read from inverse
    // below.
    D3DXMATRIX rotation = inverse;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            rotation.m[row][column] /= scale;
        }
    }
    const D3DXQUATERNION q = quaternionOf(rotation);
    TransformDefaults defaults;
    defaults.position = D3DXVECTOR3(inverse._41, inverse._42, inverse._43);
    defaults.scale = D3DXVECTOR3(scale, scale, scale);
    // For a unit q, sine is sin(angle/2), the length of (x, y, z). Near zero the axis is
    // arbitrary, so y is used and angle keeps its default-constructed value.
    const float sine = std::sqrt(std::max(0.0f, 1 - q.w * q.w));
    if (sine > 1e-6f) {
        // min(1, w) keeps rounding from pushing acos out of its domain.
        defaults.angle = 2 * std::acos(std::min(1.0f, q.w));
        defaults.axis = D3DXVECTOR3(q.x / sine, q.y / sine, q.z / sine);
    } else {
        defaults.axis = D3DXVECTOR3(0, 1, 0);
    }
    return defaults;
}

D3DXVECTOR3 restPositionIn(const D3DXMATRIX& meshRest, const D3DXMATRIX& boneRest)
{
    D3DXMATRIX meshInverse;
    D3DXMatrixInverse(&meshInverse, nullptr, &meshRest);
    // The translation row of local is the bone's origin expressed in mesh space.
    const D3DXMATRIX local = boneRest * meshInverse;
    return D3DXVECTOR3(local._41, local._42, local._43);
}

void weightAlongAxis(GeometryFile& mesh, int axis, const std::vector<float>& boneCoordinates)
{
    const std::size_t n = boneCoordinates.size();
    mesh.weightCount = 3;
    mesh.weights.assign(mesh.vertexCount(), { 0, 0, 0 });
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
        const D3DXVECTOR3& p = mesh.positions[v];
        const float a = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        float full[4] = { 0, 0, 0, 0 };
        // Vertices before the first bone or past the last bone follow that end bone alone.
        if (a <= boneCoordinates.front()) {
            full[0] = 1;
        } else if (a >= boneCoordinates.back()) {
            full[n - 1] = 1;
        } else {
            std::size_t k = 0;
            // Finds k with coords[k] <= a < coords[k+1]. For coords {0, 10, 20} and a = 15: k = 1,
            // f = 0.5, so bones 1 and 2 each get 0.5.
            while (a >= boneCoordinates[k + 1]) {
                ++k;
            }
            const float f = (a - boneCoordinates[k]) / (boneCoordinates[k + 1] - boneCoordinates[k]);
            full[k] = 1 - f;
            full[k + 1] = f;
        }
        // Only n - 1 slots are written; the last bone's weight is implied by what remains.
        for (std::size_t slot = 0; slot + 1 < n; ++slot) {
            mesh.weights[v][slot] = full[slot];
        }
    }
}
