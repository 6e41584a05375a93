// Scene::load: the failures of a scene file, the objects it builds and links, the built-in
// materials, the caps rule for mapped lights, and the sorting of the render lists.
#include "scene_fixture.h"

#include "scene/model/camera_object.h"
#include "scene/model/light_object.h"
#include "scene/model/mapped_light.h"
#include "scene/model/mesh_object.h"
#include "scene/model/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::camera;
using test::light;
using test::mesh;
using test::minimalScene;
using test::object;

class SceneLoaderTest : public SceneFixture {};

// The extra object lands at index 2, after the camera (0) and the node (1). The expected error ids
// rely on this.
SceneFile withObject(SceneFileObject extra)
{
    SceneFile file = minimalScene();
    file.objects.push_back(std::move(extra));
    return file;
}

SceneFileObject particles(std::vector<std::uint16_t> indices)
{
    SceneFileObject o = object(11);
    o.objectIndices = std::move(indices);
    return o;
}

// Every bone points at the same object, index 1 by default, which is the node of minimalScene.
SceneFileObject skinned(std::size_t boneCount, std::uint16_t boneIndex = 1)
{
    SceneFileObject o = object(3);
    o.geometryName = "skin.geo";
    o.bones.resize(boneCount, SceneFileBone{boneIndex, {}});
    return o;
}

TEST_F(SceneLoaderTest, Failures)
{
    std::vector<std::uint8_t> reversed = writeSceneFile(minimalScene());
    // Reversing the first four bytes leaves a magic the reader does not recognise.
    std::reverse(reversed.begin(), reversed.begin() + 4);
    std::vector<std::uint8_t> oldVersion = writeSceneFile(minimalScene());
    // Byte 4 is the first byte of the version. Setting it to 0x30 gives the expected id 560
    // (0x0230).
    oldVersion[4] = 0x30;
    std::vector<std::uint8_t> cutTrack = writeSceneFile(minimalScene());
    // Dropping the last five bytes cuts the final object's last track.
    cutTrack.resize(cutTrack.size() - 5);
    SceneFile selfParent = minimalScene();
    selfParent.objects[1].parentIndex = 1;
    SceneFile cycle = withObject(object(0, 1));
    // Objects 1 and 2 are each other's parent.
    cycle.objects[1].parentIndex = 2;
    SceneFile parentPastEnd = minimalScene();
    // Index 2 is past the two objects of minimalScene.
    parentPastEnd.objects[1].parentIndex = 2;
    SceneFile noLoop = minimalScene();
    noLoop.loopLength = 0;
    SceneFile negativeLoop = minimalScene();
    negativeLoop.loopLength = -5;
    SceneFile manyLights = minimalScene();
    // Lights fill indices 2 to 28. The error id 28 names the 27th light.
    manyLights.objects.resize(2 + 27, light(7, 1));

    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string reason;  // a scene error, or else the plain text
        int id = 0;
    } cases[] = {
        {"header only", writeSceneFile(SceneFile{1000, {}, {}}), "The scene has no cameras", -1},
        {"reversed magic", reversed, "Unrecognized scene file format", 1396919877},
        {"version", oldVersion, "Unsupported scene file format version", 560},
        {"type 1", writeSceneFile(withObject(object(1))), "Object expected, but material found", 2},
        {"type 0x0C", writeSceneFile(withObject(object(0x0C))), "Unrecognized object 0C", 2},
        {"parent past the objects", writeSceneFile(parentPastEnd), "Object has an incorrect parent index", 1},
        {"own parent", writeSceneFile(selfParent), "Object has an incorrect parent index", 1},
        {"parent cycle", writeSceneFile(cycle), "Object has an incorrect parent index", 1},
        {"truncated track", cutTrack, "Damaged data"},
        {"target past the objects", writeSceneFile(withObject(light(8, 3))), "Object has an incorrect target index", 2},
        {"camera without target", writeSceneFile(withObject(camera(noObjectIndex))), "Object has no target", 2},
        {"mapped light without target", writeSceneFile(withObject(light(7))), "Object has no target", 2},
        {"bone past the objects", writeSceneFile(withObject(skinned(2, 3))), "Object has an incorrect bone index", 2},
        {"five bones", writeSceneFile(withObject(skinned(5))), "Object has too many bones", 2},
        {"particle index past the objects", writeSceneFile(withObject(particles({3}))),
         "Object has an incorrect particle system index", 2},
        {"particle index of a node", writeSceneFile(withObject(particles({1}))),
         "Object has an incorrect particle system index", 2},
        {"loop length 0", writeSceneFile(noLoop), "Incorrect loop length", 0},
        {"negative loop length", writeSceneFile(negativeLoop), "Incorrect loop length", -5},
        {"27 mapped lights", writeSceneFile(manyLights), "The scene has too many mapped lights", 28},
    };
    // All files go into the archive before openShow opens it.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        addFile("case" + std::to_string(i) + ".scn", cases[i].bytes);
    openShow();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "case" + std::to_string(i) + ".scn";
        // Texts that come from running out of data are compared as they stand. Scene errors are
        // rebuilt from the file name, the reason and the object id.
        const bool plain = cases[i].reason == "Damaged data";
        EXPECT_EQ(loadFailure(name), plain ? cases[i].reason : sceneErrorText(name, cases[i].reason, cases[i].id))
            << cases[i].what;
    }
    EXPECT_EQ(loadFailure("absent.scn"), "Cannot open scene file \"absent.scn\"");
}

TEST_F(SceneLoaderTest, FailedLoadLeavesAnEmptyScene)
{
    SceneFile file = withObject(particles({0}));  // a camera is no force
    file.objects.push_back(light(7, 1));
    addScene("broken.scn", file);
    openShow();
    Scene broken("broken.scn");
    // After the failure, the test checks that every list of the scene is empty again.
    EXPECT_NE(failureOf([&] { broken.load(); }), "no failure");
    EXPECT_TRUE(broken.roots.empty() && broken.cameras.empty() && broken.mappedLights.empty() &&
                broken.particleSystems.empty() && broken.opaqueObjects.empty() && broken.materials.empty());
}

// Every object type, linked: parents, targets, bones, particle forces, the render list.
SceneFile linkedScene()
{
    SceneFile file;
    file.loopLength = 1000;
    file.materials = {test::material("Stone"), test::material("Glass")};
    file.materials[0].diffuse = {0x80, 0x01, 0x00};
    SceneFileObject box = mesh("box.geo", 0, 0);
    box.flags = 0x01;
    SceneFileObject spot = light(8, 2);
    spot.theta = 0.25f;
    spot.phi = 0.5f;
    SceneFileObject beam = light(7, 2);
    beam.coneAngle = 0.5f;
    SceneFileObject pointForce = object(10);
    pointForce.flags = 1;
    SceneFileObject emitter = particles({7, 6, 7});
    // Index 2 equals the number of file materials, and the emitter is then expected to use
    // "<Default>".
    emitter.materialIndex = 2;  // past the file's materials
    emitter.flags = 0x02;
    SceneFileObject skin = skinned(2, 0);
    skin.materialIndex = 1;
    skin.bones[1].objectIndex = 2;
    skin.bones[1].reference.position = {1, 2, 3};
    skin.bones[1].reference.axis = {0, 0, 1};
    skin.bones[1].reference.angle = D3DX_PI / 2;
    skin.bones[1].reference.scale = {2, 2, 2};
    SceneFileObject sprite = object(4);
    sprite.width = 4;
    sprite.height = 2;
    // By index: 0 node, 1 camera, 2 box, 3 spot, 4 and 5 mapped lights, 6 point force, 7 second
    // force, 8 emitter, 9 skin, 10 sprite, 11 aimed light, 12 plain light. Objects 1, 2 and 11
    // hang under the node, and 5 under 4, which leaves nine roots.
    file.objects = {object(0), camera(2, 0), box, spot, beam, light(7, 0), pointForce, object(10),
                    emitter, skin, sprite, light(9, 1), light(6)};
    // Makes the second mapped light a child of the first, which checks that mapped lights are
    // collected from inside the hierarchy.
    file.objects[5].parentIndex = 4;
    file.objects[11].parentIndex = 0;
    return file;
}

TEST_F(SceneLoaderTest, ObjectsAreBuiltAndLinked)
{
    addScene("linked.scn", linkedScene());
    openShow();
    Scene& s = loadScene("linked.scn");

    ASSERT_EQ(s.roots.size(), 9u);
    SceneObject* node = s.roots[0].get();
    ASSERT_EQ(node->children.size(), 3u);
    // The node's children keep file order: camera, box, then light 11.
    auto* box = dynamic_cast<MeshObject*>(node->children[1].get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(node->children[0].get(), s.cameras.at(0));
    EXPECT_EQ(s.cameras[0]->trio.target, box);
    EXPECT_EQ(s.cameras[0]->farPlane, 500.0f);
    EXPECT_EQ(s.cameras[0]->fovTrack.evaluate(0), 0.8f);
    EXPECT_EQ(box->geometryName, "box.geo");
    EXPECT_EQ(box->flags, FlagConstructed | FlagShadowReceiver);
    EXPECT_EQ(box->material, &s.materials[0]);

    ASSERT_EQ(s.lights.size(), 3u);
    auto* spot = dynamic_cast<AimedLightObject*>(s.lights[0]);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->target, box);
    EXPECT_EQ(spot->light.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(spot->light.Falloff, 1.0f);
    EXPECT_EQ(spot->light.Theta, 0.25f);
    EXPECT_EQ(spot->light.Phi, 0.5f);
    EXPECT_EQ(s.lights[1], node->children[2].get());
    EXPECT_EQ(static_cast<AimedLightObject*>(s.lights[1])->target, s.cameras[0]);
    EXPECT_EQ(s.lights[2]->light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(s.lights[2]->color.evaluate(0).y, 0.5f);

    ASSERT_EQ(s.mappedLights.size(), 2u);
    EXPECT_EQ(s.mappedLights[0], s.roots[2].get());
    EXPECT_EQ(s.mappedLights[1], s.roots[2]->children.at(0).get());
    // Each mapped light gets the next visibility bit, 0x20 and then 0x40.
    EXPECT_EQ(s.mappedLights[0]->visibilityBit, 0x20u);
    EXPECT_EQ(s.mappedLights[1]->visibilityBit, 0x40u);
    EXPECT_EQ(s.mappedLights[0]->trio.target, box);
    EXPECT_EQ(s.mappedLights[1]->trio.target, node);
    EXPECT_EQ(s.mappedLights[0]->params.angle, 0.5f);
    // The tangent is taken of half the cone angle: 0.5 / 2 = 0.25.
    EXPECT_DOUBLE_EQ(s.mappedLights[0]->tanHalfAngle, std::tan(0.25));
    EXPECT_EQ(s.mappedLights[0]->material->orig_name, "<Volumetric Lights>");

    ASSERT_EQ(s.particleSystems.size(), 1u);
    ParticleSystemObject* emitter = s.particleSystems[0];
    // With indices {7, 6, 7}, object 7 is expected as the emitter. Object 6 (flags 1) is expected
    // as the point force and object 7 as the uniform force.
    EXPECT_EQ(emitter->emitter, s.roots[4].get());
    EXPECT_EQ(emitter->pointForces, std::vector<ForceObject*>{static_cast<ForceObject*>(s.roots[3].get())});
    EXPECT_EQ(emitter->uniformForces, std::vector<ForceObject*>{static_cast<ForceObject*>(s.roots[4].get())});
    EXPECT_EQ(emitter->material->orig_name, "<Default>");
    EXPECT_EQ(emitter->flags, FlagConstructed | FlagShadowCaster);
    EXPECT_EQ(emitter->loopLength, 1000);

    auto* skin = dynamic_cast<SkinnedMeshObject*>(s.roots[6].get());
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->bones.size(), 2u);
    EXPECT_EQ(skin->bones[0].node, node);
    EXPECT_EQ(skin->bones[1].node, box);
    // Scaled by 2, turned a quarter about Z, moved by (1, 2, 3).
    D3DXVECTOR3 moved;
    const D3DXVECTOR3 point(1, 0, 0);
    // Worked through: (1,0,0) scaled by 2 is (2,0,0), the quarter turn about Z makes it (0,2,0),
    // and the move gives (1,4,3).
    D3DXVec3TransformCoord(&moved, &point, &skin->bones[1].offset);
    EXPECT_NEAR(moved.x, 1.0f, 1e-5f);
    EXPECT_NEAR(moved.y, 4.0f, 1e-5f);
    EXPECT_NEAR(moved.z, 3.0f, 1e-5f);
    EXPECT_EQ(s.maxBoneCount, 2);

    auto* sprite = dynamic_cast<SpriteObject*>(s.roots[7].get());
    ASSERT_NE(sprite, nullptr);
    // Half of width 4 and height 2.
    EXPECT_EQ(sprite->halfWidth, 2.0f);
    EXPECT_EQ(sprite->halfHeight, 1.0f);
    EXPECT_EQ(sprite->flags, FlagConstructed | FlagShadowReceiver);

    // The render list follows object order: box 2, mapped lights 4 and 5, emitter 8, skin 9,
    // sprite 10.
    const std::vector<RenderableObject*> renderables = {box, s.mappedLights[0], s.mappedLights[1], emitter, skin, sprite};
    EXPECT_EQ(s.opaqueObjects, renderables);
    EXPECT_TRUE(s.translucentObjects.empty());
    EXPECT_EQ(s.loopLength, 1000);
    EXPECT_NE(sceneLibrary->findGeometry("box.geo"), nullptr);
    EXPECT_NE(sceneLibrary->findGeometry("skin.geo"), nullptr);
}

TEST_F(SceneLoaderTest, MaterialsFromTheFileAndTheBuiltIns)
{
    addScene("linked.scn", linkedScene());
    openShow();
    const Scene& s = loadScene("linked.scn");
    // The two file materials come first, then the two built-ins. Each takes its position as its
    // index.
    ASSERT_EQ(s.materials.size(), 4u);
    const struct {
        const char* name;
        const char* texture;
        D3DCOLOR diffuse, ambient;
        std::int32_t translucencyType;
    } expected[] = {
        {"Stone", "Stone.png", 0xFF800100, 0xFF000000, 0},
        {"Glass", "Glass.png", 0xFF000000, 0xFF000000, 0},
        {"<Volumetric Lights>", "volumetric.png", 0xFFFFFFFF, 0xFFFFFFFF, 5},
        {"<Default>", "default.png", 0xFF7F7F7F, 0xFF7F7F7F, 0},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const Material& m = s.materials[i];
        EXPECT_EQ(m.orig_name, expected[i].name);
        EXPECT_EQ(m.texture1, expected[i].texture) << i;
        EXPECT_EQ(m.diffuse, expected[i].diffuse) << i;
        EXPECT_EQ(m.ambient, expected[i].ambient) << i;
        EXPECT_EQ(m.translucency_type, expected[i].translucencyType) << i;
        EXPECT_EQ(m.index, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(s.materials[0].specular, 0xFF000000u);
    EXPECT_EQ(s.materials[2].material_type, 1);
    EXPECT_EQ(s.materials[2].surface_type, 2);
    EXPECT_EQ(s.materials[2].translucency_base, 1);
    EXPECT_EQ(s.materials[0].translucency.keys().at(0).value, 1.0f);
}

TEST_F(SceneLoaderTest, UnusedBuiltInMaterialsAreRemoved)
{
    SceneFile plain = minimalScene();
    plain.materials = {test::material("M")};
    SceneFile beam = plain;
    beam.objects.push_back(light(7, 1));
    SceneFile fallback = plain;
    // Material index 1 equals the material count, so the mesh falls back to "<Default>". The
    // expected list also keeps "<Volumetric Lights>" ahead of it, though no mapped light uses it.
    fallback.objects.push_back(mesh("m.geo", 1));  // index = material count
    addScene("plain.scn", plain);
    addScene("beam.scn", beam);
    addScene("fallback.scn", fallback);
    openShow();
    const struct {
        const char* scene;
        std::vector<std::string> materials;
    } cases[] = {
        {"plain.scn", {"M"}},
        {"beam.scn", {"M", "<Volumetric Lights>"}},
        {"fallback.scn", {"M", "<Volumetric Lights>", "<Default>"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const Material& m : loadScene(c.scene).materials)
            names.push_back(m.orig_name);
        EXPECT_EQ(names, c.materials) << c.scene;
    }
}

TEST_F(SceneLoaderTest, MappedLightsNeedTwoTextureStages)
{
    const struct {
        DWORD stages, textures;
        bool kept;
    } cases[] = {{1, 8, false}, {8, 1, false}, {2, 2, true}};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        addScene("beam" + std::to_string(i) + ".scn", withObject(light(7, 1)));
    openShow();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The caps are changed after openShow and before each load, so each load sees its own
        // case.
        display().caps.MaxTextureBlendStages = cases[i].stages;
        display().caps.MaxSimultaneousTextures = cases[i].textures;
        const Scene& s = loadScene("beam" + std::to_string(i) + ".scn");
        EXPECT_EQ(s.mappedLights.size(), cases[i].kept ? 1u : 0u) << i;
        // The light stays in the hierarchy and the render list either way.
        EXPECT_EQ(s.opaqueObjects.size(), 1u);
        // The three roots are the camera, the node and the light.
        EXPECT_EQ(s.roots.size(), 3u);
    }
}

TEST_F(SceneLoaderTest, SortingMovesObjectsByTheirMaterialsBlending)
{
    SceneFile file = minimalScene();
    file.materials = {test::material("A"), test::material("B")};
    file.objects.push_back(mesh("a.geo", 0));
    file.objects.push_back(mesh("b.geo", 1));
    file.objects.push_back(mesh("c.geo", 0));
    addScene("sort.scn", file);
    openShow();
    Scene& s = loadScene("sort.scn");
    const std::vector<RenderableObject*> m = s.opaqueObjects;
    ASSERT_EQ(m.size(), 3u);

    s.materials[1].translucency_type = 2;
    // The flag is cleared first to show that sortRenderLists sets it again.
    s.statesDirty = false;
    s.sortRenderLists();
    // Objects move between the lists by material and keep their relative order.
    EXPECT_EQ(s.opaqueObjects, (std::vector<RenderableObject*>{m[0], m[2]}));
    EXPECT_EQ(s.translucentObjects, (std::vector<RenderableObject*>{m[1]}));
    EXPECT_TRUE(s.statesDirty);

    // Here material 0 (type 5) is expected to blend, while type 6 on material 1 is expected to
    // count as opaque.
    s.materials[0].translucency_type = 5;
    s.materials[1].translucency_type = 6;
    s.sortRenderLists();
    EXPECT_EQ(s.opaqueObjects, (std::vector<RenderableObject*>{m[1]}));
    EXPECT_EQ(s.translucentObjects, (std::vector<RenderableObject*>{m[0], m[2]}));
}

}  // namespace
