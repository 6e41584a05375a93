// The scene file codec: field order pinned by hand-built bytes, every object type written and
// read back, record sizes honoured, and the failures of the format.
#include "scene_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::object;

// Writes a string as one length byte followed by its bytes, with no terminator.
BlockBytes& str(BlockBytes& b, const std::string& s)
{
    b.u8(static_cast<std::uint8_t>(s.size()));
    b.bytes.insert(b.bytes.end(), s.begin(), s.end());
    return b;
}

// Sets the header's field order: magic, version, material count, object count, then the loop
// length written as an unsigned 32-bit value.
BlockBytes header(std::uint16_t materials, std::uint16_t objects, std::int32_t loop = 1000)
{
    BlockBytes b;
    b.u32(sceneFileMagic).u16(sceneFileVersion).u16(materials).u16(objects).u32(static_cast<std::uint32_t>(loop));
    return b;
}

// Appends a record: its size, then the body.
void record(BlockBytes& file, const BlockBytes& body)
{
    // The size counts only the body, not the four bytes of the size field itself.
    file.u32(static_cast<std::uint32_t>(body.bytes.size()));
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
}

// Head of an object record with the transform (1,2,3) / axis (0,0,1) / 0.5 / (2,2,2).
BlockBytes head(std::uint8_t type, std::uint16_t parent)
{
    // The head is laid out as type byte, name, parent index, then position, axis, angle and scale.
    BlockBytes b;
    b.u8(type);
    str(b, "node").u16(parent).vec({1, 2, 3}).vec({0, 0, 1}).f32(0.5f).vec({2, 2, 2});
    return b;
}

// A transform block: constant position, rotation (or roll) and scale.
BlockBytes& tmBlock(BlockBytes& b, bool roll)
{
    // The first track is position. The second is rotation, written as a 1D track when roll is set.
    // The third is scale.
    b.vectorTrack({});
    if (roll) {
        b.track({{0, 2, 0.1f}, {100, 1, 0.2f}});
    } else {
        b.vectorTrack({});
    }
    return b.vectorTrack({});
}

SceneFile read(const BlockBytes& b)
{
    // The name passed here is the one quoted in the "Scene \"scene.scn\" is damaged" prefix of
    // format errors.
    return readSceneFile(b.bytes, "scene.scn");
}

TEST(SceneFile, FieldsInFileOrder)
{
    BlockBytes file = header(1, 4, 4000);
    BlockBytes mat;
    // Code byte 1 marks a material. The Failures test shows that 2 is rejected here, and that type
    // 1 in an object slot is reported as a material.
    mat.u8(1);
    // The three diffuse bytes come first, then the three ambient bytes, then the texture name and
    // the translucency track.
    str(mat, "Stone").u8(0x80).u8(0x01).u8(0x00).u8(1).u8(2).u8(3);
    str(mat, "stone.png").track({{0, 1, 0.5f}});
    record(file, mat);

    BlockBytes cam = head(5, noObjectIndex);
    // The camera fields are target index 3, fov 0.7 and far plane 900. Its roll transform and a
    // two-key fov track follow.
    cam.u16(3).f32(0.7f).f32(900);
    tmBlock(cam, true).track({{0, 1, 0.9f}, {10, 1, 1.1f}});
    record(file, cam);

    BlockBytes spot = head(8, 0);
    // Type 8 reads its colour, target index 0, theta 0.3 and phi 0.6. Its colour track has no
    // keys.
    spot.vec({1, 0.5f, 0}).u16(0).f32(0.3f).f32(0.6f);
    tmBlock(spot, true).vectorTrack({});
    record(file, spot);

    BlockBytes skin = head(3, noObjectIndex);
    // The skin fields are flags 0x01, material 0 and a bone count in one byte (2). Then come the
    // geometry name and, for each bone, an object index and a reference transform.
    skin.u8(0x01).u16(0).u8(2);
    str(skin, "body.geo").u16(0).vec({1, 0, 0}).vec({0, 1, 0}).f32(1).vec({1, 1, 1});
    skin.u16(1).vec({0, 0, 0}).vec({1, 0, 0}).f32(2).vec({3, 3, 3});
    record(file, skin);

    BlockBytes particles = head(11, 2);
    // The particle fields are flags 0x02, material 7 and a one-byte count of 3, followed by the
    // indices 0, 1 and 2.
    particles.u8(0x02).u16(7).u8(3).u16(0).u16(1).u16(2);
    tmBlock(particles, false);
    record(file, particles);

    const SceneFile scene = read(file);
    EXPECT_EQ(scene.loopLength, 4000);
    ASSERT_EQ(scene.materials.size(), 1u);
    const SceneFileMaterial& m = scene.materials[0];
    EXPECT_EQ(m.name, "Stone");
    EXPECT_EQ(m.diffuse, (std::array<std::uint8_t, 3>{0x80, 0x01, 0x00}));
    EXPECT_EQ(m.ambient, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(m.texture, "stone.png");
    EXPECT_EQ(m.translucency.keys()[0].value, 0.5f);

    ASSERT_EQ(scene.objects.size(), 4u);
    const SceneFileObject& c = scene.objects[0];
    EXPECT_EQ(c.type, 5);
    EXPECT_EQ(c.name, "node");
    EXPECT_EQ(c.parentIndex, noObjectIndex);
    EXPECT_EQ(c.transform.position.y, 2.0f);
    EXPECT_EQ(c.transform.angle, 0.5f);
    EXPECT_EQ(c.transform.scale.z, 2.0f);
    EXPECT_EQ(c.targetIndex, 3);
    EXPECT_EQ(c.fov, 0.7f);
    EXPECT_EQ(c.farPlane, 900.0f);
    // A roll track in the rotation slot reads as RotationRoll. The particle record's empty vector
    // track reads as RotationStatic.
    EXPECT_EQ(c.tm.rotationMode, RotationRoll);
    EXPECT_EQ(c.fovTrack.keyCount(), 2u);

    const SceneFileObject& s = scene.objects[1];
    EXPECT_EQ(s.parentIndex, 0);
    EXPECT_EQ(s.colour.y, 0.5f);
    EXPECT_EQ(s.theta, 0.3f);
    EXPECT_EQ(s.phi, 0.6f);
    // A colour track of count 0 keeps the colour as its value.
    EXPECT_EQ(s.colourTrack.keys().back().value.x, 1.0f);

    const SceneFileObject& k = scene.objects[2];
    EXPECT_EQ(k.flags, 0x01);
    EXPECT_EQ(k.geometryName, "body.geo");
    ASSERT_EQ(k.bones.size(), 2u);
    EXPECT_EQ(k.bones[1].objectIndex, 1);
    EXPECT_EQ(k.bones[1].reference.angle, 2.0f);
    EXPECT_EQ(k.bones[1].reference.scale.x, 3.0f);

    const SceneFileObject& p = scene.objects[3];
    EXPECT_EQ(p.materialIndex, 7);
    EXPECT_EQ(p.objectIndices, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(p.tm.rotationMode, RotationStatic);
}

TEST(SceneFile, EveryObjectTypeWrittenReadsBack)
{
    SceneFile file;
    file.loopLength = 12345;
    file.materials = {test::material("a"), test::material("b")};
    file.materials[1].diffuse = {9, 8, 7};
    // Two translucency keys, at times 0 and 500, check that a keyed track survives the round trip.
    file.materials[1].translucency.setKeys({0, 500}, {Key1D{2, 0, 0, 0}, Key1D{1, 1, 0, 0}});
    file.objects.push_back(object(0));
    file.objects.push_back(test::mesh("mesh.geo", 1, 0));
    SceneFileObject skin = object(3, 0);
    skin.geometryName = "skin.geo";
    skin.bones = {{1, {}}, {0, {}}};
    skin.bones[0].reference.position = {4, 5, 6};
    file.objects.push_back(skin);
    SceneFileObject sprite = object(4);
    sprite.width = 3;
    sprite.height = 5;
    file.objects.push_back(sprite);
    file.objects.push_back(test::camera(0));
    file.objects.push_back(test::light(6));
    SceneFileObject mapped = test::light(7, 1);
    mapped.coneAngle = 0.9f;
    file.objects.push_back(mapped);
    file.objects.push_back(test::light(8, 1));
    file.objects.push_back(test::light(9, 1));
    SceneFileObject force = object(10, 0);
    force.flags = 1;
    file.objects.push_back(force);
    SceneFileObject particles = object(11);
    particles.objectIndices = {0, 9};
    file.objects.push_back(particles);
    // Gives the mesh rotation keys and a non-default Euler order, so the transform block is
    // written with content.
    file.objects[1].tm.rotation.setVectorKeys({0, 10}, {Key3D{2, {0, 0, 0}, {}, {}}, Key3D{1, {1, 2, 3}, {}, {}}});
    file.objects[1].tm.eulerOrder = 4;

    const std::vector<std::uint8_t> bytes = writeSceneFile(file);
    const SceneFile back = readSceneFile(bytes, "all.scn");
    // Writing the read-back scene must reproduce the same bytes. This covers fields the later
    // checks do not name.
    EXPECT_EQ(writeSceneFile(back), bytes);
    ASSERT_EQ(back.objects.size(), file.objects.size());
    for (std::size_t i = 0; i < file.objects.size(); ++i) {
        EXPECT_EQ(back.objects[i].type, file.objects[i].type);
        EXPECT_EQ(back.objects[i].parentIndex, file.objects[i].parentIndex);
    }
    EXPECT_EQ(back.loopLength, 12345);
    EXPECT_EQ(back.materials[1].diffuse, file.materials[1].diffuse);
    EXPECT_EQ(back.materials[1].translucency.keyCount(), 2u);
    EXPECT_EQ(back.objects[1].geometryName, "mesh.geo");
    EXPECT_EQ(back.objects[1].tm.eulerOrder, 4);
    EXPECT_EQ(back.objects[2].bones[0].reference.position.z, 6.0f);
    EXPECT_EQ(back.objects[3].height, 5.0f);
    EXPECT_EQ(back.objects[6].coneAngle, 0.9f);
    EXPECT_EQ(back.objects[6].targetIndex, 1);
    EXPECT_EQ(back.objects[9].flags, 1);
    EXPECT_EQ(back.objects[10].objectIndices, (std::vector<std::uint16_t>{0, 9}));
}

BlockBytes plainMaterial(const std::string& name)
{
    BlockBytes b;
    // The record holds code 1, the name, six zero colour bytes, an empty texture name and an empty
    // translucency track.
    b.u8(1);
    str(b, name).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    str(b, "").track({});
    return b;
}

TEST(SceneFile, RecordsEndWhereTheirSizeSays)
{
    // A material record whose size stops at its own name: the second record is read from the
    // name's bytes. Bytes after the last record are ignored.
    BlockBytes inner;
    // The inner record is complete: its size field followed by its body.
    record(inner, plainMaterial("inner"));
    BlockBytes shortSize = header(2, 0);
    shortSize.u32(2);  // the code byte and the name's length byte
    // The outer material's name is the inner record's bytes. The reader parses all of the outer
    // material, but then resumes two bytes after the size field, which is where the inner record
    // begins. The bytes of the outer material after its name are left over and ignored.
    const BlockBytes outer = plainMaterial(std::string(inner.bytes.begin(), inner.bytes.end()));
    shortSize.bytes.insert(shortSize.bytes.end(), outer.bytes.begin(), outer.bytes.end());
    SceneFile scene = read(shortSize);
    ASSERT_EQ(scene.materials.size(), 2u);
    EXPECT_EQ(scene.materials[1].name, "inner");

    // A record larger than its content skips the padding.
    BlockBytes padded = header(1, 1);
    // Two padding bytes follow the material body, and the object record gets one. Both are skipped
    // because each record ends at its size.
    record(padded, plainMaterial("padded").u8(0xEE).u8(0xEE));
    BlockBytes plain = head(0, noObjectIndex);
    record(padded, tmBlock(plain, false).u8(0xEE));
    scene = read(padded);
    EXPECT_EQ(scene.materials.at(0).name, "padded");
    // The position z of 3 comes from head(), which shows that the object was read from its own
    // start after the padded material.
    EXPECT_EQ(scene.objects.at(0).transform.position.z, 3.0f);
}

TEST(SceneFile, Failures)
{
    // Builds a well-formed object record of any type, so that only the type byte decides the
    // failure.
    auto withHead = [](std::uint8_t type) {
        BlockBytes file = header(0, 1);
        BlockBytes body = head(type, noObjectIndex);
        tmBlock(body, false);
        record(file, body);
        return file;
    };
    BlockBytes reversed;
    reversed.u32(0x53434E45).u16(sceneFileVersion).u16(0).u16(0).u32(1);
    BlockBytes oldVersion;
    // The message reports the version in decimal: 0x0230 appears as 560.
    oldVersion.u32(sceneFileMagic).u16(0x0230).u16(0).u16(0).u32(1);
    BlockBytes badCode = header(1, 0);
    record(badCode, BlockBytes().u8(2));
    BlockBytes cutString = header(1, 0);
    // The record claims 20 bytes and the name's length byte says 10, but only one name byte
    // follows. The read runs off the data and gives the plain "Damaged data" text.
    cutString.u32(20).u8(1).u8(10).u8('a');
    BlockBytes cutTrack = header(1, 0);
    BlockBytes mat;
    // Nine bytes cover the code, an empty name, six colours and an empty texture name. The track
    // that follows breaks off.
    mat.u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(3).u32(0);
    record(cutTrack, mat);
    BlockBytes badTrack = header(1, 0);
    BlockBytes mat2;
    mat2.u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).track({}, 0x01);
    record(badTrack, mat2);
    BlockBytes badVector = header(0, 1);
    BlockBytes plain = head(0, noObjectIndex);
    plain.u8(0x30);
    record(badVector, plain);
    BlockBytes tenBytes = header(0, 0);
    // The header is 14 bytes (4 + 2 + 2 + 2 + 4), so 10 bytes cut it short.
    tenBytes.bytes.resize(10);
    BlockBytes skippedPast = header(2, 0);
    const BlockBytes valid = plainMaterial("m");
    skippedPast.u32(0x10000);  // a size past the end: the next record cannot be read
    skippedPast.bytes.insert(skippedPast.bytes.end(), valid.bytes.begin(), valid.bytes.end());

    // Format errors carry the damaged-scene prefix with the file name. Running out of data and bad
    // controllers give their own text without it.
    const std::string damaged = "Scene \"scene.scn\" is damaged\r\n";
    const struct {
        const char* what;
        BlockBytes file;
        std::string failure;
    } cases[] = {
        {"header cut short", tenBytes, "Damaged data"},
        {"reversed magic", reversed, damaged + "Unrecognized scene file format (id 1396919877)"},
        {"version", oldVersion, damaged + "Unsupported scene file format version (id 560)"},
        {"material code", badCode, damaged + "Material expected, but unrecognized object found (id 0)"},
        {"string cut short", cutString, "Damaged data"},
        {"track cut short", cutTrack, "Damaged data"},
        {"1D track header", badTrack, "Invalid 1D controller"},
        {"3D track form 0", badVector, "Invalid 3D controller"},
        {"type 1", withHead(1), damaged + "Object expected, but material found (id 0)"},
        {"type 0x0C", withHead(0x0C), damaged + "Unrecognized object 0C (id 0)"},
        {"record size past the end", skippedPast, "Damaged data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { read(c.file); }), c.failure) << c.what;
    }
}

TEST(SceneFile, WriterRefusesWhatItCannotStore)
{
    SceneFile file;
    file.objects.push_back(object(3));
    // 256 bones do not fit the one-byte count that the record stores.
    file.objects[0].bones.resize(256);
    EXPECT_EQ(failureOf([&] { writeSceneFile(file); }), "Too many bones for a scene file");
    file.objects[0] = object(0);
    file.objects[0].name = std::string(256, 'n');
    // rfind at position 0 checks that the message starts with this text, whatever follows it.
    EXPECT_EQ(failureOf([&] { writeSceneFile(file); }).rfind("Name longer than 255 bytes", 0), 0u);
}

} // namespace
