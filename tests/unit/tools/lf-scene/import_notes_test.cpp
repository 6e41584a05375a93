// What a model file asks for that the import cannot keep, found in the file itself: required
// glTF extensions the importer does not read (in .gltf and .glb alike) and COLLADA falloff
// exponents; and the import options a model's X.import.json gives lf-preview.
#include "import_description.h"
#include "import_source_check.h"
#include "test_models.h"
#include "tool_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The arm model requiring `extensions`.
std::string armRequiring(const std::vector<std::string>& extensions)
{
    nlohmann::json model = nlohmann::json::parse(testmodels::armGltf());
    model["extensionsUsed"] = extensions;
    model["extensionsRequired"] = extensions;
    return model.dump();
}

// A .glb holding `json` as its only chunk.
std::string glb(std::string json)
{
    // The chunk is padded with spaces to a multiple of 4 bytes. The header is "glTF", version 2,
    // and a total length of 20 plus the JSON: 12 header bytes and 8 chunk-header bytes. The chunk
    // length and the type "JSON" follow, and le writes each number little-endian.
    while (json.size() % 4)
        json += ' ';
    const auto le = [](std::uint32_t v) {
        return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
    };
    return "glTF" + le(2) + le(std::uint32_t(20 + json.size())) + le(std::uint32_t(json.size())) + "JSON"
        + json;
}

TEST(ImportNotes, RequiredExtensionsAndFalloffExponentsAreWarnedAbout)
{
    // The folder name carries the process id, so test processes running at once do not share
    // files.
    const fs::path dir = fs::temp_directory_path() / ("lf_import_notes_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const struct {
        const char* file;
        std::string text;
        std::vector<std::string> warnings; // what each warning begins with
    } cases[] = {
        { "meshopt.gltf", armRequiring({ "EXT_meshopt_compression" }),
            { "the model requires the glTF extension EXT_meshopt_compression, which the model importer "
              "cannot read" } },
        { "two.glb", glb(armRequiring({ "KHR_texture_transform", "EXT_mesh_gpu_instancing" })),
            { "the model requires the glTF extension EXT_mesh_gpu_instancing, which the model importer "
              "cannot read" } },
        { "read.gltf", armRequiring({ "KHR_texture_transform", "KHR_materials_unlit" }), {} },
        { "plain.gltf", testmodels::armGltf(), {} },
        { "lamps.dae", testmodels::spotAndLanternDae(), { "a spot light's falloff_exponent 2" } },
        { "no-falloff.dae", testmodels::cameraAndLightsDae(), {} },
        { "broken.gltf", "{\"extensionsRequired\": ", {} },
    };
    // KHR_texture_transform and KHR_materials_unlit bring no warning, so the .glb case warns only
    // about EXT_mesh_gpu_instancing. Broken JSON and files with nothing to report give an empty
    // list, not an error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeWholeFile((dir / c.file).string(), c.text);
        const std::vector<std::string> warnings = modelSourceWarnings(dir / c.file);
        ASSERT_EQ(warnings.size(), c.warnings.size());
        for (std::size_t i = 0; i < warnings.size(); ++i)
            EXPECT_EQ(warnings[i].rfind(c.warnings[i], 0), 0u) << warnings[i];
    }
    fs::remove_all(dir);
}

TEST(ImportNotes, ImportDescriptionSetsTheOptionsOrNamesTheProblem)
{
    // The description sits beside the model, with the model's extension replaced by
    // ".import.json".
    EXPECT_EQ(importDescriptionPath("show/models/totem.gltf"), fs::path("show/models/totem.import.json"));
    const ImportOptions set
        = readImportDescription(R"({"scale": 0.01, "up": "z", "fps": 25})", "t.import.json", { "totem" });
    EXPECT_EQ(set.sceneName, "totem");
    EXPECT_FLOAT_EQ(set.scale, 0.01f);
    EXPECT_TRUE(set.zUp);
    EXPECT_EQ(set.fps, 25);
    // An empty object leaves every option at its default: 30 fps, scale 1 and y up.
    const ImportOptions kept = readImportDescription("{}", "t.import.json", { "totem" });
    EXPECT_EQ(kept.fps, 30);
    EXPECT_FLOAT_EQ(kept.scale, 1);
    EXPECT_FALSE(kept.zUp);

    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        { R"({"scale": 0})", "t.import.json: scale: a number above 0" },
        { R"({"scale": "big"})", "t.import.json: scale: a number above 0" },
        { R"({"up": "x"})", "t.import.json: up: \"y\" or \"z\"" },
        { R"({"fps": 2.5})", "t.import.json: fps: a whole number from 1 to 1000" },
        { R"({"fps": 0})", "t.import.json: fps: a whole number from 1 to 1000" },
        { R"({"scene": "x"})", "t.import.json: scene: not an import option (scale, up, fps)" },
        { R"([1])", "t.import.json: expected an object" },
        { R"({"scale": )", "t.import.json: " },
    };
    // Each refused text must throw ToolError whose message begins with the file name and then the
    // option with the values it takes. For the unfinished JSON only the file-name prefix is
    // checked.
    for (const auto& c : refused) {
        try {
            readImportDescription(c.text, "t.import.json", { "totem" });
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ToolError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

} // namespace
