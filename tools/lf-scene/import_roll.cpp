/*
 * Builds a camera's roll track by sampling the world transform of its node at chosen times. The
 * times are the keys of every position or rotation track on the node and its parents, plus the
 * loop's start and end. Each sample evaluates those tracks with keyedAt and composes the node
 * chain. rollTowards then measures how far the camera's up vector is turned about its view
 * direction. Each value is unwrapped next to the one before, and where a straight line between two
 * keys strays from the sampled midpoint, keys are added at the frame rate.
 */
#include "import_roll.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr float pi = 3.14159265f;
// A quarter of a degree in radians, the largest gap allowed at a span's midpoint.
constexpr float strayLimit = 0.25f * pi / 180;

// Where a key track stands `ms` into the animation: its first key before, its last after,
// and between two keys the mix of the two (linear, or spherical for rotations).
template <class Key, class Value, class Mix>
Value keyedAt(const Key* keys, unsigned count, const NodeMotion& motion, double ms, Value rest, Mix mix)
{
    if (count < 2) {
        return rest; // the import keeps the node's rest transform for a single key
    }
    // Example: keys at ticks 0 and 10 with msPerTick 40, read at 100 ms, give tick 2.5 and a mix
    // with f = 0.25.
    const double tick = ms / motion.msPerTick;
    if (tick <= keys[0].mTime) {
        return keys[0].mValue;
    }
    for (unsigned i = 1; i < count; ++i) {
        if (tick < keys[i].mTime) {
            const double span = keys[i].mTime - keys[i - 1].mTime;
            const float f = span > 0 ? static_cast<float>((tick - keys[i - 1].mTime) / span) : 1.0f;
            return mix(keys[i - 1].mValue, keys[i].mValue, f);
        }
    }
    return keys[count - 1].mValue;
}

aiMatrix4x4 localAt(const aiNode& node, const NodeMotions& motions, double ms)
{
    const auto it = motions.find(node.mName.C_Str());
    if (it == motions.end()) {
        return node.mTransformation;
    }
    aiVector3D scaling, position;
    aiQuaternion rotation;
    // The rest transform is split so that any track with fewer than two keys falls back to its
    // rest part.
    node.mTransformation.Decompose(scaling, rotation, position);
    const aiNodeAnim& c = *it->second.channel;
    const auto lerp = [](const aiVector3D& a, const aiVector3D& b, float f) { return a + (b - a) * f; };
    const auto slerp = [](const aiQuaternion& a, const aiQuaternion& b, float f) {
        aiQuaternion out;
        aiQuaternion::Interpolate(out, a, b, f);
        return out.Normalize();
    };
    position = keyedAt(c.mPositionKeys, c.mNumPositionKeys, it->second, ms, position, lerp);
    rotation = keyedAt(c.mRotationKeys, c.mNumRotationKeys, it->second, ms, rotation, slerp);
    scaling = keyedAt(c.mScalingKeys, c.mNumScalingKeys, it->second, ms, scaling, lerp);
    return aiMatrix4x4(scaling, rotation, position);
}

struct RollSource {
    const aiNode& node;
    const aiCamera& camera;
    aiVector3D place;
    const NodeMotions& motions;
    const ModelAxes& axes;

    float at(double ms) const
    {
        aiMatrix4x4 world;
        for (const aiNode* n = &node; n; n = n->mParent) {
            // Parents multiply on the left, giving root × … × node, as column vectors need.
            world = localAt(*n, motions, ms) * world;
        }
        const aiVector3D look = camera.mLookAt.Equal(aiVector3D()) ? aiVector3D(0, 0, -1) : camera.mLookAt;
        const D3DXVECTOR3 eye = axes.point(world * place);
        const D3DXVECTOR3 ahead = axes.point(world * (place + look));
        // The up vector goes through the matrix's rotation and scale only, not its translation.
        const D3DXVECTOR3 up = axes.direction(aiMatrix3x3(world) * camera.mUp);
        return rollTowards(ahead - eye, up);
    }
};

// The angle equal to `angle` modulo a full turn that lies closest to `near`.
float unwrapNear(float angle, float near)
{
    // Example: angle 3.0 near -3.0 gives round(-0.955) = -1, so 3.0 - 2π ≈ -3.28.
    return angle + 2 * pi * std::round((near - angle) / (2 * pi));
}

// The key times (ms) of every track that moves the node or one of its parents.
std::set<std::int32_t> keyTimes(const aiNode& node, const NodeMotions& motions, int loop)
{
    std::set<std::int32_t> times;
    for (const aiNode* n = &node; n; n = n->mParent) {
        const auto it = motions.find(n->mName.C_Str());
        if (it == motions.end()) {
            continue;
        }
        const aiNodeAnim& c = *it->second.channel;
        const auto add = [&](double tick) {
            times.insert(std::clamp<std::int32_t>(
                static_cast<std::int32_t>(std::llround(tick * it->second.msPerTick)), 0, loop));
        };
        // Only tracks with two or more keys add times; scaling tracks never add any.
        for (unsigned i = 0; c.mNumRotationKeys > 1 && i < c.mNumRotationKeys; ++i) {
            add(c.mRotationKeys[i].mTime);
        }
        for (unsigned i = 0; c.mNumPositionKeys > 1 && i < c.mNumPositionKeys; ++i) {
            add(c.mPositionKeys[i].mTime);
        }
    }
    if (!times.empty()) {
        // 0 and loop are added only when some track moves, so a still camera gets an empty set and
        // an empty track.
        times.insert(0);
        times.insert(loop);
    }
    return times;
}

} // namespace

float rollTowards(const D3DXVECTOR3& d, const D3DXVECTOR3& up)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &d);
    // The reference is world y, or z when the direction is nearly vertical and y would be almost
    // parallel to it.
    const D3DXVECTOR3 start
        = std::fabs(d.x) < 0.002f && std::fabs(d.z) < 0.002f ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
    const D3DXVECTOR3 a = start - n * D3DXVec3Dot(&start, &n);
    const D3DXVECTOR3 b = up - n * D3DXVec3Dot(&up, &n);
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &a, &b);
    // Both vectors are projected onto the plane across n, and the signed angle between them is
    // taken about n. Example: d = (0, 0, 1) and up = (1, 0, 0) give a = (0, 1, 0), b = (1, 0, 0),
    // n·(a×b) = -1 and a·b = 0, so the roll is -π/2.
    return std::atan2(D3DXVec3Dot(&n, &cross), D3DXVec3Dot(&a, &b));
}

CameraRoll cameraRoll(const aiNode& node, const aiCamera& camera, const aiVector3D& place,
    const NodeMotions& motions, const ModelAxes& axes, int fps, int loop)
{
    const RollSource source { node, camera, place, motions, axes };
    CameraRoll out;
    // The rest roll uses an empty motion map, so every node keeps its static transform.
    out.rest = RollSource { node, camera, place, {}, axes }.at(0);
    const std::set<std::int32_t> times = keyTimes(node, motions, loop);
    float last = 0;
    std::int32_t lastTime = 0;
    const auto key = [&](std::int32_t time) {
        last = unwrapNear(source.at(time), last);
        lastTime = time;
        out.track.push_back(ordered_json::array({ time, floatJson(last) }));
    };
    for (const std::int32_t time : times) {
        if (!out.track.empty()) {
            const float from = last;
            const float to = unwrapNear(source.at(time), from);
            const float middle = unwrapNear(source.at((lastTime + time) / 2.0), from);
            // Example: at 25 fps the step is 40 ms, so a straying span from 0 to 200 ms gets keys
            // at 40, 80, 120 and 160 before 200 itself.
            if (std::fabs(middle - (from + to) / 2) > strayLimit) {
                const double step = 1000.0 / fps;
                for (double t = lastTime + step; t < time - 0.5; t += step) {
                    key(static_cast<std::int32_t>(std::lround(t)));
                }
            }
        }
        key(time);
    }
    return out;
}
