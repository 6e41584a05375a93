/*
 * Reads a JSON scene description into scene-file records and geometry files, and fails with the
 * JSON path of the first problem it finds. SceneReader's constructor does all the work in passes.
 * It reads the materials first, then every object's name and type so that references may point
 * forwards, then each object's members. After that it checks for a camera and the player's
 * structure rules, resolves the deferred bone lists (their rest poses walk whole parent chains),
 * finishes the deferred meshes (axis weights need bone rest positions), and finally matches mesh
 * kinds to weighted or plain geometry. sceneAt runs the reader and moves its result out.
 */
#include "scene_json.h"

#include "bone_pose.h"
#include "mesh_json.h"
#include "object_kinds.h"
#include "scene/files/scene_structure.h"
#include "track_json.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace {

// The default for a camera's fov and a mapped light's cone when the description gives none.
constexpr float quarterTurn = 0.7853982f; // pi / 4
// Stored in a NameIndex for a name entered twice; positions are never negative, so it cannot clash
// with one.
constexpr int ambiguous = -1;

// Name -> position, or `ambiguous` for a name given more than once.
using NameIndex = std::map<std::string, int>;

// The first entry of a name stores its position, and any later entry overwrites it with ambiguous,
// so a third use leaves it ambiguous. Unnamed entries are entered under the empty name like any
// other.
void enter(NameIndex& names, const std::string& name, int index)
{
    const auto [it, added] = names.emplace(name, index);
    if (!added) {
        it->second = ambiguous;
    }
}

// A non-string value becomes empty text and fails the length check. The checks after parsing
// accept only '#' followed by exactly six hex digits. For example, "#C0B090" gives word 0xC0B090,
// which splits into bytes 0xC0, 0xB0 and 0x90.
std::array<std::uint8_t, 3> rgbAt(const json& value, const std::string& path)
{
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    std::uint32_t word = 0;
    const char* digits = text.data() + 1;
    const auto [end, error] = std::from_chars(digits, text.data() + text.size(), word, 16);
    if (text.size() != 7 || text[0] != '#' || error != std::errc() || end != text.data() + text.size()) {
        failAt(path, "a colour is \"#RRGGBB\"");
    }
    return { static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
        static_cast<std::uint8_t>(word) };
}

// A geometry name becomes a file name in the output folder.
std::string geometryNameAt(const json& value, const std::string& path)
{
    const std::string name = shortTextAt(value, path);
    // Rejects names that would point outside the output folder or at it: empty, "." and "..", and
    // any containing '/', '\\' or NUL. The explicit length 3 keeps the NUL inside the set, since a
    // plain literal would stop at it.
    if (name.empty() || name == "." || name == ".."
        || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        failAt(path, "a geometry name is a file name (not empty, no '/', '\\' or zero byte)");
    }
    return name;
}

// Starts from axis (0, 1, 0) and scale (1, 1, 1), the values scene_dump leaves out; each member
// that is present overrides its default. Unknown members are not rejected here, so callers run
// requireMembers first.
TransformDefaults transformAt(const json& object, const std::string& path)
{
    TransformDefaults transform;
    transform.axis = D3DXVECTOR3(0, 1, 0);
    transform.scale = D3DXVECTOR3(1, 1, 1);
    if (const json& value = memberOf(object, "position"); !value.is_null()) {
        transform.position = vectorAt(value, memberPath(path, "position"));
    }
    if (const json& value = memberOf(object, "axis"); !value.is_null()) {
        transform.axis = vectorAt(value, memberPath(path, "axis"));
    }
    if (const json& value = memberOf(object, "angle"); !value.is_null()) {
        transform.angle = floatAt(value, memberPath(path, "angle"));
    }
    if (const json& value = memberOf(object, "scale"); !value.is_null()) {
        transform.scale = vectorAt(value, memberPath(path, "scale"));
    }
    // The player uses the axis as stored (one that is not a unit vector also scales and skews
    // the object); any axis it loads is taken, so that every scene dump builds again.
    return transform;
}

const ObjectKind& kindAt(const json& object, const std::string& path)
{
    const json& type = memberOf(object, "type");
    // A non-string "type" is looked up as the empty name. The list of kinds in the message is
    // written out by hand.
    const ObjectKind* kind = objectKindNamed(type.is_string() ? type.get<std::string>() : "");
    if (!kind) {
        failAt(memberPath(path, "type"),
            "expected one of: node, mesh, skinned_mesh, sprite, camera, point_light, "
            "spot_light, directional_light, mapped_light, force, particle_system");
    }
    return *kind;
}

// An absent or null member gives the default; a present member must read as a float.
float floatOr(const json& object, const char* name, const std::string& path, float otherwise)
{
    const json& value = memberOf(object, name);
    return value.is_null() ? otherwise : floatAt(value, memberPath(path, name));
}

// All reading happens in the constructor; take then moves the build out, so it yields the result
// once.
class SceneReader {
public:
    explicit SceneReader(const json& description);
    SceneBuild take() { return std::move(build_); }

private:
    // Holds a pointer into the description JSON, so it is valid only while the description lives.
    // The constructor resolves every entry before it returns.
    struct PendingBones {
        std::size_t object;
        const json* bones;
        std::string path;
    };
    // The parsed mesh waits here until the bones are read, because weights along an axis need the
    // bones' rest positions.
    struct PendingMesh {
        std::size_t object;
        MeshDescription mesh;
        std::string path;
    };

    void readMaterials(const json& list);
    void readObject(const json& value, std::size_t index);
    void readTypeFields(const json& value, std::size_t index, const ObjectKind& kind);
    void readSurface(const json& value, std::size_t index);
    void readMesh(const json& value, std::size_t index);
    void readAim(const json& value, std::size_t index, const ObjectKind& kind);
    void readTracks(
        const json& value, const std::string& path, const ObjectKind& kind, SceneFileObject& object);
    void readParticleLinks(const json& value, const std::string& path, SceneFileObject& object);
    std::uint16_t objectAt(const json& value, const std::string& path) const;
    std::uint16_t forceAt(const json& value, const std::string& path) const;
    std::uint16_t materialAt(const json& value, const std::string& path) const;
    void checkStructure() const;
    void readBones(const PendingBones& pending);
    void finishMesh(PendingMesh& pending);
    void checkGeometryKinds() const;

    SceneBuild build_;
    NameIndex materialNames_;
    NameIndex objectNames_;
    std::vector<std::string> objectPaths_;
    std::vector<PendingBones> pendingBones_;
    std::vector<PendingMesh> pendingMeshes_;
    std::map<std::string, std::string> geometryDefinedAt_; // name -> path of the defining mesh
};

SceneReader::SceneReader(const json& description)
{
    // Only these three top-level members are allowed.
    requireMembers(description, "", { "loop", "materials", "objects" });
    const json& loop = memberOf(description, "loop");
    if (loop.is_null()) {
        failAt("loop", "missing: the loop length in milliseconds");
    }
    build_.file.loopLength = timeAt(loop, "loop");
    if (build_.file.loopLength <= 0) {
        failAt("loop", "the loop length is above 0");
    }
    readMaterials(memberOf(description, "materials"));

    const json& objects = memberOf(description, "objects");
    // Positions must stay below noObjectIndex, which marks "no object" in parent and target
    // fields.
    if (!objects.is_array() || objects.empty() || objects.size() >= noObjectIndex) {
        failAt("objects", "expected an array of 1 to 65534 objects");
    }
    // Names and types first, so that references may point forwards.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        objectPaths_.push_back(indexPath("objects", i));
        if (!objects[i].is_object()) {
            failAt(objectPaths_[i], "expected an object");
        }
        // After this pass the object list has its final size, so objectAt's range check in the
        // later passes covers every object.
        SceneFileObject& object = build_.file.objects.emplace_back();
        object.type = kindAt(objects[i], objectPaths_[i]).code;
        const json& name = memberOf(objects[i], "name");
        object.name = name.is_null() ? "" : shortTextAt(name, memberPath(objectPaths_[i], "name"));
        // Every name is entered before any object's members are read, so a parent, target or bone
        // may name a later object.
        enter(objectNames_, object.name, static_cast<int>(i));
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        readObject(objects[i], i);
    }
    bool camera = false;
    for (const SceneFileObject& object : build_.file.objects) {
        camera = camera || object.type == ObjectCamera;
    }
    if (!camera) {
        failAt("objects", "the scene has no camera; the player shows a scene through one");
    }
    // Before the bones are read: their rest poses walk the chains of parents.
    checkStructure();
    for (const PendingBones& pending : pendingBones_) {
        readBones(pending);
    }
    // Meshes come after bones, because finishMesh reads each skinned mesh's resolved bone list.
    for (PendingMesh& pending : pendingMeshes_) {
        finishMesh(pending);
    }
    // This runs last, once every defining mesh has added its geometry to build_.geometries.
    checkGeometryKinds();
}

void SceneReader::readMaterials(const json& list)
{
    // An absent list leaves the scene with no materials.
    if (list.is_null()) {
        return;
    }
    // At most 65535 materials, so every position and the count itself (used as "no material") fit
    // a uint16.
    if (!list.is_array() || list.size() > 0xFFFF) {
        failAt("materials", "expected an array of at most 65535 materials");
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path = indexPath("materials", i);
        const json& value = list[i];
        requireMembers(value, path, { "name", "diffuse", "ambient", "texture", "translucency" });
        SceneFileMaterial material;
        const json& name = memberOf(value, "name");
        material.name = name.is_null() ? "" : shortTextAt(name, memberPath(path, "name"));
        const json& diffuse = memberOf(value, "diffuse");
        material.diffuse = diffuse.is_null() ? std::array<std::uint8_t, 3> { 255, 255, 255 }
                                             : rgbAt(diffuse, memberPath(path, "diffuse"));
        const json& ambient = memberOf(value, "ambient");
        // Ambient defaults to the diffuse as already resolved, which is white when diffuse is also
        // absent, so diffuse must be read first.
        material.ambient = ambient.is_null() ? material.diffuse : rgbAt(ambient, memberPath(path, "ambient"));
        const json& texture = memberOf(value, "texture");
        material.texture = texture.is_null() ? "" : shortTextAt(texture, memberPath(path, "texture"));
        if (const json& track = memberOf(value, "translucency"); !track.is_null()) {
            material.translucency = scalarTrackAt(track, memberPath(path, "translucency"));
        }
        // Names are entered even when empty or repeated; repeats become ambiguous and can then be
        // referred to only by position.
        enter(materialNames_, material.name, static_cast<int>(i));
        build_.file.materials.push_back(std::move(material));
    }
}

void SceneReader::readObject(const json& value, std::size_t index)
{
    const std::string& path = objectPaths_[index];
    SceneFileObject& object = build_.file.objects[index];
    const ObjectKind* kind = &kindAt(value, path);
    std::vector<std::string> allowed = { "name", "type", "parent", "position", "axis", "angle", "scale" };
    // "tracks" and "euler_order" are allowed only for kinds that list tracks, and each kind adds
    // its own members.
    if (!kind->tracks.empty()) {
        allowed.insert(allowed.end(), { "tracks", "euler_order" });
    }
    allowed.insert(allowed.end(), kind->members.begin(), kind->members.end());
    requireMembers(value, path, allowed);

    object.type = kind->code;
    if (const json& parent = memberOf(value, "parent"); !parent.is_null()) {
        object.parentIndex = objectAt(parent, memberPath(path, "parent"));
    }
    object.transform = transformAt(value, path);
    // Position and scale tracks start as constants of the transform, so an object without tracks
    // stays where its transform puts it. scene_dump leaves such constant tracks out.
    object.tm.position.resetToConstant(object.transform.position);
    object.tm.scale.resetToConstant(object.transform.scale);
    if (const json& order = memberOf(value, "euler_order"); !order.is_null()) {
        object.tm.eulerOrder
            = static_cast<std::int32_t>(integerAt(order, memberPath(path, "euler_order"), 0, 8));
    }
    // Type fields come before tracks because readAim resets the fov and colour tracks to
    // constants, which a "tracks" member then overrides.
    readTypeFields(value, index, *kind);
    if (const json& tracks = memberOf(value, "tracks"); !tracks.is_null()) {
        readTracks(tracks, memberPath(path, "tracks"), *kind, object);
    }
}

void SceneReader::readTypeFields(const json& value, std::size_t index, const ObjectKind& kind)
{
    const std::uint8_t code = kind.code;
    if (hasMaterial(code)) {
        readSurface(value, index);
    }
    if (code == ObjectMesh || code == ObjectSkinnedMesh) {
        readMesh(value, index);
    }
    if (code == ObjectSprite) {
        build_.file.objects[index].width = floatOr(value, "width", objectPaths_[index], 1);
        build_.file.objects[index].height = floatOr(value, "height", objectPaths_[index], 1);
    }
    if (hasTarget(code) || isLight(code)) {
        readAim(value, index, kind);
    }
    if (code == ObjectForce) {
        const json& point = memberOf(value, "point");
        // Flags become 1 when "point" is true and 0 when it is absent or false.
        build_.file.objects[index].flags
            = !point.is_null() && boolAt(point, memberPath(objectPaths_[index], "point")) ? 1 : 0;
    }
    if (code == ObjectParticleSystem) {
        readParticleLinks(value, objectPaths_[index], build_.file.objects[index]);
    }
}

void SceneReader::readSurface(const json& value, std::size_t index)
{
    const std::string& path = objectPaths_[index];
    SceneFileObject& object = build_.file.objects[index];
    const json& material = memberOf(value, "material");
    // Without a material the player falls back to its default one.
    object.materialIndex = material.is_null() ? static_cast<std::uint16_t>(build_.file.materials.size())
                                              : materialAt(material, memberPath(path, "material"));
    if (const json& flags = memberOf(value, "flags"); !flags.is_null()) {
        // The flag byte is taken as given, from 0 to 255.
        object.flags = static_cast<std::uint8_t>(integerAt(flags, memberPath(path, "flags"), 0, 255));
    }
}

void SceneReader::readMesh(const json& value, std::size_t index)
{
    const std::string& path = objectPaths_[index];
    SceneFileObject& object = build_.file.objects[index];
    const json& geometry = memberOf(value, "geometry");
    if (geometry.is_null()) {
        failAt(memberPath(path, "geometry"), "missing: the name of the mesh's geometry file");
    }
    object.geometryName = geometryNameAt(geometry, memberPath(path, "geometry"));
    if (const json& mesh = memberOf(value, "mesh"); !mesh.is_null()) {
        const std::string meshPath = memberPath(path, "mesh");
        // A geometry name is defined by at most one mesh; other objects that share it leave out
        // "mesh".
        const auto [it, added] = geometryDefinedAt_.emplace(object.geometryName, meshPath);
        if (!added) {
            failAt(meshPath, "geometry \"" + object.geometryName + "\" is already defined by " + it->second);
        }
        // The mesh is parsed now, so its errors come in description order; its weights are
        // finished after the bones.
        pendingMeshes_.push_back({ index, meshAt(mesh, meshPath), meshPath });
    }
    if (object.type == ObjectSkinnedMesh) {
        const json& bones = memberOf(value, "bones");
        // A skinned mesh needs an array of 1 to 4 bones. Only the pointer is kept, and the bones
        // are read after checkStructure.
        if (!bones.is_array() || bones.empty() || bones.size() > 4) {
            failAt(memberPath(path, "bones"), "a skinned mesh has 1 to 4 bones");
        }
        pendingBones_.push_back({ index, &bones, memberPath(path, "bones") });
    }
}

// Cameras and lights: their target, lens, colour and cone.
void SceneReader::readAim(const json& value, std::size_t index, const ObjectKind& kind)
{
    const std::string& path = objectPaths_[index];
    SceneFileObject& object = build_.file.objects[index];
    if (hasTarget(kind.code)) {
        const json& target = memberOf(value, "target");
        // Kinds with a target must name one.
        if (target.is_null()) {
            failAt(memberPath(path, "target"),
                "missing: a " + std::string(kind.name) + " is aimed at a target object");
        }
        object.targetIndex = objectAt(target, memberPath(path, "target"));
    }
    if (kind.code == ObjectCamera) {
        object.fov = floatOr(value, "fov", path, quarterTurn);
        object.farPlane = floatOr(value, "far", path, 1000);
        // The fov track starts as a constant of the fov, so a description without an "fov" track
        // keeps the lens fixed.
        object.fovTrack = Controller1D(object.fov);
    }
    if (isLight(kind.code)) {
        const json& colour = memberOf(value, "colour");
        object.colour
            = colour.is_null() ? D3DXVECTOR3(1, 1, 1) : vectorAt(colour, memberPath(path, "colour"));
        // Likewise, the colour track starts as a constant of the colour.
        object.colourTrack = Controller3D(object.colour);
    }
    if (kind.code == ObjectMappedLight) {
        object.coneAngle = floatOr(value, "cone", path, quarterTurn);
    }
    if (kind.code == ObjectSpotLight) {
        object.theta = floatOr(value, "theta", path, 0.5f);
        object.phi = floatOr(value, "phi", path, 1.0f);
    }
}

void SceneReader::readTracks(
    const json& value, const std::string& path, const ObjectKind& kind, SceneFileObject& object)
{
    // requireMembers limits the names to the kind's tracks. Any name that passes and is none of
    // the five below is taken as the colour track.
    requireMembers(value, path, kind.tracks);
    for (const auto& [name, track] : value.items()) {
        const std::string trackPath = memberPath(path, name);
        if (name == "position") {
            object.tm.position = vectorTrackAt(track, trackPath);
        } else if (name == "rotation") {
            object.tm.rotation = vectorTrackAt(track, trackPath);
        } else if (name == "scale") {
            object.tm.scale = vectorTrackAt(track, trackPath);
        } else if (name == "roll") {
            object.tm.roll = scalarTrackAt(track, trackPath);
        } else if (name == "fov") {
            object.fovTrack = scalarTrackAt(track, trackPath);
        } else {
            object.colourTrack = vectorTrackAt(track, trackPath);
        }
    }
}

void SceneReader::readParticleLinks(const json& value, const std::string& path, SceneFileObject& object)
{
    const json& emitter = memberOf(value, "emitter");
    const json& forces = memberOf(value, "forces");
    if (!emitter.is_null()) {
        // The emitter, when given, is stored first, and scene_dump reads index 0 back as the
        // emitter.
        object.objectIndices.push_back(forceAt(emitter, memberPath(path, "emitter")));
    }
    if (forces.is_null()) {
        return;
    }
    const std::string forcesPath = memberPath(path, "forces");
    // At most 254 forces, so together with the emitter the list holds at most 255 entries.
    if (!forces.is_array() || forces.size() > 254) {
        failAt(forcesPath, "expected an array of at most 254 forces");
    }
    if (!forces.empty() && emitter.is_null()) {
        failAt(forcesPath,
            "forces act only with an emitter (the player takes the first listed force as the emitter)");
    }
    for (std::size_t i = 0; i < forces.size(); ++i) {
        object.objectIndices.push_back(forceAt(forces[i], indexPath(forcesPath, i)));
    }
}

std::uint16_t SceneReader::objectAt(const json& value, const std::string& path) const
{
    const std::size_t count = build_.file.objects.size();
    if (!value.is_string()) {
        // A non-string reference must be an integer position from 0 to count - 1.
        return static_cast<std::uint16_t>(integerAt(value, path, 0, static_cast<std::int64_t>(count) - 1));
    }
    const std::string name = value.get<std::string>();
    // Names were entered in the first pass, so forward references resolve. Unknown and ambiguous
    // names fail.
    const auto it = objectNames_.find(name);
    if (it == objectNames_.end()) {
        failAt(path, "no object named \"" + name + "\"");
    }
    if (it->second == ambiguous) {
        failAt(path, "more than one object is named \"" + name + "\"; refer to it by its position");
    }
    return static_cast<std::uint16_t>(it->second);
}

std::uint16_t SceneReader::forceAt(const json& value, const std::string& path) const
{
    const std::uint16_t index = objectAt(value, path);
    // The types were set in the first pass, so a force listed later in the description is
    // recognised.
    if (build_.file.objects[index].type != ObjectForce) {
        failAt(path,
            "\"" + build_.file.objects[index].name + "\" is a "
                + objectKindOf(build_.file.objects[index].type)->name + ", not a force");
    }
    return index;
}

std::uint16_t SceneReader::materialAt(const json& value, const std::string& path) const
{
    if (!value.is_string()) {
        // A position past the materials is kept: the player draws with its default material.
        return static_cast<std::uint16_t>(integerAt(value, path, 0, 0xFFFF));
    }
    const std::string name = value.get<std::string>();
    // Materials are all read before any object, so every material name is known here.
    const auto it = materialNames_.find(name);
    if (it == materialNames_.end()) {
        failAt(path, "no material named \"" + name + "\"");
    }
    if (it->second == ambiguous) {
        failAt(path, "more than one material is named \"" + name + "\"; refer to it by its position");
    }
    return static_cast<std::uint16_t>(it->second);
}

// The player's own check of the links between objects (a tree of parents, targets, particle
// forces, the mapped-light count), so that lf-scene writes no scene the player refuses. Bone
// lists are read afterwards and hold 1 to 4 named objects, which the player takes.
void SceneReader::checkStructure() const
{
    if (const std::optional<SceneStructureFault> fault = findStructureFault(build_.file)) {
        const auto id = static_cast<std::size_t>(fault->id);
        // A fault id that is a valid object position points the error at that object. Any other
        // id, such as -1, points it at "objects".
        const std::string path = fault->id >= 0 && id < objectPaths_.size() ? objectPaths_[id] : "objects";
        failAt(path, "the player refuses the scene: " + fault->reason);
    }
}

void SceneReader::readBones(const PendingBones& pending)
{
    SceneFileObject& mesh = build_.file.objects[pending.object];
    for (std::size_t i = 0; i < pending.bones->size(); ++i) {
        const json& value = (*pending.bones)[i];
        const std::string path = indexPath(pending.path, i);
        requireMembers(value, path, { "object", "reference" });
        const json& object = memberOf(value, "object");
        if (object.is_null()) {
            failAt(memberPath(path, "object"), "missing: the object that moves this bone");
        }
        SceneFileBone bone;
        bone.objectIndex = objectAt(object, memberPath(path, "object"));
        if (const json& reference = memberOf(value, "reference"); !reference.is_null()) {
            // A given reference may hold only the four transform members.
            requireMembers(
                reference, memberPath(path, "reference"), { "position", "axis", "angle", "scale" });
            bone.reference = transformAt(reference, memberPath(path, "reference"));
        } else if (const auto reference = boneReference(restWorld(build_.file.objects, pending.object),
                       restWorld(build_.file.objects, bone.objectIndex))) {
            bone.reference = *reference;
        } else {
            failAt(path, "the bone's rest pose is scaled unevenly or mirrored; give its \"reference\"");
        }
        mesh.bones.push_back(bone);
    }
}

void SceneReader::finishMesh(PendingMesh& pending)
{
    const SceneFileObject& object = build_.file.objects[pending.object];
    GeometryFile& geometry = pending.mesh.geometry;
    // Geometry counts as weighted when it has three weights per vertex or is to be weighted along
    // an axis.
    const bool weighted = geometry.weightCount == 3 || pending.mesh.weightAxis;
    if (object.type == ObjectMesh && weighted) {
        failAt(memberPath(pending.path, "weights"), "only a skinned mesh's vertices have weights");
    }
    if (object.type == ObjectSkinnedMesh && !weighted) {
        failAt(pending.path, "a skinned mesh's vertices need \"weights\": per vertex, or {\"along\": \"y\"}");
    }
    // Each bone's rest position is taken in the mesh's rest frame, keeping x, y or z for axis 0, 1
    // or 2. The coordinates must strictly increase in bone order: y values 0, 1, 2.5 pass, 0, 1, 1
    // fail, and the negated comparison also fails a NaN.
    if (pending.mesh.weightAxis) {
        const int axis = *pending.mesh.weightAxis;
        const D3DXMATRIX meshRest = restWorld(build_.file.objects, pending.object);
        std::vector<float> coordinates;
        for (const SceneFileBone& bone : object.bones) {
            const D3DXVECTOR3 rest
                = restPositionIn(meshRest, restWorld(build_.file.objects, bone.objectIndex));
            coordinates.push_back(axis == 0 ? rest.x : axis == 1 ? rest.y : rest.z);
            if (coordinates.size() > 1 && !(coordinates.back() > coordinates[coordinates.size() - 2])) {
                failAt(memberPath(memberPath(pending.path, "weights"), "along"),
                    "the bones' rest positions must increase along the axis in bone order");
            }
        }
        weightAlongAxis(geometry, axis, coordinates);
    }
    // Geometries are added in the order of the meshes that define them.
    build_.geometries.push_back({ object.geometryName, std::move(geometry) });
}

// A mesh draws only plain geometry and a skinned mesh only weighted geometry.
void SceneReader::checkGeometryKinds() const
{
    std::map<std::string, bool> weighted;
    for (const GeometryOutput& output : build_.geometries) {
        // A geometry counts as weighted when it has three weights per vertex, which finishMesh has
        // already settled.
        weighted[output.name] = output.geometry.weightCount == 3;
    }
    for (std::size_t i = 0; i < build_.file.objects.size(); ++i) {
        const SceneFileObject& object = build_.file.objects[i];
        const auto it = weighted.find(object.geometryName);
        // Meshes that share a geometry defined by another object are checked too; a geometry name
        // with no defining mesh in this description is skipped.
        if ((object.type != ObjectMesh && object.type != ObjectSkinnedMesh) || it == weighted.end()) {
            continue;
        }
        if (it->second != (object.type == ObjectSkinnedMesh)) {
            failAt(memberPath(objectPaths_[i], "geometry"),
                "\"" + object.geometryName + "\" "
                    + (it->second ? "has weights; a mesh needs a geometry without"
                                  : "has no weights; a skinned mesh needs them"));
        }
    }
}

} // namespace

SceneBuild sceneAt(const json& description)
{
    return SceneReader(description).take();
}
