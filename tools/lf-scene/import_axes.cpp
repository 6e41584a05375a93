#include "import_axes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float pi = 3.14159265f;

// The angle equal to `angle` modulo a full turn that lies closest to `near`.
float unwrapNear(float angle, float near)
{
    return angle + 2 * pi * std::round((near - angle) / (2 * pi));
}

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

} // namespace

ModelAxes::ModelAxes(bool zUp, float scale)
    : zUp_(zUp)
    , scale_(scale)
{
}

D3DXVECTOR3 ModelAxes::direction(const aiVector3D& v) const
{
    // Adding 0 turns -0 into 0, which reads better in the description.
    return zUp_ ? D3DXVECTOR3(v.x + 0.0f, v.z + 0.0f, v.y + 0.0f)
                : D3DXVECTOR3(v.x + 0.0f, v.y + 0.0f, 0.0f - v.z);
}

D3DXVECTOR3 ModelAxes::point(const aiVector3D& v) const
{
    return direction(v) * scale_;
}

D3DXVECTOR3 ModelAxes::scaling(const aiVector3D& v) const
{
    return zUp_ ? D3DXVECTOR3(v.x, v.z, v.y) : D3DXVECTOR3(v.x, v.y, v.z);
}

// A reflection turns a rotation about an axis into the same turn about -C axis.
D3DXQUATERNION ModelAxes::rotation(const aiQuaternion& q) const
{
    const D3DXVECTOR3 axis = direction(aiVector3D(q.x, q.y, q.z));
    D3DXQUATERNION out(-axis.x, -axis.y, -axis.z, q.w);
    D3DXQuaternionNormalize(&out, &out);
    return out;
}

TransformDefaults ModelAxes::transform(const aiMatrix4x4& m) const
{
    aiVector3D scaling, position;
    aiQuaternion rotation;
    m.Decompose(scaling, rotation, position);
    TransformDefaults out;
    out.position = point(position);
    out.scale = this->scaling(scaling);
    for (float* factor : { &out.scale.x, &out.scale.y, &out.scale.z }) {
        if (std::fabs(*factor - 1) < 1e-5f) {
            *factor = 1; // what taking the matrix apart leaves of a unit scale
        }
    }
    axisAngleOf(this->rotation(rotation), out.axis, out.angle);
    return out;
}

D3DXMATRIX ModelAxes::matrix(const aiMatrix4x4& m) const
{
    aiMatrix4x4 c; // the reflection, its own inverse
    if (zUp_) {
        c = aiMatrix4x4(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    } else {
        c.c3 = -1;
    }
    const aiMatrix4x4 converted = c * m * c;
    D3DXMATRIX out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            out.m[row][column] = converted[column][row]; // column vectors -> row vectors
        }
    }
    out._41 *= scale_;
    out._42 *= scale_;
    out._43 *= scale_;
    return out;
}

void axisAngleOf(const D3DXQUATERNION& q, D3DXVECTOR3& axis, float& angle)
{
    const float sign = q.w < 0 ? -1.0f : 1.0f;
    const float w = std::min(1.0f, q.w * sign);
    const float sine = std::sqrt(std::max(0.0f, 1 - w * w));
    if (sine < 1e-6f) {
        axis = D3DXVECTOR3(0, 1, 0);
        angle = 0;
        return;
    }
    angle = 2 * std::acos(w);
    axis = D3DXVECTOR3(q.x, q.y, q.z) * (sign / sine);
    D3DXVec3Normalize(&axis, &axis);
}

// With column vectors the player's order 2 is R = Rx(a) Ry(b) Rz(c), so R02 = sin b,
// R12 = -sin a cos b, R22 = cos a cos b, R01 = -cos b sin c, R00 = cos b cos c; cos b is
// taken from R00 and R01, where it is well conditioned.
D3DXVECTOR3 eulerOf(const D3DXQUATERNION& q, const D3DXVECTOR3& near)
{
    const float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    const float r01 = 2 * (q.x * q.y - q.z * q.w);
    const float r02 = 2 * (q.x * q.z + q.y * q.w);
    const float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    const float r12 = 2 * (q.y * q.z - q.x * q.w);
    const float r21 = 2 * (q.y * q.z + q.x * q.w);
    const float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    const float cosB = std::sqrt(r00 * r00 + r01 * r01);
    const float b = std::atan2(r02, cosB);
    D3DXVECTOR3 first;
    if (cosB < 1e-6f) {
        // Gimbal lock: only a + c (or a - c) is fixed; keep c where it was.
        const float c = near.z;
        const float sum = std::atan2(r21, r11);
        first = D3DXVECTOR3(r02 > 0 ? sum - c : sum + c, b, c);
    } else {
        first = D3DXVECTOR3(std::atan2(-r12, r22), b, std::atan2(-r01, r00));
    }
    const D3DXVECTOR3 candidates[2] = { first, D3DXVECTOR3(first.x + pi, pi - first.y, first.z + pi) };
    D3DXVECTOR3 best;
    for (int i = 0; i < 2; ++i) {
        const D3DXVECTOR3 unwrapped(unwrapNear(candidates[i].x, near.x), unwrapNear(candidates[i].y, near.y),
            unwrapNear(candidates[i].z, near.z));
        if (i == 0 || distance(unwrapped, near) < distance(best, near)) {
            best = unwrapped;
        }
    }
    return best;
}
