/*
 * Checks the D3DX-style math functions against results worked out by hand: rotations, quaternions,
 * matrix products, inverses, view and projection matrices, vector transforms, FVF vertex sizes and
 * bounding spheres. The helpers compare each component within an absolute tolerance, and
 * transformed maps a point through a matrix with D3DXVec3TransformCoord. Several cases also check
 * that an output pointer may be the same as an input.
 */
#include "platform/d3dx8/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// This is an absolute tolerance, suited to results of order 1 to 100.
constexpr float tolerance = 1e-5f;
constexpr float quarter = D3DX_PI / 2;

void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The message numbers each element from 1, as in _11 to _44.
void expectNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float within = tolerance)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(actual(row, column), expected(row, column), within)
                << "element " << row + 1 << column + 1;
        }
    }
}

D3DXVECTOR3 transformed(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

D3DXMATRIX identity()
{
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

TEST(D3dxMath, RotationsTurnTheBasisVectors)
{
    struct Case {
        const char* name;
        D3DXMATRIX rotation;
        D3DXVECTOR3 in, out;
    };
    D3DXMATRIX x, y, z, axisX, axisZ, diagonal;
    D3DXMatrixRotationX(&x, quarter);
    D3DXMatrixRotationY(&y, quarter);
    D3DXMatrixRotationZ(&z, quarter);
    const D3DXVECTOR3 unitX(1, 0, 0), longZ(0, 0, 2), oneOneOne(1, 1, 1);
    // A rotation about unit x must equal RotationX. The axis (0, 0, 2) must be normalised before
    // use. A third of a turn about (1, 1, 1) cycles x to y to z.
    D3DXMatrixRotationAxis(&axisX, &unitX, quarter);
    D3DXMatrixRotationAxis(&axisZ, &longZ, quarter);
    D3DXMatrixRotationAxis(&diagonal, &oneOneOne, 2 * D3DX_PI / 3);
    const std::vector<Case> cases = {
        {"x", x, {0, 1, 0}, {0, 0, 1}},
        {"y", y, {0, 0, 1}, {1, 0, 0}},
        {"z", z, {1, 0, 0}, {0, 1, 0}},
        {"axis x", axisX, {0, 1, 0}, {0, 0, 1}},
        {"axis 2z (normalised)", axisZ, {1, 0, 0}, {0, 1, 0}},
        {"diagonal 120 degrees", diagonal, {1, 0, 0}, {0, 1, 0}},
        {"diagonal keeps its axis", diagonal, {2, 2, 2}, {2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(transformed(c.in, c.rotation), c.out);
    }
    // These compare whole matrices, not just the images of single vectors.
    expectNear(axisX, x);
    expectNear(axisZ, z);
}

TEST(D3dxMath, QuaternionMatchesAxisAngleAndIsUsedAsGiven)
{
    // The second axis is not of unit length, and the angles include zero and a negative value, so
    // both builders must normalise in the same way.
    for (const D3DXVECTOR3 axis : {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0.3f, -2, 0.5f)}) {
        for (const float angle : {0.0f, 0.7f, -2.5f}) {
            D3DXQUATERNION q;
            D3DXMATRIX fromQuaternion, fromAxis;
            D3DXQuaternionRotationAxis(&q, &axis, angle);
            D3DXMatrixRotationQuaternion(&fromQuaternion, &q);
            D3DXMatrixRotationAxis(&fromAxis, &axis, angle);
            expectNear(fromQuaternion, fromAxis);
        }
    }
    // A quaternion of length sqrt(2) is not normalised.
    const D3DXQUATERNION unnormalised(1, 0, 0, 1);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &unnormalised);
    // Worked for q = (x 1, y 0, z 0, w 1): element 22 is 1 - 2(x² + z²) = -1 and element 23 is
    // 2(yz + wx) = 2, so the unit-quaternion formula is applied unchanged.
    expectNear(m, D3DXMATRIX(1, 0, 0, 0, 0, -1, 2, 0, 0, -2, -1, 0, 0, 0, 0, 1));
}

TEST(D3dxMath, YawPitchRollAppliesRollThenPitchThenYaw)
{
    D3DXMATRIX m, y;
    D3DXMatrixRotationYawPitchRoll(&m, quarter, quarter, quarter);
    // Roll takes x to y, pitch takes y to z, yaw takes z back to x.
    expectNear(transformed({1, 0, 0}, m), {1, 0, 0});
    // With pitch and roll zero, yaw alone must equal a rotation about y.
    D3DXMatrixRotationYawPitchRoll(&m, 0.4f, 0, 0);
    expectNear(m, *D3DXMatrixRotationY(&y, 0.4f));
}

TEST(D3dxMath, MultiplyAppliesTheLeftMatrixFirst)
{
    D3DXMATRIX t, s, ts, st;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 3, 4);
    // ts applies t then s: (1, 1, 1) + (1, 2, 3) = (2, 3, 4), scaled to (4, 9, 16). st scales to
    // (2, 3, 4), then adds (1, 2, 3) to reach (3, 5, 7).
    D3DXMatrixMultiply(&ts, &t, &s);
    D3DXMatrixMultiply(&st, &s, &t);
    expectNear(transformed({1, 1, 1}, ts), {4, 9, 16});
    expectNear(transformed({1, 1, 1}, st), {3, 5, 7});
    // The output may be one of the inputs.
    D3DXMatrixMultiply(&t, &t, &s);
    expectNear(t, ts);
    // Multiplying by the identity must give s exactly, with no rounding at all.
    EXPECT_EQ(s * identity(), s);
}

TEST(D3dxMath, InverseDeterminantAndTranspose)
{
    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2);
    // The determinant of a is 72, and the inverse must multiply with a to the identity from either
    // side.
    EXPECT_NEAR(D3DXMatrixDeterminant(&a), 72.0f, 1e-3f);
    D3DXMATRIX inverse;
    float determinant = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &a), &inverse);
    EXPECT_NEAR(determinant, 72.0f, 1e-3f);
    expectNear(a * inverse, identity(), 1e-4f);
    expectNear(inverse * a, identity(), 1e-4f);

    D3DXMATRIX t, tInverse, expected;
    D3DXMatrixTranslation(&t, 1, -2, 3);
    // A null pointer for the determinant is accepted.
    D3DXMatrixInverse(&tInverse, nullptr, &t);
    expectNear(tInverse, *D3DXMatrixTranslation(&expected, -1, 2, -3));

    // Row 2 is twice row 1, so the determinant is 0. The call returns nullptr, writes 0 to the
    // determinant and leaves the output matrix as it was.
    const D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMATRIX untouched = t;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &determinant, &singular), nullptr);
    EXPECT_EQ(determinant, 0.0f);
    EXPECT_EQ(untouched, t);

    D3DXMATRIX transposed = a;
    // The transpose is done in place, with the output and the input the same matrix.
    D3DXMatrixTranspose(&transposed, &transposed);
    EXPECT_EQ(transposed, D3DXMATRIX(1, 5, 2, 3, 2, 6, 6, 1, 3, 7, 4, 1, 4, 8, 8, 2));
}

TEST(D3dxMath, LookAtAndPerspective)
{
    const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX lh, rh;
    D3DXMatrixLookAtLH(&lh, &eye, &at, &up);
    // An eye at z = -5 looking at the origin gives a view that only moves points 5 along +z.
    expectNear(lh, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1));
    D3DXMatrixLookAtRH(&rh, &eye, &at, &up);
    // The right-handed view mirrors x and z: (1, 2, 0) becomes (-1, 2, -5).
    expectNear(transformed({1, 2, 0}, rh), {-1, 2, -5});

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, quarter, 2.0f, 1.0f, 101.0f);
    // For a quarter-turn field of view, y is scaled by cot(π/4) = 1 and x by 1 / aspect = 0.5.
    // Depth is scaled by 101 / (101 - 1) = 1.01 and offset by -1 * 101 / 100 = -1.01.
    expectNear(projection, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0));
    expectNear(transformed({0, 0, 1}, projection), {0, 0, 0});
    // (202, 101, 101) has w = 101; x becomes 101 / 101 = 1 and z becomes (101 * 1.01 - 1.01) / 101
    // = 1, so the far corner lands on (1, 1, 1).
    expectNear(transformed({202, 101, 101}, projection), {1, 1, 1});
    D3DXMatrixPerspectiveFovRH(&projection, quarter, 2.0f, 1.0f, 101.0f);
    // The right-handed projection looks down -z, so the near point and the corner take negated z
    // (and, for the corner, negated x).
    expectNear(transformed({0, 0, -1}, projection), {0, 0, 0});
    expectNear(transformed({-202, 101, -101}, projection), {-1, 1, 1});
}

TEST(D3dxMath, VectorTransforms)
{
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2, 2, 2);
    m._41 = 10;
    // The matrix scales by 2, moves x by 10 through _41, and makes w equal to 2.
    m._44 = 2;
    const D3DXVECTOR3 v(1, 2, 3);
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, &v, &m);
    // Vec3Transform treats v as w = 1 and does not divide: x is 1 * 2 + 10 = 12, and w stays 2.
    EXPECT_EQ(h, D3DXVECTOR4(12, 4, 6, 2));
    D3DXVECTOR3 n;
    // TransformNormal ignores both the translation row and w.
    D3DXVec3TransformNormal(&n, &v, &m);
    EXPECT_EQ(n, D3DXVECTOR3(2, 4, 6));
    // TransformCoord divides by w: (12, 4, 6) / 2 = (6, 2, 3).
    expectNear(transformed(v, m), {6, 2, 3});
    const D3DXVECTOR4 direction(1, 2, 3, 0);
    // A direction with w = 0 picks up no translation.
    D3DXVec4Transform(&h, &direction, &m);
    EXPECT_EQ(h, D3DXVECTOR4(2, 4, 6, 0));

    D3DXVECTOR3 unit(3, 4, 0);
    D3DXVec3Normalize(&unit, &unit);
    expectNear(unit, {0.6f, 0.8f, 0});
    const D3DXVECTOR3 zero;
    // Normalising the zero vector must give zero back, not a division by zero.
    D3DXVec3Normalize(&n, &zero);
    EXPECT_EQ(n, zero);
    const D3DXVECTOR3 a(1, 0, 0), b(0, 1, 0);
    D3DXVec3Cross(&n, &a, &b);
    EXPECT_EQ(n, D3DXVECTOR3(0, 0, 1));
}

TEST(D3dxMath, VertexSizesOfFlexibleFormats)
{
    struct Case {
        DWORD fvf;
        UINT size;
    };
    for (const Case c : {Case{0x112, 32}, Case{0x11A, 44}, Case{0x002, 12}, Case{0x144, 28},
                         Case{0x0F2, 36}, Case{0x10112, 36}, Case{0xF0212, 32}, Case{0x000, 0},
                         Case{0x100, 0}}) {
        // 0x112 is the layout that the bounding-sphere test below describes as 32 bytes of
        // position, normal and uv; both 0x000 and 0x100 must give 0.
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
    }
}

TEST(D3dxMath, BoundingSphereOfInterleavedPositions)
{
    // xyz, normal, uv per vertex (32 bytes); only the positions count.
    const float vertices[] = {
        -1, 0, 0, 9, 9, 9, 9, 9,
        3,  0, 0, 9, 9, 9, 9, 9,
        1,  4, 0, 9, 9, 9, 9, 9,
        1,  -4, 0, 9, 9, 9, 9, 9,
    };
    D3DXVECTOR3 center(7, 7, 7);
    float radius = -1;
    // The four positions average to (1, 0, 0), and the farthest ones, (1, ±4, 0), lie 4 away; the
    // eight floats per vertex are skipped by the stride taken from 0x112.
    ASSERT_EQ(D3DXComputeBoundingSphere(vertices, 4, 0x112, &center, &radius), S_OK);
    expectNear(center, {1, 0, 0});
    EXPECT_NEAR(radius, 4.0f, tolerance);

    // With no vertices the call still succeeds and overwrites both outputs with zero.
    EXPECT_EQ(D3DXComputeBoundingSphere(vertices, 0, 0x112, &center, &radius), S_OK);
    EXPECT_EQ(center, D3DXVECTOR3());
    EXPECT_EQ(radius, 0.0f);
    // A null vertex pointer, or an FVF for which the vertex-size test above gives 0, is refused.
    EXPECT_EQ(D3DXComputeBoundingSphere(nullptr, 4, 0x112, &center, &radius), E_INVALIDARG);
    EXPECT_EQ(D3DXComputeBoundingSphere(vertices, 4, 0x100, &center, &radius), E_INVALIDARG);
}

} // namespace
