// lf-scene import end to end: models the tests write (an OBJ with its material library, a
// skinned and animated glTF arm, a COLLADA camera and lights) imported by the tool, then loaded
// by the player's scene library and drawn on the real (off-screen GL) device.
#include "../tool_runner.h"
#include "props_json.h"
#include "scene/model/camera_object.h"
#include "scene/model/light_object.h"
#include "scene/model/material.h"
#include "scene/model/mesh_object.h"
#include "scene/model/scene.h"
#include "scene/model/scene_library.h"
#include "test_models.h"
#include "tests/unit/effects/effect_fixture.h"
#include "tool_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using d3d8test::colourNear;
namespace fs = std::filesystem;

class ImportedScene : public lftest::EffectPixelTest {
protected:
    ImportedScene()
        : dir(fs::temp_directory_path()
              / ("lf_import_test_" + std::to_string(getpid()) + "_"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::create_directories(dir);
    }
    ~ImportedScene() override { fs::remove_all(dir); }

    void TearDown() override
    {
        delete sceneLibrary;
        sceneLibrary = nullptr;
        EffectPixelTest::TearDown();
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const { writeWholeFile(path(name), text); }

    ToolRun import(const std::string& model, const std::string& options = "") const
    {
        return runTool(LF_SCENE_PATH, "import " + path(model) + " -o " + path("out") + " " + options);
    }

    // The imported scene as the player loads it: its files, scenes.bin from the pack JSON and
    // the textures the import listed, in one show archive.
    Scene& load(const std::string& name)
    {
        std::vector<lftest::ShowFile> files;
        std::vector<lftest::TextureSpec> textures;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir / "out")) {
            const std::string file = entry.path().filename().string();
            const std::string bytes = readWholeFile(entry.path().string());
            if (entry.path().extension() == ".scn" || entry.path().extension() == ".geo")
                files.push_back({ file, test::Bytes(bytes.begin(), bytes.end()) });
        }
        const std::string list = propertyTextFromJson(parseJsonText(readWholeFile(path("out/" + name + ".scenes.json"))));
        files.push_back({ "scenes.bin", test::Bytes(list.begin(), list.end()) });
        if (fs::exists(path("out/" + name + ".textures.json"))) {
            const nlohmann::json list = parseJsonText(readWholeFile(path("out/" + name + ".textures.json")));
            for (const auto& [key, record] : list.items()) {
                if (key == "Type")
                    continue;
                const std::string bytes = readWholeFile(path("out/" + record["filename"].get<std::string>()));
                textures.push_back({ record["filename"], test::Bytes(bytes.begin(), bytes.end()) });
            }
        }
        openShow({ 5 }, 0, textures, files);
        sceneLibrary = new SceneLibrary;
        sceneLibrary->loadSceneList();
        Scene* scene = sceneLibrary->findScene(name + ".scn");
        EXPECT_NE(scene, nullptr);
        return *scene;
    }

    std::vector<DWORD> drawAt(Scene& scene, std::int32_t time)
    {
        beginFrame(0x000000);
        scene.render(0, 0, time);
        return endFrame();
    }

    fs::path dir;
};

const Material* materialNamed(const Scene& scene, const std::string& name)
{
    for (const Material& material : scene.materials)
        if (material.orig_name == name)
            return &material;
    return nullptr;
}

TEST_F(ImportedScene, ObjWithItsMaterialLibraryLooksTheSameWayRound)
{
    write("signpost.obj", testmodels::signpostObj());
    write("signpost.mtl", testmodels::signpostMtl());
    write("white.png", testmodels::pngPicture(0xFFFFFF));
    const ToolRun run = import("signpost.obj");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("lf-scene: warning: " + path("signpost.obj")
                  + ": material \"green\": its height map is left out"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("the model has no camera; \"camera\" looks at it along +z"), std::string::npos);

    Scene& scene = load("signpost");
    ASSERT_EQ(scene.cameras.size(), 1u);
    const Material* red = materialNamed(scene, "red");
    const Material* green = materialNamed(scene, "green");
    ASSERT_TRUE(red && green);
    EXPECT_EQ(red->texture1, "white.png");
    EXPECT_EQ(red->emissive, 0xFFFF0000u);
    EXPECT_EQ(red->translucency_type, 0);
    EXPECT_EQ(green->specular, 0xFF808080u);
    EXPECT_EQ(green->power, 20.0f);
    EXPECT_EQ(green->translucency_type, 2);
    EXPECT_EQ(green->translucency_base, 2);
    EXPECT_FLOAT_EQ(Controller1D(green->translucency).evaluate(0), 0.5f);

    // Seen from +z in the model, east is right and north up; the player shows the same
    // (the camera looks at the middle of the two, (0.5, 0.5, 0)).
    const std::vector<DWORD> pixels = drawAt(scene, 0);
    EXPECT_TRUE(colourNear(at(pixels, 40, 30) & 0xFFFFFF, 0xFF0000, 8)) << std::hex << at(pixels, 40, 30);
    EXPECT_TRUE(colourNear(at(pixels, 24, 16) & 0xFFFFFF, 0x007F00, 8)) << std::hex << at(pixels, 24, 16);
    EXPECT_TRUE(colourNear(at(pixels, 24, 30) & 0xFFFFFF, 0x000000, 8)) << std::hex << at(pixels, 24, 30);
    EXPECT_TRUE(colourNear(at(pixels, 40, 16) & 0xFFFFFF, 0x000000, 8)) << std::hex << at(pixels, 40, 16);
}

TEST_F(ImportedScene, GltfArmBendsTheWayItsAnimationTurns)
{
    write("arm.gltf", testmodels::armGltf());
    const ToolRun run = import("arm.gltf");
    ASSERT_EQ(run.status, 0) << run.output;

    Scene& scene = load("arm");
    EXPECT_EQ(scene.loopLength, 2000);
    ASSERT_EQ(scene.cameras.size(), 1u);
    ASSERT_EQ(scene.lights.size(), 1u);
    EXPECT_EQ(scene.maxBoneCount, 2);
    const auto* skin = dynamic_cast<const SkinnedMeshObject*>(scene.opaqueObjects.at(0));
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->bones.size(), 2u);

    // The camera at (0, 1, 6) sees the upright arm at t = 0 and, after a second, the forearm
    // swung to its left (the model's +z turn), never to its right.
    const std::vector<DWORD> upright = drawAt(scene, 0);
    const std::vector<DWORD> bent = drawAt(scene, 1000);
    const DWORD orange = 0xFF8000;
    EXPECT_TRUE(colourNear(at(upright, 32, 17) & 0xFFFFFF, orange, 8)) << std::hex << at(upright, 32, 17);
    EXPECT_TRUE(colourNear(at(upright, 25, 24) & 0xFFFFFF, 0, 8)) << std::hex << at(upright, 25, 24);
    EXPECT_TRUE(colourNear(at(bent, 32, 17) & 0xFFFFFF, 0, 8)) << std::hex << at(bent, 32, 17);
    EXPECT_TRUE(colourNear(at(bent, 25, 24) & 0xFFFFFF, orange, 8)) << std::hex << at(bent, 25, 24);
    EXPECT_TRUE(colourNear(at(bent, 39, 24) & 0xFFFFFF, 0, 8)) << std::hex << at(bent, 39, 24);
}

} // namespace
