// The content folder as the loaders see it: built files by their archive names, sources
// compiled with the tools' own code in place of built files, failures naming the source, and
// every served file traced back to the folder files it came from.
#include "show_folder.h"

#include "../lf-scene/test_models.h"
#include "description_build.h"
#include "model_import.h"
#include "scene_output.h"
#include "script_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One Script command at one second, a timeline that compiles.
const char* const timelineText = "0:01:000 Script \"hello\"\n";
const char* const texturesJson = R"({"Type": "TextureList", "0": {"Type": "Texture", "filename": "pic.png"}})";
// A scene with a mesh whose geometry file is box_body.geo and a camera aimed at it, so building it
// yields a .scn and a .geo.
const char* const boxScene = R"({"loop": 1000, "objects": [
    {"name": "box", "type": "mesh", "geometry": "box_body.geo", "mesh": {"primitive": "sphere"}},
    {"type": "camera", "target": "box"}]})";

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Shared by every test through keepWarning, a plain function, and cleared in SetUp.
std::vector<std::string> warnings;

void keepWarning(const std::string& text)
{
    warnings.push_back(text);
}

class ShowFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        warnings.clear();
        // The folder is named after the process ID so concurrent test processes use separate
        // folders, and remove_all clears a leftover one.
        folder = fs::temp_directory_path() / ("lf_preview_folder_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "scenes");
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    // A failed fetch is recorded as a test failure, but the bytes are returned anyway so the test
    // goes on.
    std::vector<std::uint8_t> fetched(ShowFolder& show, const std::string& name)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(show.fetch(name, bytes)) << name;
        return bytes;
    }

    // The text a fetch raises, or empty when it raises none.
    std::string failureOf(const std::string& name)
    {
        // A fresh ShowFolder each time, so nothing built by an earlier fetch is reused; only a
        // thrown std::string is caught.
        ShowFolder show(folder, keepWarning);
        std::vector<std::uint8_t> bytes;
        try {
            show.fetch(name, bytes);
        } catch (const std::string& text) {
            return text;
        }
        return {};
    }

    fs::path folder;
};

TEST_F(ShowFolderTest, SourcesAreCompiledAsTheToolsCompileThemAndWinOverBuiltFiles)
{
    write("timeline.lfs", timelineText);
    write("demo_script.bin", "stale");
    write("textures.json", texturesJson);
    write("textures.bin", "stale");
    write("scenes/box.json", boxScene);
    write("pic.png", "picture bytes");

    ShowFolder show(folder, keepWarning);
    std::vector<std::string> scriptWarnings;
    const std::string timelinePath = (folder / "timeline.lfs").string();
    EXPECT_EQ(fetched(show, "demo_script.bin"),
              bytesOf(encodeScript(compileScriptSource(timelineText, timelinePath, scriptWarnings))));
    // Asked for in capitals, and a picture later as Pic.png: names are matched without regard to
    // case.
    EXPECT_EQ(fetched(show, "TEXTURES.BIN"), bytesOf(buildDescription(texturesJson, "textures.json").bytes));
    const std::vector<OutputFile> scene = buildSceneFiles(boxScene, (folder / "scenes/box.json").string());
    // The first output is the .scn and the second the .geo the scene defines.
    ASSERT_EQ(scene.size(), 2u);
    // Geometry asked for first builds the description that defines it.
    EXPECT_EQ(fetched(show, "box_body.geo"), scene[1].bytes);
    EXPECT_EQ(fetched(show, "box.scn"), scene[0].bytes);
    EXPECT_EQ(fetched(show, "Pic.png"), bytesOf("picture bytes"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ShowFolderTest, NamesAreFoundAsThePackedShowFindsThem)
{
    fs::create_directories(folder / "sub");
    // Backslash paths reach files in subfolders, while a forward slash path or a file whose name
    // on disk has capitals is found under neither spelling.
    write("sub/pic.png", "in a folder");
    write("Big.png", "capitals");
    ShowFolder show(folder, keepWarning);
    EXPECT_EQ(fetched(show, "SUB\\PIC.PNG"), bytesOf("in a folder"));
    // The buffer starts non-empty, so the check after each failed fetch proves fetch clears it.
    std::vector<std::uint8_t> bytes{1};
    // demo_script.bin has no timeline to compile from, and missing.scn and x.geo have no source.
    for (const char* name : {"sub/pic.png", "Big.png", "big.png", "demo_script.bin", "missing.scn", "x.geo"}) {
        EXPECT_FALSE(show.fetch(name, bytes)) << name;
        EXPECT_TRUE(bytes.empty()) << name;
    }
}

TEST_F(ShowFolderTest, ASourceThatDoesNotCompileRaisesItsFileAndProblem)
{
    const fs::path textures = folder / "textures.json";
    const fs::path scene = folder / "scenes/box.json";
    const fs::path timeline = folder / "timeline.lfs";
    const struct {
        const char* file;
        const char* text;
        const char* fetch;
        std::string expected;
    } cases[] = {
        {"textures.json", R"({"Type": "TextureList", "0": )", "textures.bin", textures.string() + ":1:30: syntax error"},
        {"textures.json", R"({"Type": "TextureList", "0": {"Type": "Texture", "filenam": "a.png"}})", "textures.bin",
         textures.string() + ": $[\"0\"]: "},
        {"scenes/box.json", R"({"loop": 0, "objects": []})", "box.scn", scene.string() + ": loop: "},
        {"timeline.lfs", "0:00:000 Animate Nothing 0 10 0 0\n", "demo_script.bin", timeline.string() + ":1:"},
    };
    // Each case starts from an empty folder holding only its bad source; the message must begin
    // with that source's path, then a line and column, a JSON path or a field name.
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder / "scenes");
        write(c.file, c.text);
        const std::string failure = failureOf(c.fetch);
        EXPECT_EQ(failure.rfind(c.expected, 0), 0u) << c.file << ": " << failure;
    }
}

TEST_F(ShowFolderTest, TwoTimelinesAreRefused)
{
    // Two .lfs files are enough for a script fetch to fail, whatever their contents.
    write("a.lfs", timelineText);
    write("b.lfs", timelineText);
    EXPECT_NE(failureOf("demo_script.bin").find("more than one timeline"), std::string::npos);
}

TEST_F(ShowFolderTest, EveryServedFileIsTracedToItsSources)
{
    write("timeline.lfs", timelineText);
    write("scenes/box.json", boxScene);
    write("pic.png", "picture bytes");
    ShowFolder show(folder, keepWarning);
    fetched(show, "demo_script.bin");
    fetched(show, "box.scn");
    fetched(show, "pic.png");
    // A scene source accounts for both its .scn and the .geo it builds, although only the .scn was
    // fetched; an unknown path gives an empty set.
    EXPECT_EQ(show.namesMadeFrom(folder / "timeline.lfs"), std::set<std::string>{"demo_script.bin"});
    EXPECT_EQ(show.namesMadeFrom(folder / "scenes/box.json"), (std::set<std::string>{"box.scn", "box_body.geo"}));
    EXPECT_EQ(show.namesMadeFrom(folder / "pic.png"), std::set<std::string>{"pic.png"});
    EXPECT_TRUE(show.namesMadeFrom(folder / "other.png").empty());

    // The last good show: the same bytes for every load, however often a name is fetched.
    ServedFiles served(show.served());
    std::vector<std::uint8_t> first, second;
    EXPECT_TRUE(served.fetch("PIC.PNG", first));
    EXPECT_TRUE(served.fetch("pic.png", second));
    EXPECT_EQ(first, bytesOf("picture bytes"));
    EXPECT_EQ(second, first);
}

TEST_F(ShowFolderTest, AModelIsImportedAsLfSceneImportsItAndADescriptionWinsOverIt)
{
    write("scenes/arm.gltf", testmodels::armGltf());
    write("arm_0.png", "stale");
    // box.json is at the top of the folder, beside box.obj; the box.scn check below shows the
    // description is used rather than the model.
    write("box.json", boxScene);
    write("box.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const fs::path model = folder / "scenes/arm.gltf";
    ModelImport expected = importModel(model.string(), {"arm"});
    ASSERT_EQ(expected.textures.size(), 1u);
    const std::vector<OutputFile> files = importedSceneFiles(expected, "arm", "arm.json");

    ShowFolder show(folder, keepWarning);
    // Pictures load before scenes: the first asked for imports the models.
    EXPECT_EQ(fetched(show, "ARM_0.PNG"), expected.textures[0].bytes);
    std::set<std::string> names{"arm_0.png"};
    for (const OutputFile& file : files) {
        EXPECT_EQ(fetched(show, file.name), file.bytes) << file.name;
        names.insert(file.name);
    }
    // Every name the import produced, the texture included, is traced back to the glTF file.
    EXPECT_EQ(show.namesMadeFrom(model), names);
    EXPECT_EQ(fetched(show, "box.scn"), buildSceneFiles(boxScene, "box.json")[0].bytes);
    // The import must also have warned about the node, with the model's path in the message.
    const std::string armWarning = "warning: " + model.string() + ": node \"arm\": ";
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                            [&](const std::string& w) { return w.rfind(armWarning, 0) == 0; }));

    // Breaking the model makes the next fresh ShowFolder fail on arm.scn with a message that
    // begins with the model's path.
    write("scenes/arm.gltf", "{}");
    EXPECT_EQ(failureOf("arm.scn").rfind(model.string() + ": ", 0), 0u) << failureOf("arm.scn");
}

} // namespace
