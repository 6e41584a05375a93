/*
 * Turns a node channel's position, scale and rotation keys into JSON key arrays of [ms, [x, y,
 * z]], with every value passed through the model's axes and every time rounded to milliseconds.
 * Rotations become euler angles, each chosen by eulerOf near the previous key's angles. eulerStray
 * compares a straight euler line between two keys with the quaternion slerp at a quarter, half and
 * three quarters of the way. Where that stray passes a quarter degree, rotationTrackJson inserts
 * keys sampled from the slerp at the timing's fps before the closing key.
 */
#include "import_tracks.h"

#include "bone_pose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A quarter of a degree in radians, about 0.00436.
constexpr float strayLimit = 0.25f * 3.14159265f / 180;

std::int32_t msOf(double ticks, const TrackTiming& timing)
{
    // Ticks are scaled, then rounded to the nearest millisecond: 12.5 ticks at 40 ms a tick give
    // 500.
    return static_cast<std::int32_t>(std::llround(ticks * timing.msPerTick));
}

ordered_json key(std::int32_t time, const D3DXVECTOR3& value)
{
    return ordered_json::array({ time, vectorJson(value) });
}

// The rotation that euler angles in importEulerOrder give.
D3DXQUATERNION quaternionOfEuler(const D3DXVECTOR3& e)
{
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, e.x);
    D3DXMatrixRotationY(&ry, e.y);
    D3DXMatrixRotationZ(&rz, e.z);
    const D3DXMATRIX m = rz * ry * rx; // the loader's three local multiplications: x, y, z
    return quaternionOf(m);
}

float dot(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float angleBetween(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    // fabs treats q and -q as the same rotation. The clamp to 1 keeps acos defined when rounding
    // pushes the dot product just past it.
    return 2 * std::acos(std::min(1.0f, std::fabs(dot(a, b))));
}

D3DXQUATERNION mix(const D3DXQUATERNION& a, float wa, const D3DXQUATERNION& b, float wb)
{
    return D3DXQUATERNION(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb);
}

// Spherical interpolation the short way round.
D3DXQUATERNION slerp(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float f)
{
    const float cosine = dot(a, b);
    // Flipping b's sign when the dot product is negative interpolates along the shorter arc.
    const float sign = cosine < 0 ? -1.0f : 1.0f;
    // Nearly parallel quaternions have a sine close to 0, so a normalised straight blend stands in
    // for the division by it below.
    if (cosine * sign > 0.9995f) {
        D3DXQUATERNION out = mix(a, 1 - f, b, f * sign);
        D3DXQuaternionNormalize(&out, &out);
        return out;
    }
    const float angle = std::acos(cosine * sign);
    const float sine = std::sin(angle);
    return mix(a, std::sin((1 - f) * angle) / sine, b, sign * std::sin(f * angle) / sine);
}

} // namespace

ordered_json positionTrackJson(const aiNodeAnim& channel, const ModelAxes& axes, const TrackTiming& timing)
{
    ordered_json track = ordered_json::array();
    // Keys keep the source order and count; only the time and the value are converted.
    for (unsigned i = 0; i < channel.mNumPositionKeys; ++i) {
        const aiVectorKey& k = channel.mPositionKeys[i];
        track.push_back(key(msOf(k.mTime, timing), axes.point(k.mValue)));
    }
    return track;
}

ordered_json scaleTrackJson(const aiNodeAnim& channel, const ModelAxes& axes, const TrackTiming& timing)
{
    ordered_json track = ordered_json::array();
    for (unsigned i = 0; i < channel.mNumScalingKeys; ++i) {
        const aiVectorKey& k = channel.mScalingKeys[i];
        track.push_back(key(msOf(k.mTime, timing), axes.scaling(k.mValue)));
    }
    return track;
}

float eulerStray(
    const D3DXQUATERNION& qa, const D3DXQUATERNION& qb, const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    float worst = 0;
    for (const float f : { 0.25f, 0.5f, 0.75f }) {
        const D3DXQUATERNION spherical = slerp(qa, qb, f);
        const D3DXVECTOR3 linear = a + (b - a) * f;
        worst = std::max(worst, angleBetween(spherical, quaternionOfEuler(linear)));
    }
    return worst;
}

ordered_json rotationTrackJson(const aiNodeAnim& channel, const ModelAxes& axes, const TrackTiming& timing)
{
    ordered_json track = ordered_json::array();
    D3DXVECTOR3 last;
    D3DXQUATERNION lastQ;
    for (unsigned i = 0; i < channel.mNumRotationKeys; ++i) {
        const aiQuatKey& k = channel.mRotationKeys[i];
        const D3DXQUATERNION q = axes.rotation(k.mValue);
        // Passing the previous key's angles lets eulerOf pick the set nearest them. e serves only
        // the stray test; the key itself is recomputed after any inserted keys have moved last.
        const D3DXVECTOR3 e = eulerOf(q, last);
        const std::int32_t time = msOf(k.mTime, timing);
        if (i > 0 && eulerStray(lastQ, q, last, e) > strayLimit) {
            const std::int32_t from = msOf(channel.mRotationKeys[i - 1].mTime, timing);
            const double step = 1000.0 / timing.fps;
            // With fps 30 the step is 33.3 ms. Between keys at 0 and 100 ms, keys land at 33 and
            // 67, and the bound stops short of 99.5, so no inserted key sits within half a
            // millisecond of the closing key.
            for (double t = from + step; t < time - 0.5; t += step) {
                const D3DXQUATERNION between
                    = slerp(lastQ, q, static_cast<float>((t - from) / (time - from)));
                // Each sampled key continues from the one before it, so the angles keep turning
                // the short way across the gap.
                last = eulerOf(between, last);
                track.push_back(key(static_cast<std::int32_t>(std::lround(t)), last));
            }
        }
        last = eulerOf(q, last);
        lastQ = q;
        track.push_back(key(time, last));
    }
    return track;
}
