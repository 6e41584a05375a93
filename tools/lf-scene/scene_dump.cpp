// A scene file's records as the scene description that builds them again (see scene_json.h):
// members at their build defaults are left out, references use names where a name is given
// once and positions otherwise.
#include "mesh_json.h"
#include "object_kinds.h"
#include "scene_json.h"
#include "track_json.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Compares bit patterns, not values: -0.0 differs from 0.0, and a NaN equals a NaN with the same
// bits. A member is left out only when it would build back to exactly the same bits.
bool sameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0
        && std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

// The same bitwise test for one float: 0.0 counts as zero and -0.0 does not, so a negative-zero
// angle is still written.
bool isZero(float value)
{
    const float zero = 0;
    return std::memcmp(&value, &zero, sizeof value) == 0;
}

// Writes upper-case "#RRGGBB", the form rgbAt reads back. For example, {192, 176, 144} gives
// "#C0B090". The buffer holds the 7 characters plus the terminator.
std::string rgbText(const std::array<std::uint8_t, 3>& rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return text;
}

// How a list refers to its entries: by a name given once, else by position.
class References {
public:
    // Keeps every name in list order, so position i maps to its name, and counts how often each
    // name occurs. Entry needs a string member called name.
    template <typename Entry> explicit References(const std::vector<Entry>& entries)
    {
        for (const Entry& entry : entries) {
            ++uses_[entry.name];
            names_.push_back(entry.name);
        }
    }

    // Gives a name only when it is non-empty and occurs once in the list; otherwise it gives the
    // position as a number. For example, with names {"a", "b", "a"}, index 1 gives "b" and index 0
    // gives 0. An index at or past the end, such as a material index equal to the material count,
    // also gives the number.
    ordered_json operator()(std::size_t index) const
    {
        if (index < names_.size() && !names_[index].empty() && uses_.at(names_[index]) == 1) {
            return names_[index];
        }
        return index;
    }

private:
    std::vector<std::string> names_;
    std::map<std::string, int> uses_;
};

// Members at their defaults are left out: they build back to the same values.
void putTransform(ordered_json& out, const TransformDefaults& transform)
{
    // The values compared are those transformAt starts from: position zero, axis (0, 1, 0), angle
    // 0 and scale (1, 1, 1).
    if (!sameBits(transform.position, D3DXVECTOR3())) {
        out["position"] = vectorJson(transform.position);
    }
    if (!sameBits(transform.axis, D3DXVECTOR3(0, 1, 0))) {
        out["axis"] = vectorJson(transform.axis);
    }
    if (!isZero(transform.angle)) {
        out["angle"] = floatJson(transform.angle);
    }
    if (!sameBits(transform.scale, D3DXVECTOR3(1, 1, 1))) {
        out["scale"] = vectorJson(transform.scale);
    }
}

// Writes a track only when it is not a constant equal to what reading resets it to. Position and
// scale are compared with the transform (readObject resets them to it), roll and rotation with
// zero, fov and colour with the object's own value (readAim resets them to it). An empty result
// means the object gets no "tracks" member.
ordered_json tracksJson(const SceneFileObject& object)
{
    ordered_json tracks = ordered_json::object();
    const TmController& tm = object.tm;
    if (!isConstantTrack(tm.position, object.transform.position)) {
        tracks["position"] = vectorTrackJson(tm.position);
    }
    if (usesRollTrack(object.type) && !isConstantTrack(tm.roll, 0)) {
        tracks["roll"] = scalarTrackJson(tm.roll);
    }
    if (!usesRollTrack(object.type) && !isConstantTrack(tm.rotation, D3DXVECTOR3())) {
        tracks["rotation"] = vectorTrackJson(tm.rotation);
    }
    if (!isConstantTrack(tm.scale, object.transform.scale)) {
        tracks["scale"] = vectorTrackJson(tm.scale);
    }
    if (object.type == ObjectCamera && !isConstantTrack(object.fovTrack, object.fov)) {
        tracks["fov"] = scalarTrackJson(object.fovTrack);
    }
    if (isLight(object.type) && !isConstantTrack(object.colourTrack, object.colour)) {
        tracks["colour"] = vectorTrackJson(object.colourTrack);
    }
    return tracks;
}

void putTypeFields(ordered_json& out, const SceneFileObject& object, const SceneFile& file,
    const References& objects, const References& materials)
{
    const std::uint8_t code = object.type;
    // readSurface stores the material count when "material" is absent, so an index equal to the
    // count is left out. Any other index past the list is written as a number.
    if (hasMaterial(code) && object.materialIndex != file.materials.size()) {
        out["material"] = materials(object.materialIndex);
    }
    if (hasMaterial(code) && object.flags != 0) {
        out["flags"] = object.flags;
    }
    if (code == ObjectMesh || code == ObjectSkinnedMesh) {
        out["geometry"] = object.geometryName;
    }
    // Each bone's reference is always written, even when all its members are at their defaults and
    // it comes out as an empty object.
    for (const SceneFileBone& bone : object.bones) {
        ordered_json entry { { "object", objects(bone.objectIndex) },
            { "reference", ordered_json::object() } };
        putTransform(entry["reference"], bone.reference);
        out["bones"].push_back(std::move(entry));
    }
    if (code == ObjectSprite) {
        out["width"] = floatJson(object.width);
        out["height"] = floatJson(object.height);
    }
    if (isLight(code)) {
        out["colour"] = vectorJson(object.colour);
    }
    if (hasTarget(code) && object.targetIndex != noObjectIndex) {
        out["target"] = objects(object.targetIndex);
    }
    if (code == ObjectCamera) {
        out["fov"] = floatJson(object.fov);
        out["far"] = floatJson(object.farPlane);
    }
    if (code == ObjectMappedLight) {
        out["cone"] = floatJson(object.coneAngle);
    }
    if (code == ObjectSpotLight) {
        out["theta"] = floatJson(object.theta);
        out["phi"] = floatJson(object.phi);
    }
    if (code == ObjectForce) {
        // A force keeps its flag byte as the "point" member: any non-zero value is written as
        // true, which reads back as 1.
        out["point"] = object.flags != 0;
    }
    // The first linked index is the emitter and the rest are forces, the order readParticleLinks
    // stores them in.
    for (std::size_t i = 0; i < object.objectIndices.size(); ++i) {
        if (i == 0) {
            out["emitter"] = objects(object.objectIndices[0]);
        } else {
            out["forces"].push_back(objects(object.objectIndices[i]));
        }
    }
}

ordered_json objectJson(const SceneFileObject& object, const SceneFile& file, const References& objects,
    const References& materials)
{
    const ObjectKind* kind = objectKindOf(object.type);
    ordered_json out;
    if (!object.name.empty()) {
        out["name"] = object.name;
    }
    // The raw numeric code is written only when objectKindOf knows no kind for it; kindAt reads
    // back names only.
    out["type"] = kind ? ordered_json(kind->name) : ordered_json(object.type);
    if (object.parentIndex != noObjectIndex) {
        out["parent"] = objects(object.parentIndex);
    }
    putTransform(out, object.transform);
    // The euler order is written only for objects that take rotation tracks, and only when it
    // differs from its default 0.
    if (hasTransformBlock(object.type) && !usesRollTrack(object.type) && object.tm.eulerOrder != 0) {
        out["euler_order"] = object.tm.eulerOrder;
    }
    putTypeFields(out, object, file, objects, materials);
    if (hasTransformBlock(object.type)) {
        if (ordered_json tracks = tracksJson(object); !tracks.empty()) {
            out["tracks"] = std::move(tracks);
        }
    }
    return out;
}

ordered_json materialJson(const SceneFileMaterial& material)
{
    ordered_json out { { "name", material.name }, { "diffuse", rgbText(material.diffuse) },
        { "ambient", rgbText(material.ambient) } };
    if (!material.texture.empty()) {
        out["texture"] = material.texture;
    }
    if (!isConstantTrack(material.translucency, 1.0f)) {
        out["translucency"] = scalarTrackJson(material.translucency);
    }
    return out;
}

} // namespace

// Both reference tables are built once over the whole file, so each object or material is referred
// to the same way wherever it appears. "loop" is always written, "materials" only when there are
// any, and "objects" always as an array.
ordered_json sceneJson(const SceneFile& file)
{
    const References objects(file.objects);
    const References materials(file.materials);
    ordered_json out { { "loop", file.loopLength } };
    if (!file.materials.empty()) {
        for (const SceneFileMaterial& material : file.materials) {
            out["materials"].push_back(materialJson(material));
        }
    }
    out["objects"] = ordered_json::array();
    for (const SceneFileObject& object : file.objects) {
        out["objects"].push_back(objectJson(object, file, objects, materials));
    }
    return out;
}
