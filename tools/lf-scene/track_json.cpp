/*
 * Converts keyed animation tracks between scene-description JSON and the player's controllers, in
 * both directions. The readers walk a key array, checking each key's length, its non-decreasing
 * time, its value, curve and optional control values, then hand parallel time and key vectors to
 * the controller. The writers emit the shortest key form that reads back to the same key.
 * isConstantTrack recognises the single-key track that an omitted track stands for.
 */
#include "track_json.h"

#include <cstring>

namespace {

const char* const scalarKeyForm
    = "a key is [time, value], [time, value, curve] or [time, value, curve, value1, value2]";
const char* const vectorKeyForm
    = "a key is [time, [x, y, z]], [time, [x, y, z], curve] or [time, [x, y, z], curve, "
      "[x, y, z], [x, y, z]]";

// Rejects a non-array or an empty array; returns the value itself so callers can take its size in
// the loop condition.
const json& keyArrayAt(const json& value, const std::string& path)
{
    if (!value.is_array() || value.empty()) {
        failAt(path, "a track is an array of at least one key");
    }
    return value;
}

// The key's time, checked against the time of the key before it.
std::int32_t keyTimeAt(const json& key, const std::string& keyPath, const std::vector<std::int32_t>& times)
{
    const std::int32_t time = timeAt(key[0], indexPath(keyPath, 0));
    // Equal times pass, so two keys may share a time; times 0, 500, 400 fail at the third key's
    // time, naming 400 and 500.
    if (!times.empty() && time < times.back()) {
        failAt(indexPath(keyPath, 0),
            "time " + std::to_string(time) + " lies before the previous key's " + std::to_string(times.back())
                + " (times never decrease)");
    }
    return time;
}

template <typename Value>
void appendCurve(ordered_json& key, std::uint8_t curve, const Value& value1, const Value& value2, bool plain,
    ordered_json (*toJson)(const Value&))
{
    // plain means both control values are zero. A plain linear key stays [time, value]; a plain
    // key of another curve becomes [time, value, curve]; any key with a control value gets all
    // five elements, even with a linear curve.
    if (!plain || curve != CurveLinear) {
        key.push_back(curveJson(curve));
    }
    if (!plain) {
        key.push_back(toJson(value1));
        key.push_back(toJson(value2));
    }
}

// Adapters with the exact signature that appendCurve takes as a function pointer.
ordered_json floatValueJson(const float& value)
{
    return floatJson(value);
}

ordered_json vectorValueJson(const D3DXVECTOR3& value)
{
    return vectorJson(value);
}

// Bit for bit, so that -0.0 is not taken for the 0 an omitted value stands for.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool isZero(const D3DXVECTOR3& v)
{
    return sameBits(v.x, 0.0f) && sameBits(v.y, 0.0f) && sameBits(v.z, 0.0f);
}

} // namespace

Controller1D scalarTrackAt(const json& value, const std::string& path)
{
    std::vector<std::int32_t> times;
    std::vector<Key1D> keys;
    for (std::size_t i = 0; i < keyArrayAt(value, path).size(); ++i) {
        const json& key = value[i];
        const std::string keyPath = indexPath(path, i);
        // Lengths 2, 3 and 5 match the three key forms; a length of 4 would carry a curve with
        // only one control value.
        if (!key.is_array() || (key.size() != 2 && key.size() != 3 && key.size() != 5)) {
            failAt(keyPath, scalarKeyForm);
        }
        times.push_back(keyTimeAt(key, keyPath, times));
        Key1D k;
        k.value = floatAt(key[1], indexPath(keyPath, 1));
        // A key without a curve is linear; with fewer than five elements, value1 and value2 stay
        // as Key1D sets them.
        k.type = key.size() >= 3 ? curveAt(key[2], indexPath(keyPath, 2)) : std::uint8_t { CurveLinear };
        if (key.size() == 5) {
            k.value1 = floatAt(key[3], indexPath(keyPath, 3));
            k.value2 = floatAt(key[4], indexPath(keyPath, 4));
        }
        keys.push_back(k);
    }
    Controller1D track;
    track.setKeys(std::move(times), std::move(keys));
    return track;
}

Controller3D vectorTrackAt(const json& value, const std::string& path)
{
    Controller3D track;
    // The per-component form: x, y and z are each read as a scalar track with its own times, so
    // the three need not share keys.
    if (value.is_object()) {
        requireMembers(value, path, { "x", "y", "z" });
        for (const char* axis : { "x", "y", "z" }) {
            // Each axis must be present; a missing one is reported at the member path it would
            // have.
            if (!value.contains(axis)) {
                failAt(memberPath(path, axis), "missing: a track by components gives x, y and z");
            }
        }
        track.setTracks(scalarTrackAt(value["x"], memberPath(path, "x")),
            scalarTrackAt(value["y"], memberPath(path, "y")),
            scalarTrackAt(value["z"], memberPath(path, "z")));
        return track;
    }
    std::vector<std::int32_t> times;
    std::vector<Key3D> keys;
    for (std::size_t i = 0; i < keyArrayAt(value, path).size(); ++i) {
        const json& key = value[i];
        const std::string keyPath = indexPath(path, i);
        if (!key.is_array() || (key.size() != 2 && key.size() != 3 && key.size() != 5)) {
            failAt(keyPath, vectorKeyForm);
        }
        times.push_back(keyTimeAt(key, keyPath, times));
        Key3D k;
        k.value = vectorAt(key[1], indexPath(keyPath, 1));
        k.type = key.size() >= 3 ? curveAt(key[2], indexPath(keyPath, 2)) : std::uint8_t { CurveLinear };
        if (key.size() == 5) {
            k.value1 = vectorAt(key[3], indexPath(keyPath, 3));
            k.value2 = vectorAt(key[4], indexPath(keyPath, 4));
        }
        keys.push_back(k);
    }
    track.setVectorKeys(std::move(times), std::move(keys));
    return track;
}

ordered_json scalarTrackJson(const Controller1D& track)
{
    ordered_json keys = ordered_json::array();
    for (std::size_t i = 0; i < track.keyCount(); ++i) {
        const Key1D& k = track.keys()[i];
        ordered_json key = ordered_json::array({ track.times()[i], floatJson(k.value) });
        // Compared bit for bit: a control value of -0.0 counts as set, so the key keeps all five
        // elements and reads back as -0.0 rather than the 0 an omitted value gives.
        appendCurve<float>(key, k.type, k.value1, k.value2,
            sameBits(k.value1, 0.0f) && sameBits(k.value2, 0.0f), floatValueJson);
        keys.push_back(std::move(key));
    }
    return keys;
}

ordered_json vectorTrackJson(const Controller3D& track)
{
    // A track built from three scalar tracks is written back in the component form, since its keys
    // are not shared.
    if (!track.vectorKeys()) {
        return ordered_json { { "x", scalarTrackJson(track.track(0)) },
            { "y", scalarTrackJson(track.track(1)) }, { "z", scalarTrackJson(track.track(2)) } };
    }
    ordered_json keys = ordered_json::array();
    for (std::size_t i = 0; i < track.times().size(); ++i) {
        const Key3D& k = track.keys()[i];
        ordered_json key = ordered_json::array({ track.times()[i], vectorJson(k.value) });
        appendCurve<D3DXVECTOR3>(
            key, k.type, k.value1, k.value2, isZero(k.value1) && isZero(k.value2), vectorValueJson);
        keys.push_back(std::move(key));
    }
    return keys;
}

bool isConstantTrack(const Controller1D& track, float value)
{
    // Only one key, at time 0, of curve hold, with the given value and zero control values, all
    // bit for bit; a one-key linear track of the same value is not constant and is still written
    // out.
    if (track.keyCount() != 1) {
        return false;
    }
    const Key1D& k = track.keys()[0];
    return track.times()[0] == 0 && k.type == CurveHold && sameBits(k.value, value)
        && sameBits(k.value1, 0.0f) && sameBits(k.value2, 0.0f);
}

bool isConstantTrack(const Controller3D& track, const D3DXVECTOR3& value)
{
    if (!track.vectorKeys() || track.times().size() != 1) {
        return false;
    }
    const Key3D& k = track.keys()[0];
    return track.times()[0] == 0 && k.type == CurveHold && sameBits(k.value.x, value.x)
        && sameBits(k.value.y, value.y) && sameBits(k.value.z, value.z) && isZero(k.value1)
        && isZero(k.value2);
}
