// SceneLibrary: the scene list with its progress, scene packs, lookup by name.
#include "scene_fixture.h"

#include "scene/model/mapped_light.h"
#include "scene/model/particle_system.h"

#include <gtest/gtest.h>

namespace {

using test::light;
using test::mesh;
using test::minimalScene;

class SceneLibraryTest : public SceneFixture {
protected:
    SceneLibraryTest()
    {
        // The loading screen stands as the progress report so the tests can read its bar. The
        // fixture's destructor deletes it.
        loadingScreen = new LoadingScreen;
        progressReport = loadingScreen;
    }
};

// The bar's filled fraction for `percent` of stage 0.
double progressOf(int percent)
{
    // The scene list fills a quarter of the bar, so 26% gives 0.26 × 0.25 = 0.065.
    return percent * 0.01 * 0.25;
}

TEST_F(SceneLibraryTest, ScenesLoadInKeyOrderWithProgress)
{
    addScene("a.scn", minimalScene());
    addScene("b.scn", minimalScene());
    // The list is given out of order. Loading follows the key order, a.scn before b.scn.
    addSceneList({{"b.scn", ""}, {"a.scn", ""}});
    SceneLibrary& library = loadLibrary();
    ASSERT_EQ(library.scenes.size(), 2u);
    EXPECT_EQ(library.findScene("a.scn")->params.filename, "a.scn");
    // Keys "Type", "a.scn", "b.scn": 100 x 1 / 3 x 4 / 10 = 13, then 26 (13 is seen when
    // the second scene fails, below).
    EXPECT_DOUBLE_EQ(loadingScreen->progress, progressOf(26));
    EXPECT_NE(library.findScene("b.scn"), nullptr);
    // Lookup is exact: a different case or a trailing space finds nothing.
    EXPECT_EQ(library.findScene("B.scn"), nullptr);
    EXPECT_EQ(library.findScene("b.scn "), nullptr);
}

TEST_F(SceneLibraryTest, AFailingSceneStopsTheListAndKeepsTheScenesBefore)
{
    addScene("a.scn", minimalScene());
    addSceneList({{"a.scn", ""}, {"b.scn", ""}});
    openShow();
    // b.scn is listed but not in the archive, so the load stops there. a.scn, loaded before it,
    // stays findable.
    EXPECT_EQ(failureOf([] { sceneLibrary->loadSceneList(); }), "Cannot open scene file \"b.scn\"");
    EXPECT_DOUBLE_EQ(loadingScreen->progress, progressOf(13));
    EXPECT_NE(sceneLibrary->findScene("a.scn"), nullptr);
    EXPECT_EQ(sceneLibrary->findScene("b.scn"), nullptr);
}

TEST_F(SceneLibraryTest, KeysThatDifferOnlyInCaseNameTheSecondFile)
{
    // The archive's lookup is case-blind: "A.scn" (first in key order) takes the file.
    addScene("a.scn", minimalScene());
    addSceneList({{"a.scn", ""}, {"A.scn", ""}});
    openShow();
    // The file is used up by the key "A.scn", so the failure names "a.scn".
    EXPECT_EQ(failureOf([] { sceneLibrary->loadSceneList(); }), "Cannot open scene file \"a.scn\"");
    EXPECT_NE(sceneLibrary->findScene("A.scn"), nullptr);
}

TEST_F(SceneLibraryTest, NoListOrAnotherTypeLoadsNothing)
{
    PropertySet other;
    // "Scenelist" differs from "SceneList" only in case and is still taken as another type.
    other.set("Type", "Scenelist");
    other.set("a.scn", "");
    addScene("a.scn", minimalScene());
    addFile("scenes.bin", other.write());
    // Stderr is captured to show that nothing at all is printed when the list is not taken.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(loadLibrary().scenes.empty());
    // Not even the geometry stage runs.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

std::string packText(const std::string& params, const PropertySet& materials, const PropertySet& mappedLights,
                     const PropertySet& particleSystems)
{
    // Each section is a nested property set written to text under its own key of the pack.
    PropertySet pack;
    pack.set("Type", "ScenePack");
    pack.set("Params", params);
    pack.set("Materials", materials.write());
    pack.set("MappedLights", mappedLights.write());
    pack.set("ParticleSystems", particleSystems.write());
    return pack.write();
}

TEST_F(SceneLibraryTest, PacksOverrideParamsMaterialsByNameAndRecordsByPosition)
{
    SceneFile file = minimalScene();
    // Materials 0 and 2 share the name "Twin", so one override by name reaches both.
    file.materials = {test::material("Twin"), test::material("Other"), test::material("Twin")};
    file.objects.push_back(mesh("a.geo", 0));
    file.objects.push_back(mesh("b.geo", 1));
    file.objects.push_back(mesh("c.geo", 2));
    file.objects.push_back(light(7, 1));
    file.objects.push_back(light(7, 1));
    file.objects.push_back(test::object(11));
    addScene("s.scn", file);
    addGeometry("a.geo", test::geometry(3));
    addGeometry("b.geo", test::geometry(3));
    addGeometry("c.geo", test::geometry(3));

    PropertySet params;
    params.set("Type", "Scene");
    lftest::setInt(params, "bg_color", 0x112233);
    Material glass;
    glass.orig_name = "Twin";
    glass.texture1 = "glass.png";
    glass.translucency_type = 2;
    PropertySet materials;
    materials.set("Twin", glass.writeProps());
    MappedLight first, third;
    first.texture = "first.dds";
    third.texture = "third.dds";
    PropertySet lights;
    // Mapped light overrides are keyed by position. There are only two mapped lights, so "2"
    // matches nothing, and light 1 keeps "spot.dds".
    lights.set("0", first.writeProps());
    lights.set("2", third.writeProps());
    ParticleSys sparks;
    sparks.birth_rate = 7;
    PropertySet systems;
    systems.set("0", sparks.writeProps());
    addSceneList({{"s.scn", packText(params.write(), materials, lights, systems)}});

    const Scene& s = *loadLibrary().findScene("s.scn");
    EXPECT_EQ(s.params.bg_color, 0x112233u);
    EXPECT_EQ(s.params.fog_percentage, 0);  // missing in the record: 0, not the default
    EXPECT_EQ(s.materials[0].texture1, "glass.png");
    EXPECT_EQ(s.materials[1].texture1, "Other.png");
    EXPECT_EQ(s.materials[2].texture1, "glass.png");
    EXPECT_EQ(s.mappedLights.at(0)->params.texture, "first.dds");
    EXPECT_EQ(s.mappedLights.at(1)->params.texture, "spot.dds");
    EXPECT_EQ(s.particleSystems.at(0)->params.birth_rate, 7);
    // Only the mesh of "Other" stays opaque: the Twins now blend, and so do the mapped
    // lights' volumetric material and the particle system of material 0.
    ASSERT_EQ(s.opaqueObjects.size(), 1u);
    EXPECT_EQ(s.opaqueObjects[0]->material, &s.materials[1]);
    // The five translucent objects are the two Twin meshes, the two mapped lights and the particle
    // system, all of which now blend.
    ASSERT_EQ(s.translucentObjects.size(), 5u);
    EXPECT_EQ(s.translucentObjects[0]->material, &s.materials[0]);
    EXPECT_EQ(s.translucentObjects[1]->material, &s.materials[2]);
}

}  // namespace
