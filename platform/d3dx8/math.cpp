/*
 * Implements the D3DX math of math.h on row-major matrices and row vectors. Most functions build
 * their result in a local or copy their input first and only then write *out, which is what lets
 * the output alias an input; the matrix operators go through D3DXMatrixMultiply for the same
 * reason. Zero-length input normalises to zero, the inverse shares its 2x2 minors with the
 * determinant, and both look-at builders share one helper. The last two functions read
 * flexible-vertex-format codes and raw vertex buffers.
 */
#include "platform/d3dx8/math.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// The base is zeroed before the sixteen assignments; _rc names row r, column c.
D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22,
                       float m23, float m24, float m31, float m32, float m33, float m34,
                       float m41, float m42, float m43, float m44)
    : D3DMATRIX{}
{
    _11 = m11, _12 = m12, _13 = m13, _14 = m14;
    _21 = m21, _22 = m22, _23 = m23, _24 = m24;
    _31 = m31, _32 = m32, _33 = m33, _34 = m34;
    _41 = m41, _42 = m42, _43 = m43, _44 = m44;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const
{
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, this, &b);
    return product;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& b)
{
    // Passing this as both output and left operand works because Multiply finishes the product in
    // a local before writing.
    D3DXMatrixMultiply(this, this, &b);
    return *this;
}

bool D3DXMATRIX::operator==(const D3DXMATRIX& b) const
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Exact float comparison with no tolerance; a NaN entry compares unequal, so such a
            // matrix is not equal even to itself.
            if (m[row][column] != b.m[row][column]) {
                return false;
            }
        }
    }
    return true;
}

float D3DXVec3Length(const D3DXVECTOR3* v)
{
    return std::sqrt(D3DXVec3Dot(v, v));
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    const float length = D3DXVec3Length(v);
    // Only an exact zero length takes this path; very short non-zero vectors are still divided.
    if (length == 0.0f) {
        *out = D3DXVECTOR3();
        return out;
    }
    *out = *v / length;
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // w = 1 makes the matrix's bottom row add its translation.
    const D3DXVECTOR4 point(v->x, v->y, v->z, 1.0f);
    return D3DXVec4Transform(out, &point, m);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    D3DXVECTOR4 h;
    // With an affine matrix w stays 1; with a projection the divide by w gives the projected
    // coordinates.
    D3DXVec3Transform(&h, v, m);
    *out = D3DXVECTOR3(h.x / h.w, h.y / h.w, h.z / h.w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // Copying *v first lets out and v be the same vector.
    const D3DXVECTOR3 n = *v;
    *out = D3DXVECTOR3(n.x * m->_11 + n.y * m->_21 + n.z * m->_31,
                       n.x * m->_12 + n.y * m->_22 + n.z * m->_32,
                       n.x * m->_13 + n.y * m->_23 + n.z * m->_33);
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m)
{
    // Copying *v first lets out and v be the same vector.
    const D3DXVECTOR4 p = *v;
    *out = D3DXVECTOR4(p.x * m->_11 + p.y * m->_21 + p.z * m->_31 + p.w * m->_41,
                       p.x * m->_12 + p.y * m->_22 + p.z * m->_32 + p.w * m->_42,
                       p.x * m->_13 + p.y * m->_23 + p.z * m->_33 + p.w * m->_43,
                       p.x * m->_14 + p.y * m->_24 + p.z * m->_34 + p.w * m->_44);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // Half angles: angle a about unit axis n gives (n sin(a/2), cos(a/2)), so angle π about (0, 0,
    // 2) gives about (0, 0, 1, 0).
    const float s = std::sin(angle / 2);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2));
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    const float length = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
    // A zero quaternion becomes all zeros, w included, since the default constructor zeroes every
    // member.
    if (length == 0.0f) {
        *out = D3DXQUATERNION();
        return out;
    }
    *out = D3DXQUATERNION(q->x / length, q->y / length, q->z / length, q->w / length);
    return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

bool D3DXMatrixIsIdentity(const D3DXMATRIX* m)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Compared exactly, so a matrix that is the identity only up to rounding gives false.
    return *m == identity;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    // The product is built in a local, so out may be a or b.
    D3DXMATRIX product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            product.m[row][column] = a->m[row][0] * b->m[0][column] + a->m[row][1] * b->m[1][column] +
                                     a->m[row][2] * b->m[2][column] + a->m[row][3] * b->m[3][column];
        }
    }
    *out = product;
    return out;
}

namespace {

// The 2x2 minors of the top two and bottom two rows, shared by the determinant and the
// cofactor expansion of the inverse.
struct Minors {
    // s[i] are 2x2 minors of rows 1 and 2 over the column pairs (1,2), (1,3), (1,4), (2,3), (2,4),
    // (3,4); c holds rows 3 and 4 in the reverse pair order, so c[5 - i] uses exactly the columns
    // s[i] leaves out.
    float s[6];
    float c[6];

    explicit Minors(const D3DXMATRIX& m)
    {
        s[0] = m._11 * m._22 - m._21 * m._12;
        s[1] = m._11 * m._23 - m._21 * m._13;
        s[2] = m._11 * m._24 - m._21 * m._14;
        s[3] = m._12 * m._23 - m._22 * m._13;
        s[4] = m._12 * m._24 - m._22 * m._14;
        s[5] = m._13 * m._24 - m._23 * m._14;
        c[5] = m._33 * m._44 - m._43 * m._34;
        c[4] = m._32 * m._44 - m._42 * m._34;
        c[3] = m._32 * m._43 - m._42 * m._33;
        c[2] = m._31 * m._44 - m._41 * m._34;
        c[1] = m._31 * m._43 - m._41 * m._33;
        c[0] = m._31 * m._42 - m._41 * m._32;
    }

    float determinant() const
    {
        // Laplace expansion along the top two rows: each minor times its complementary minor,
        // signed by its column pair. For diag(2, 2, 2, 1), s[0] = 4 and c[5] = 2 and every other
        // product is zero, giving 8.
        return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    }
};

} // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m)
{
    return Minors(*m).determinant();
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    const Minors k(*m);
    const float det = k.determinant();
    // The determinant is reported even when the inverse then fails.
    if (determinant) {
        *determinant = det;
    }
    // Only an exact zero or an infinite or NaN determinant counts as singular; nearly singular
    // matrices are still inverted.
    if (det == 0.0f || !std::isfinite(det)) {
        return nullptr;
    }
    // Each entry below is a cofactor in transposed position (the adjugate) times 1/det. For
    // diag(2, 2, 2, 1) the first entry is 2 * c[5] / 8 = 0.5, and the result is diag(0.5, 0.5,
    // 0.5, 1).
    const float r = 1.0f / det;
    const float* s = k.s;
    const float* c = k.c;
    const D3DXMATRIX& a = *m;
    *out = D3DXMATRIX(
        (a._22 * c[5] - a._23 * c[4] + a._24 * c[3]) * r,
        (-a._12 * c[5] + a._13 * c[4] - a._14 * c[3]) * r,
        (a._42 * s[5] - a._43 * s[4] + a._44 * s[3]) * r,
        (-a._32 * s[5] + a._33 * s[4] - a._34 * s[3]) * r,

        (-a._21 * c[5] + a._23 * c[2] - a._24 * c[1]) * r,
        (a._11 * c[5] - a._13 * c[2] + a._14 * c[1]) * r,
        (-a._41 * s[5] + a._43 * s[2] - a._44 * s[1]) * r,
        (a._31 * s[5] - a._33 * s[2] + a._34 * s[1]) * r,

        (a._21 * c[4] - a._22 * c[2] + a._24 * c[0]) * r,
        (-a._11 * c[4] + a._12 * c[2] - a._14 * c[0]) * r,
        (a._41 * s[4] - a._42 * s[2] + a._44 * s[0]) * r,
        (-a._31 * s[4] + a._32 * s[2] - a._34 * s[0]) * r,

        (-a._21 * c[3] + a._22 * c[1] - a._23 * c[0]) * r,
        (a._11 * c[3] - a._12 * c[1] + a._13 * c[0]) * r,
        (-a._41 * s[3] + a._42 * s[1] - a._43 * s[0]) * r,
        (a._31 * s[3] - a._32 * s[1] + a._33 * s[0]) * r);
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    // Copying first makes an in-place transpose, with out equal to m, read the original values.
    const D3DXMATRIX a = *m;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            out->m[row][column] = a.m[column][row];
        }
    }
    return out;
}

// With row vectors the offset sits in the bottom row, so (x, y, z, 1) x M adds it.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z)
{
    *out = D3DXMATRIX(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    // Row 2 is where the y axis goes: angle π/2 sends (0, 1, 0) to (0, 0, 1).
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    // Angle π/2 sends the x axis (1, 0, 0) to (0, 0, -1).
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    // Angle π/2 sends the x axis (1, 0, 0) to (0, 1, 0).
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // The entries are c times the identity, plus t times the outer product of n with itself, plus
    // s times the cross-product matrix of n, laid out for row vectors.
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                      t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                      t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    // With (0, 0, sin 45°, cos 45°), a quarter turn about z, the first row comes out (0, 1, 0, 0),
    // the same as RotationZ(π/2).
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll)
{
    // Row vectors apply the left factor first, so z * x * y rolls, then pitches, then yaws.
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

namespace {

D3DXMATRIX* lookAlong(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& forward,
                      const D3DXVECTOR3& up)
{
    // z is the viewing direction, x is up × z normalised, and y = z × x is unit length already
    // because z and x are orthonormal, so up need not be perpendicular to forward. The axes become
    // the columns, which inverts the camera rotation, and the bottom row moves eye to the origin.
    D3DXVECTOR3 zAxis, xAxis, yAxis, side;
    D3DXVec3Normalize(&zAxis, &forward);
    D3DXVec3Cross(&side, &up, &zAxis);
    D3DXVec3Normalize(&xAxis, &side);
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
    *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0, xAxis.y, yAxis.y, zAxis.y, 0, xAxis.z,
                      yAxis.z, zAxis.z, 0, -D3DXVec3Dot(&xAxis, &eye), -D3DXVec3Dot(&yAxis, &eye),
                      -D3DXVec3Dot(&zAxis, &eye), 1);
    return out;
}

} // namespace

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up)
{
    // The camera looks toward at along +z in view space.
    return lookAlong(out, *eye, *at - *eye, *up);
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up)
{
    // Forward is reversed, so the camera looks toward at along -z in view space.
    return lookAlong(out, *eye, *eye - *at, *up);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear,
                                       float zFar)
{
    // fovY π/2 gives yScale 1; aspect 2 then gives xScale 0.5.
    const float yScale = 1.0f / std::tan(fovY / 2);
    const float xScale = yScale / aspect;
    // w takes the view z, and q(z - zNear) / z gives depth 0 at zNear and 1 at zFar: near 1 and
    // far 101 give q = 1.01 and 100 * 1.01 / 101 = 1.
    const float q = zFar / (zFar - zNear);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zNear,
                                       float zFar)
{
    const float yScale = 1.0f / std::tan(fovY / 2);
    const float xScale = yScale / aspect;
    // Here w = -z, since visible points have negative z; q(z + zNear) / -z gives 0 at z = -zNear
    // and 1 at z = -zFar.
    const float q = zFar / (zNear - zFar);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, -1, 0, 0, zNear * q, 0);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar)
{
    // Depth is linear: zNear maps to 0 and zFar to 1 with w left at 1, while x and y within
    // ±width/2 and ±height/2 map to ±1.
    const float q = 1.0f / (zFar - zNear);
    *out = D3DXMATRIX(2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, q, 0, 0, 0, -zNear * q, 1);
    return out;
}

UINT D3DXGetFVFVertexSize(DWORD fvf)
{
    // Position kinds by the position field (bits 1-3): xyz, xyzrhw, then xyz with 1..5 blend
    // weights.
    static constexpr UINT positionBytes[8] = {0, 12, 16, 16, 20, 24, 28, 32};
    // Index 0 is the no-position code, which makes the whole size 0. For example 0x112 gives index
    // 1 (12 bytes), 12 more for the normal bit, and one texture set of format 0 (8 bytes): 32.
    const UINT position = positionBytes[(fvf >> 1) & 7];
    if (position == 0) {
        return 0;
    }
    UINT size = position;
    size += (fvf & 0x010) ? 12 : 0; // normal
    size += (fvf & 0x020) ? 4 : 0;  // point size
    size += (fvf & 0x040) ? 4 : 0;  // diffuse
    size += (fvf & 0x080) ? 4 : 0;  // specular
    // Texture coordinate sets: format code 0 = 2 floats, 1 = 3, 2 = 4, 3 = 1.
    static constexpr UINT texBytes[4] = {8, 12, 16, 4};
    const DWORD texCount = (fvf >> 8) & 0xF;
    // At most 8 sets are counted, which keeps the format shift within bits 16 to 31.
    for (DWORD i = 0; i < texCount && i < 8; ++i) {
        size += texBytes[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

HRESULT D3DXComputeBoundingSphere(const void* vertices, DWORD vertexCount, DWORD fvf,
                                  D3DXVECTOR3* center, float* radius)
{
    const UINT stride = D3DXGetFVFVertexSize(fvf);
    // A null buffer is accepted only together with zero vertices.
    if (!center || !radius || stride == 0 || (vertexCount > 0 && !vertices)) {
        return E_INVALIDARG;
    }
    const auto* bytes = static_cast<const unsigned char*>(vertices);
    // memcpy reads the three floats from any byte offset, with no alignment or aliasing demand on
    // the buffer.
    auto positionOf = [&](DWORD i) {
        float xyz[3];
        std::memcpy(xyz, bytes + static_cast<std::size_t>(i) * stride, sizeof xyz);
        return D3DXVECTOR3(xyz[0], xyz[1], xyz[2]);
    };
    D3DXVECTOR3 sum;
    for (DWORD i = 0; i < vertexCount; ++i) {
        sum += positionOf(i);
    }
    // The centre is the mean position, so the sphere encloses every vertex but need not be the
    // smallest one: (0,0,0) and (2,0,0) give centre (1,0,0) and radius 1.
    const D3DXVECTOR3 middle = vertexCount ? sum / static_cast<float>(vertexCount) : sum;
    float largest = 0.0f;
    for (DWORD i = 0; i < vertexCount; ++i) {
        const D3DXVECTOR3 d = positionOf(i) - middle;
        // fmax returns largest when the length is NaN, so a NaN position does not replace the
        // radius.
        largest = std::fmax(largest, D3DXVec3Length(&d));
    }
    *center = middle;
    *radius = largest;
    return S_OK;
}
