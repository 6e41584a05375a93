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

#include <algorithm>
#include <filesystem>

namespace {

using d3d8test::colourNear;
namespace fs = std::filesystem;

// Gives each test its own temporary folder, named from the process id and the test's name so that
// concurrent runs and parameterised cases never share one. The tool writes into "out" below that
// folder, `load` packs what it wrote into a show archive and keeps a SceneLibrary, and `drawAt`
// renders frames from that library.
class ImportedScene : public lftest::EffectPixelTest {
protected:
    ImportedScene()
    {
        // Parameterised tests' names hold a "/".
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // For example, the Collada case of ImportedLights gets a folder named
        // "lf_import_test_<pid>_SpotConesAreWholeConesAndAttenuationIsNamedInAWarning_Collada".
        dir = fs::temp_directory_path() / ("lf_import_test_" + std::to_string(getpid()) + "_" + name);
        fs::create_directories(dir);
    }
    // gtest runs TearDown before the destructor, so the scene library is gone before the folder
    // and everything the tool wrote into it are removed.
    ~ImportedScene() override { fs::remove_all(dir); }

    void TearDown() override
    {
        // Deleting a null pointer does nothing, so tests that never call `load` tear down the same
        // way as those that do.
        delete sceneLibrary;
        sceneLibrary = nullptr;
        EffectPixelTest::TearDown();
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const { writeWholeFile(path(name), text); }

    // Runs the lf-scene binary with a command line such as "import <dir>/arm.gltf -o <dir>/out
    // --scene room". The result keeps the exit status and the tool's text output, which the tests
    // search for warnings and errors.
    ToolRun import(const std::string& model, const std::string& options = "") const
    {
        return runTool(LF_SCENE_PATH, "import " + path(model) + " -o " + path("out") + " " + options);
    }

    // The imported scene as the player loads it: its files, scenes.bin from the pack JSON (or
    // from `sceneList` below the test's folder) and the textures the import listed, in one
    // show archive.
    Scene& load(const std::string& name, const std::string& sceneList = "")
    {
        std::vector<lftest::ShowFile> files;
        std::vector<lftest::TextureSpec> textures;
        // Only the scene and geometry files go into the archive as they are. The JSON lists the
        // tool writes beside them are converted below into the entries the player reads.
        for (const fs::directory_entry& entry : fs::directory_iterator(dir / "out")) {
            const std::string file = entry.path().filename().string();
            const std::string bytes = readWholeFile(entry.path().string());
            if (entry.path().extension() == ".scn" || entry.path().extension() == ".geo")
                files.push_back({ file, test::Bytes(bytes.begin(), bytes.end()) });
        }
        // An empty `sceneList` means the import wrote its own list, out/<name>.scenes.json.
        // Otherwise the path is taken relative to the test's folder, for example "out/scenes.json"
        // when several imports were merged into one list.
        const std::string list = propertyTextFromJson(parseJsonText(
            readWholeFile(path(sceneList.empty() ? "out/" + name + ".scenes.json" : sceneList))));
        files.push_back({ "scenes.bin", test::Bytes(list.begin(), list.end()) });
        // A textures list exists only when the model used pictures, as the OBJ with white.png
        // does; models without textures skip this step.
        if (fs::exists(path("out/" + name + ".textures.json"))) {
            const nlohmann::json list = parseJsonText(readWholeFile(path("out/" + name + ".textures.json")));
            for (const auto& [key, record] : list.items()) {
                // "Type" marks what kind of list the file is and is not a texture record. Every
                // other entry names a file in "out" by its "filename".
                if (key == "Type")
                    continue;
                const std::string bytes = readWholeFile(path("out/" + record["filename"].get<std::string>()));
                textures.push_back({ record["filename"], test::Bytes(bytes.begin(), bytes.end()) });
            }
        }
        // The show must be open before the library is created and reads its scene list, because
        // the library finds the scene among the archive's files.
        openShow({ 5 }, 0, textures, files);
        sceneLibrary = new SceneLibrary;
        sceneLibrary->loadSceneList();
        Scene* scene = sceneLibrary->findScene(name + ".scn");
        EXPECT_NE(scene, nullptr);
        return *scene;
    }

    // The frame is cleared to black before rendering, so any pixel that no object covers reads 0
    // once the alpha byte is masked off. `time` is in milliseconds into the scene's loop.
    std::vector<DWORD> drawAt(Scene& scene, std::int32_t time)
    {
        beginFrame(0x000000);
        scene.render(0, 0, time);
        return endFrame();
    }

    fs::path dir;
};

// A linear search by the name the material had in the model. It returns null when no material has
// that name, and otherwise a pointer into `scene.materials` that stays valid only as long as the
// scene does.
const Material* materialNamed(const Scene& scene, const std::string& name)
{
    for (const Material& material : scene.materials)
        if (material.orig_name == name)
            return &material;
    return nullptr;
}

// The OBJ refers to its material library, which in turn refers to white.png; all three must sit
// side by side before the import runs. The OBJ has no camera, so the tool makes one, and the test
// checks the warning that says so.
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
    // The colours are 32-bit values with alpha in the top byte: 0xFFFF0000 is opaque red.
    EXPECT_EQ(red->emissive, 0xFFFF0000u);
    EXPECT_EQ(red->translucency_type, 0);
    EXPECT_EQ(green->specular, 0xFF808080u);
    EXPECT_EQ(green->power, 20.0f);
    EXPECT_EQ(green->translucency_type, 2);
    EXPECT_EQ(green->translucency_base, 2);
    // Green's translucency is a track, not a constant, so it is evaluated at time 0 and must give
    // 0.5.
    EXPECT_FLOAT_EQ(Controller1D(green->translucency).evaluate(0), 0.5f);

    // Seen from +z in the model, east is right and north up; the player shows the same
    // (the camera looks at the middle of the two, (0.5, 0.5, 0)).
    const std::vector<DWORD> pixels = drawAt(scene, 0);
    // In the frame, y grows downwards. So (40, 30) lies lower right (east and south of the
    // middle), where red is expected, and (24, 16) lies upper left, where green is expected. The
    // other two corners must stay black. A tolerance of 8 per channel allows for rounding on the
    // device.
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
    // Each warning must appear in full, with the model's path and a trailing newline, so a message
    // that was cut short or merged with another line does not pass.
    for (const std::string warning : { "node \"arm\": mesh \"skin\": 1 morph target is left out",
             "node \"arm\": mesh \"skin\": 3 texture-coordinate sets; a geometry file holds one, set 0 is "
             "kept" })
        EXPECT_NE(run.output.find("lf-scene: warning: " + path("arm.gltf") + ": " + warning + "\n"),
            std::string::npos)
            << run.output;

    Scene& scene = load("arm");
    // The loop length comes from the animation's length and is in milliseconds: 2000 here.
    EXPECT_EQ(scene.loopLength, 2000);
    ASSERT_EQ(scene.cameras.size(), 1u);
    ASSERT_EQ(scene.lights.size(), 1u);
    EXPECT_EQ(scene.maxBoneCount, 2);
    // The skinned arm is the first opaque object. A different mesh type there makes the cast
    // return null, which stops the test.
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

TEST_F(ImportedScene, ColladaCameraAndLightsKeepTheirLensPlaceAndAim)
{
    write("lights.dae", testmodels::cameraAndLightsDae());
    // `--scene room` names the output, so the scene is loaded as "room" and not after the model
    // file.
    const ToolRun run = import("lights.dae", "--scene room");
    ASSERT_EQ(run.status, 0) << run.output;
    // The whole output is searched, so any warning at all fails this case.
    EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;

    Scene& scene = load("room");
    ASSERT_EQ(scene.cameras.size(), 1u);
    CameraObject& camera = *scene.cameras[0];
    // The field of view is in radians: 0.7853982 is pi / 4, that is 45 degrees.
    EXPECT_NEAR(camera.fovTrack.evaluate(0), 0.7853982f, 1e-4f);
    EXPECT_FLOAT_EQ(camera.farPlane, 500.0f);
    ASSERT_EQ(scene.lights.size(), 3u);
    EXPECT_TRUE(scene.opaqueObjects.empty());
    // The frame is drawn only so that the camera's view matrix for time 0 is in place before it is
    // read below.
    drawAt(scene, 0);

    // The camera 10 units out on the model's +z looks back at the origin.
    D3DXVECTOR3 origin(0, 0, 0), seen;
    // Transforming the origin by the view matrix gives it in camera space. A camera 10 units out
    // along +z that looks back at the origin puts it at (0, 0, 10): straight ahead and 10 units in
    // front.
    D3DXVec3TransformCoord(&seen, &origin, &camera.trio.view);
    EXPECT_NEAR(seen.x, 0, 1e-4f);
    EXPECT_NEAR(seen.y, 0, 1e-4f);
    EXPECT_NEAR(seen.z, 10, 1e-4f);

    // The rows follow the order in which the scene lists its lights. The directional light's
    // position is compared as (0, 0, 0).
    const struct {
        D3DLIGHTTYPE type;
        D3DVECTOR position;
        D3DVECTOR direction; // unused for the point light
        D3DXVECTOR3 colour;
    } expected[] = {
        { D3DLIGHT_SPOT, { 0, 5, 0 }, { 0, -1, 0 }, { 1, 0.5f, 0.25f } },
        { D3DLIGHT_DIRECTIONAL, { 0, 0, 0 }, { 0, 0, 1 }, { 0.5f, 0.5f, 0.5f } },
        { D3DLIGHT_POINT, { 2, 0, 0 }, { 0, 0, 0 }, { 0, 1, 0 } },
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const D3DLIGHT8& light = scene.lights[i]->light;
        EXPECT_EQ(light.Type, expected[i].type);
        EXPECT_NEAR(light.Position.x, expected[i].position.x, 1e-4f);
        EXPECT_NEAR(light.Position.y, expected[i].position.y, 1e-4f);
        EXPECT_NEAR(light.Position.z, expected[i].position.z, 1e-4f);
        // A point light has no direction, so its direction row is not compared.
        if (light.Type != D3DLIGHT_POINT) {
            EXPECT_NEAR(light.Direction.x, expected[i].direction.x, 1e-4f);
            EXPECT_NEAR(light.Direction.y, expected[i].direction.y, 1e-4f);
            EXPECT_NEAR(light.Direction.z, expected[i].direction.z, 1e-4f);
        }
        // Only the diffuse colour is compared, as floats from 0 to 1.
        EXPECT_NEAR(light.Diffuse.r, expected[i].colour.x, 1e-4f);
        EXPECT_NEAR(light.Diffuse.g, expected[i].colour.y, 1e-4f);
        EXPECT_NEAR(light.Diffuse.b, expected[i].colour.z, 1e-4f);
    }
}

TEST_F(ImportedScene, CameraTurningAboutItsViewRollsTheSameWay)
{
    write("roll.gltf", testmodels::rollingCameraGltf());
    const ToolRun run = import("roll.gltf");
    ASSERT_EQ(run.status, 0) << run.output;
    Scene& scene = load("roll");
    ASSERT_EQ(scene.cameras.size(), 1u);
    CameraObject& camera = *scene.cameras[0];

    // The camera's up (the view's second column) swings from +y towards -x with the model's
    // turn, linearly in angle, whichever way the leaning camera looks; then it holds.
    const float h = std::sqrt(0.5f);
    const struct {
        std::int32_t time;
        float x, y;
    } cases[] = { { 0, 0, 1 }, { 500, -h, h }, { 1000, -1, 0 }, { 1600, -1, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        drawAt(scene, c.time);
        const D3DXMATRIX& view = camera.trio.view;
        // The up vector's z part depends on how far the camera leans. Dividing x and y by the
        // length of their own part leaves only the angle in the xy plane. For example, at 500 ms
        // the up vector is halfway through the turn, at 45 degrees: (-0.7071, 0.7071).
        const float length = std::hypot(view._12, view._22);
        EXPECT_NEAR(view._12 / length, c.x, 1e-3f);
        EXPECT_NEAR(view._22 / length, c.y, 1e-3f);
    }
}

// FBX in its ASCII form: one quad whose material must keep its name and its colours.
TEST_F(ImportedScene, AsciiFbxMeshAndMaterialComeAcross)
{
    write("quad.fbx", testmodels::tealQuadFbx());
    const ToolRun run = import("quad.fbx");
    ASSERT_EQ(run.status, 0) << run.output;
    Scene& scene = load("quad");
    ASSERT_EQ(scene.opaqueObjects.size(), 1u);
    const auto* quad = dynamic_cast<const MeshObject*>(scene.opaqueObjects[0]);
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(quad->material, nullptr);
    EXPECT_EQ(quad->material->orig_name, "teal");
    EXPECT_EQ(quad->material->diffuse, 0xFF008080u);
    EXPECT_EQ(quad->material->ambient, 0xFF004040u);
    EXPECT_EQ(quad->material->specular, 0xFF808080u);
    EXPECT_EQ(quad->material->power, 20.0f);

    // The camera made for it looks at the quad's middle, which covers the middle of the
    // picture in its ambient teal, and not the corners.
    const std::vector<DWORD> pixels = drawAt(scene, 0);
    // Only the hue is pinned: no red, and green equal to blue with blue above zero, so the test
    // does not depend on how bright the lit teal comes out.
    const DWORD middle = at(pixels, 32, 24) & 0xFFFFFF;
    EXPECT_EQ(middle >> 16, 0u) << std::hex << middle;
    EXPECT_GT(middle & 0xFF, 0u) << std::hex << middle;
    EXPECT_EQ((middle >> 8) & 0xFF, middle & 0xFF) << std::hex << middle;
    // The corner must be exactly black, with no tolerance: nothing may be drawn there.
    EXPECT_EQ(at(pixels, 1, 1) & 0xFFFFFF, 0u);
}

// A model of a spot light "narrow" and a point light "lantern" imported: the spot's whole
// cones in the player's light, and each light that weakens with distance named in a warning.
struct SpotAndLantern {
    const char* file;
    std::string text;
    float theta, phi;
    const char* attenuation; // the lantern's
    bool spotWeakens;
};

// Names the case in test output by its model file instead of a dump of its bytes.
void PrintTo(const SpotAndLantern& c, std::ostream* out)
{
    *out << c.file;
}

// Adds the SpotAndLantern parameter to the fixture, so that each format gets its own folder and
// scene library.
class ImportedLights : public ImportedScene, public testing::WithParamInterface<SpotAndLantern> { };

TEST_P(ImportedLights, SpotConesAreWholeConesAndAttenuationIsNamedInAWarning)
{
    const SpotAndLantern& c = GetParam();
    write(c.file, c.text);
    const ToolRun run = import(c.file);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("lf-scene: warning: " + path(c.file)
                  + ": node \"lantern\": light \"lantern\": its "
                    "attenuation ("
                  + c.attenuation
                  + ") is left out; the scene file's lights do not "
                    "weaken with distance\n"),
        std::string::npos)
        << run.output;
    // The glTF spot weakens with distance and so gets its own warning; the COLLADA spot does not.
    EXPECT_EQ(run.output.find("\"narrow\": its attenuation") != std::string::npos, c.spotWeakens)
        << run.output;

    // Both model files are named "lamps", so the scene is found as "lamps.scn" whichever format
    // was imported.
    Scene& scene = load("lamps");
    ASSERT_EQ(scene.lights.size(), 2u);
    const D3DLIGHT8& spot = scene.lights[0]->light;
    EXPECT_EQ(spot.Type, D3DLIGHT_SPOT);
    EXPECT_NEAR(spot.Theta, c.theta, 1e-6f);
    EXPECT_NEAR(spot.Phi, c.phi, 1e-6f);
    drawAt(scene, 0);
    // The direction is read after a draw; it must point straight down, along -y.
    EXPECT_NEAR(spot.Direction.y, -1, 1e-4f);
}

// Converts degrees to radians: 40 * degree is about 0.6981.
constexpr float degree = 3.14159265f / 180;
INSTANTIATE_TEST_SUITE_P(Formats, ImportedLights,
    testing::Values(
        // COLLADA's falloff angle is the whole cone, where the light ends.
        SpotAndLantern { "lamps.dae", testmodels::spotAndLanternDae(), 40 * degree, 40 * degree,
            "constant 1, linear 0.5, quadratic 0.25", false },
        // glTF's cone angles are measured from the axis; its lights weaken with the square
        // of the distance.
        SpotAndLantern { "lamps.gltf", testmodels::spotAndLanternGltf(), 0.4f, 1.0f,
            "constant 0, linear 0, quadratic 1", true }),
    [](const testing::TestParamInfo<SpotAndLantern>& info) {
        // "lamps." is six characters long, so substr(6) leaves "dae" or "gltf" and the cases are
        // named Formats/ImportedLights.<test>/Collada and /Gltf. This works only while both file
        // names keep that six-character prefix.
        return std::string(info.param.file).substr(6) == "dae" ? std::string("Collada") : std::string("Gltf");
    });

TEST_F(ImportedScene, ScenesJsonTakesEachImportsRecordWithDefaultParams)
{
    write("signpost.obj", testmodels::signpostObj());
    write("signpost.mtl", testmodels::signpostMtl());
    write("white.png", testmodels::pngPicture(0xFFFFFF));
    write("quad.fbx", testmodels::tealQuadFbx());
    const std::string list = path("out/scenes.json");

    // The first import, into a list that does not exist yet, creates the list. It also prints the
    // lf-props command that turns the list into scenes.bin.
    const ToolRun first = import("signpost.obj", "--scenes-json " + list);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find(list + ": \"signpost.scn\" written as a new scene list"), std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("next:\n  lf-props build " + list + " -o " + path("out/scenes.bin")),
        std::string::npos)
        << first.output;
    // The second import adds its record to the same list next to the first, rather than replacing
    // the list.
    const ToolRun second = import("quad.fbx", "--scenes-json " + list);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find(list + ": \"quad.scn\" merged into the scene list"), std::string::npos)
        << second.output;
    // The records went into the list, none beside the scenes.
    EXPECT_FALSE(fs::exists(path("out/signpost.scenes.json")));
    EXPECT_FALSE(fs::exists(path("out/quad.scenes.json")));

    const nlohmann::json scenes = parseJsonText(readWholeFile(list));
    EXPECT_EQ(scenes["Type"], "SceneList");
    // Records written into a shared list get default parameters, such as fog_percentage 100, and
    // keep their materials.
    EXPECT_EQ(scenes["quad.scn"]["Params"]["fog_percentage"], 100);
    EXPECT_TRUE(scenes["signpost.scn"].contains("Materials"));
    // With the merged list, no out/signpost.scenes.json exists, so the list's path is given to
    // `load` explicitly.
    Scene& scene = load("signpost", "out/scenes.json");
    EXPECT_EQ(scene.params.fog_percentage, 100);
    EXPECT_EQ(scene.params.bg_color, 0x00181820u);
    EXPECT_EQ(scene.params.ambient_color, 0x00606060u);

    // A file that is no scene list is left alone.
    write("out/textures.json", "{\"Type\": \"TextureList\"}");
    // A file whose "Type" is not "SceneList" makes the tool fail with status 1, and the file stays
    // exactly as it was written.
    const ToolRun refused = import("quad.fbx", "--scenes-json " + path("out/textures.json"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find(path("out/textures.json") + ": not a scene list"), std::string::npos)
        << refused.output;
    EXPECT_EQ(readWholeFile(path("out/textures.json")), "{\"Type\": \"TextureList\"}");
}

TEST_F(ImportedScene, UnreadableModelGivesTheImportersMessageAndWritesNothing)
{
    // POSITION names accessor 7 in a file that has no accessors at all. missing.fbx is never
    // written, so the second case fails on a file that does not exist.
    write("broken.gltf",
        "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": "
        "7}}]}]}");
    write("junk.obj", std::string("\x00\x01\x02", 3));
    for (const std::string model : { "broken.gltf", "missing.fbx" }) {
        SCOPED_TRACE(model);
        const ToolRun run = import(model);
        EXPECT_EQ(run.status, 1);
        // `rfind(..., 0) == 0` means the output starts with the tool's name and the model's path.
        // The size check below makes sure some reason follows after them.
        EXPECT_EQ(run.output.rfind("lf-scene: " + path(model) + ": ", 0), 0u) << run.output;
        EXPECT_GT(run.output.size(), ("lf-scene: " + path(model) + ": \n").size()) << run.output;
        // A failed import leaves no "out" folder behind.
        EXPECT_FALSE(fs::exists(path("out")));
    }
    // A bad value for --up is a command-line mistake and exits with 2, unlike the status 1 that a
    // model the tool cannot read gives.
    const ToolRun line
        = runTool(LF_SCENE_PATH, "import " + path("junk.obj") + " -o " + path("out") + " --up x");
    EXPECT_EQ(line.status, 2);
    EXPECT_EQ(line.output.rfind("lf-scene: --up takes y or z, not \"x\"\n", 0), 0u) << line.output;
}

} // namespace
