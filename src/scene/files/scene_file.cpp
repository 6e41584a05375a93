/*
 * Converts a scene file between its bytes and SceneFile records, in both directions. readSceneFile
 * reads a fixed header (magic, version, material count, object count, loop length), then the
 * material records, then the object records. writeSceneFile emits the same layout in the same
 * order. An object record is the common head (type, name, parent index, transform), then the
 * type's leading fields, then its tracks; readLeadingFields and writeLeadingFields mirror each
 * other field for field, and each track is read and written by its own controller. On write,
 * openRecord reserves each record's size prefix and closeRecord patches it once the record's bytes
 * are appended.
 */
#include "scene/files/scene_file.h"

#include "common/text_failure.h"
#include "data/byte_reader.h"
#include "data/byte_writer.h"
#include "data/vector_bytes.h"

#include <cstdio>

// Every record starts with its size: the next record starts at (record start) + 4 + size,
// whatever the record's reader consumed, so a short size moves the cursor back and a long
// one skips bytes. Reads past the end of the file raise "Damaged data".

namespace {


// Three raw bytes in r, g, b order, the same layout writeMaterial appends with out.insert.
std::array<std::uint8_t, 3> readColourBytes(ByteReader& reader)
{
    std::array<std::uint8_t, 3> rgb{};
    reader.readBytes(rgb.data(), rgb.size());
    return rgb;
}

// i is the material's position among the materials and serves only as the id in scene errors. The
// type byte must be the material code, so an object record in the material section is refused
// before any of its fields is read.
SceneFileMaterial readMaterial(ByteReader& reader, const std::string& sceneName, int i)
{
    if (reader.readU8() != ObjectMaterialRecord) {
        raiseFailure(sceneErrorText(sceneName, "Material expected, but unrecognized object found", i));
    }
    SceneFileMaterial material;
    material.name = reader.readString();
    material.diffuse = readColourBytes(reader);
    material.ambient = readColourBytes(reader);
    material.texture = reader.readString();
    // Read last, matching writeMaterial, which writes the translucency block after the texture
    // name.
    material.translucency.readBlock(reader, 1.0f);
    return material;
}

// The fields between the head and the transform block, in file order.
void readLeadingFields(ByteReader& reader, SceneFileObject& object)
{
    // The two prefixes never overlap: no type that hasMaterial accepts is also a light, so at most
    // one of them is read.
    const std::uint8_t type = object.type;
    if (hasMaterial(type)) {
        object.flags = reader.readU8();
        object.materialIndex = reader.readU16();
    }
    if (isLight(type)) {
        object.colour = readVector(reader);
    }
    switch (type) {
    case ObjectMesh:
        object.geometryName = reader.readString();
        break;
    case ObjectSkinnedMesh: {
        // The bone count is a single byte, so a skinned mesh has at most 255 bones. The count
        // comes before the geometry name, and each bone's index and reference transform come after
        // it.
        object.bones.resize(reader.readU8());
        object.geometryName = reader.readString();
        for (SceneFileBone& bone : object.bones) {
            bone.objectIndex = reader.readU16();
            bone.reference = TransformDefaults::read(reader);
        }
        break;
    }
    case ObjectSprite:
        object.width = reader.readF32();
        object.height = reader.readF32();
        break;
    case ObjectCamera:
        object.targetIndex = reader.readU16();
        object.fov = reader.readF32();
        object.farPlane = reader.readF32();
        break;
    case ObjectMappedLight:
        object.targetIndex = reader.readU16();
        object.coneAngle = reader.readF32();
        break;
    case ObjectSpotLight:
        object.targetIndex = reader.readU16();
        object.theta = reader.readF32();
        object.phi = reader.readF32();
        break;
    case ObjectDirectionalLight:
        object.targetIndex = reader.readU16();
        break;
    case ObjectForce:
        object.flags = reader.readU8();
        break;
    case ObjectParticleSystem: {
        // A count byte followed by that many 16-bit indices; a count of zero leaves the list
        // empty.
        object.objectIndices.resize(reader.readU8());
        for (std::uint16_t& index : object.objectIndices) {
            index = reader.readU16();
        }
        break;
    }
    // Type 0 has no leading fields. Material and unknown codes never get here, because readObject
    // refuses them first.
    default:
        break;
    }
}

// i is the record's position among the objects and is reported as the id in scene errors.
SceneFileObject readObject(ByteReader& reader, const std::string& sceneName, int i)
{
    SceneFileObject object;
    object.type = reader.readU8();
    object.name = reader.readString();
    object.parentIndex = reader.readU16();
    // The whole head, transform included, is read before the type is checked. A head that runs
    // past the end of the data therefore raises "Damaged data" rather than a type error.
    object.transform = TransformDefaults::read(reader);
    if (object.type > lastObjectType) {
        char reason[32];
        // Two upper-case hex digits, so type 12 gives "Unrecognized object 0C"; the text fits
        // easily in the 32-byte buffer.
        std::snprintf(reason, sizeof reason, "Unrecognized object %02X", object.type);
        raiseFailure(sceneErrorText(sceneName, reason, i));
    }
    if (object.type == ObjectMaterialRecord) {
        raiseFailure(sceneErrorText(sceneName, "Object expected, but material found", i));
    }
    readLeadingFields(reader, object);
    if (hasTransformBlock(object.type)) {
        // The head's transform supplies the track's default values, and target-owning types keep a
        // roll track in place of euler angles.
        object.tm.readBlock(reader, object.transform, usesRollTrack(object.type));
    }
    if (object.type == ObjectCamera) {
        // The fov and colour read among the leading fields become the defaults of these two
        // tracks.
        object.fovTrack.readBlock(reader, object.fov);
    }
    if (isLight(object.type)) {
        object.colourTrack.readBlock(reader, object.colour);
    }
    return object;
}

} // namespace

std::string sceneErrorText(const std::string& sceneName, const std::string& reason, int id)
{
    return "Scene \"" + sceneName + "\" is damaged\r\n" + reason + " (id " + std::to_string(id) + ")";
}

SceneFile readSceneFile(std::span<const std::uint8_t> bytes, const std::string& sceneName)
{
    ByteReader reader(bytes.data(), bytes.size());
    // All 14 header bytes are read before any check, so a file shorter than the header raises
    // "Damaged data" rather than a format error.
    const std::uint32_t magic = reader.readU32();
    const std::uint16_t version = reader.readU16();
    const std::uint16_t materialCount = reader.readU16();
    const std::uint16_t objectCount = reader.readU16();
    SceneFile file;
    file.loopLength = reader.readI32();
    if (magic != sceneFileMagic) {
        // The magic itself is passed as the id, so the error shows it as a signed decimal number.
        raiseFailure(sceneErrorText(sceneName, "Unrecognized scene file format", static_cast<std::int32_t>(magic)));
    }
    if (version != sceneFileVersion) {
        raiseFailure(sceneErrorText(sceneName, "Unsupported scene file format version", version));
    }
    // Each record is preceded by its size, and the cursor is then placed at start + 4 + size. For
    // example, a record at offset 14 with size 20 puts the next record at 38.
    for (int i = 0; i < materialCount; ++i) {
        const std::size_t start = reader.position();
        const std::uint32_t size = reader.readU32();
        file.materials.push_back(readMaterial(reader, sceneName, i));
        reader.seek(start + 4 + size);
    }
    for (int i = 0; i < objectCount; ++i) {
        const std::size_t start = reader.position();
        const std::uint32_t size = reader.readU32();
        file.objects.push_back(readObject(reader, sceneName, i));
        reader.seek(start + 4 + size);
    }
    return file;
}

namespace {

// Counts beyond what their field can hold cannot be written.
template <typename Count>
Count checkedCount(std::size_t count, const char* what)
{
    // static_cast<Count>(-1) is the largest value the field can hold: 255 for uint8_t and 65535
    // for uint16_t. So 256 bones raise "Too many bones for a scene file".
    if (count > static_cast<Count>(-1)) {
        raiseFailure(std::string("Too many ") + what + " for a scene file");
    }
    return static_cast<Count>(count);
}

// Appends a size field and returns its offset; closeRecord fills it in.
std::size_t openRecord(std::vector<std::uint8_t>& out)
{
    const std::size_t at = out.size();
    // A zero placeholder, which closeRecord overwrites once the record's length is known.
    appendLe32(out, 0);
    return at;
}

void closeRecord(std::vector<std::uint8_t>& out, std::size_t at)
{
    // The size leaves out its own four bytes, matching the reader's start + 4 + size. It is stored
    // low byte first, so a size of 0x0102 becomes 02 01 00 00.
    const auto size = static_cast<std::uint32_t>(out.size() - at - 4);
    for (int byte = 0; byte < 4; ++byte) {
        out[at + byte] = static_cast<std::uint8_t>(size >> 8 * byte);
    }
}

void writeMaterial(std::vector<std::uint8_t>& out, const SceneFileMaterial& material)
{
    const std::size_t at = openRecord(out);
    appendU8(out, ObjectMaterialRecord);
    appendString(out, material.name);
    out.insert(out.end(), material.diffuse.begin(), material.diffuse.end());
    out.insert(out.end(), material.ambient.begin(), material.ambient.end());
    appendString(out, material.texture);
    material.translucency.writeBlock(out);
    closeRecord(out, at);
}

void writeLeadingFields(std::vector<std::uint8_t>& out, const SceneFileObject& object)
{
    const std::uint8_t type = object.type;
    if (hasMaterial(type)) {
        appendU8(out, object.flags);
        appendLe16(out, object.materialIndex);
    }
    if (isLight(type)) {
        appendVector(out, object.colour);
    }
    switch (type) {
    case ObjectMesh:
        appendString(out, object.geometryName);
        break;
    case ObjectSkinnedMesh:
        appendU8(out, checkedCount<std::uint8_t>(object.bones.size(), "bones"));
        appendString(out, object.geometryName);
        for (const SceneFileBone& bone : object.bones) {
            appendLe16(out, bone.objectIndex);
            bone.reference.write(out);
        }
        break;
    case ObjectSprite:
        appendF32(out, object.width);
        appendF32(out, object.height);
        break;
    case ObjectCamera:
        appendLe16(out, object.targetIndex);
        appendF32(out, object.fov);
        appendF32(out, object.farPlane);
        break;
    case ObjectMappedLight:
        appendLe16(out, object.targetIndex);
        appendF32(out, object.coneAngle);
        break;
    case ObjectSpotLight:
        appendLe16(out, object.targetIndex);
        appendF32(out, object.theta);
        appendF32(out, object.phi);
        break;
    case ObjectDirectionalLight:
        appendLe16(out, object.targetIndex);
        break;
    case ObjectForce:
        appendU8(out, object.flags);
        break;
    case ObjectParticleSystem:
        appendU8(out, checkedCount<std::uint8_t>(object.objectIndices.size(), "particle system objects"));
        for (const std::uint16_t index : object.objectIndices) {
            appendLe16(out, index);
        }
        break;
    default:
        break;
    }
}

// A type without fields (a material code or a code above the last type) gets its head only,
// which readSceneFile refuses.
void writeObject(std::vector<std::uint8_t>& out, const SceneFileObject& object)
{
    const std::size_t at = openRecord(out);
    appendU8(out, object.type);
    appendString(out, object.name);
    appendLe16(out, object.parentIndex);
    object.transform.write(out);
    // The head is still written for these codes, so the record round-trips as far as readObject's
    // type check.
    if (object.type != ObjectMaterialRecord && object.type <= lastObjectType) {
        writeLeadingFields(out, object);
        if (hasTransformBlock(object.type)) {
            object.tm.writeBlock(out, usesRollTrack(object.type));
        }
        if (object.type == ObjectCamera) {
            object.fovTrack.writeBlock(out);
        }
        if (isLight(object.type)) {
            object.colourTrack.writeBlock(out, 0);
        }
    }
    closeRecord(out, at);
}

} // namespace

std::vector<std::uint8_t> writeSceneFile(const SceneFile& file)
{
    std::vector<std::uint8_t> out;
    // Header fields go out in the order readSceneFile reads them.
    appendLe32(out, sceneFileMagic);
    appendLe16(out, sceneFileVersion);
    // Both counts are checked before any record is appended. A failure throws, so no partial
    // buffer is returned.
    appendLe16(out, checkedCount<std::uint16_t>(file.materials.size(), "materials"));
    appendLe16(out, checkedCount<std::uint16_t>(file.objects.size(), "objects"));
    // The conversion keeps the bit pattern, so a negative loop length is stored as its
    // two's-complement bits.
    appendLe32(out, static_cast<std::uint32_t>(file.loopLength));
    for (const SceneFileMaterial& material : file.materials) {
        writeMaterial(out, material);
    }
    for (const SceneFileObject& object : file.objects) {
        writeObject(out, object);
    }
    return out;
}
