// lf-scene as a user runs it: help, build and dump through files, and the messages, exit
// status and untouched output folder of bad input.
#include "../tool_runner.h"
#include "tool_files.h"

#include <string>

namespace {

// Every run goes through this helper, so all runs use the executable at LF_SCENE_PATH; runTool
// hands back the exit status and the captured output.
ToolRun run(const std::string& arguments)
{
    return runTool(LF_SCENE_PATH, arguments);
}

using LfScene = ScratchFolderTest;

// The hall scene has one material shared by two meshes, each naming its own geometry file, and a
// camera whose target names "ball". The bad-input case edits that target text, so "\"target\":
// \"ball\"" must stay in this string.
const char* const hall = R"({
  "loop": 4000,
  "materials": [{"name": "stone", "diffuse": "#A09080", "texture": "stone.png"}],
  "objects": [
    {"name": "floor", "type": "mesh", "material": "stone", "geometry": "floor.geo",
     "mesh": {"primitive": "plane", "size": [10, 10]}},
    {"name": "ball", "type": "mesh", "material": "stone", "geometry": "ball.geo", "position": [0, 1, 0],
     "mesh": {"primitive": "sphere"}},
    {"type": "camera", "target": "ball", "tracks": {"position": [[0, [0, 2, -8]], [4000, [8, 2, 0]]]}}
  ]
}
)";

TEST_F(LfScene, HelpForTheToolAndEachCommand)
{
    const ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("lf-scene build SCENE.json"), std::string::npos);
    const ToolRun build = run("build --help");
    EXPECT_EQ(build.status, 0);
    EXPECT_NE(build.output.find("\"primitive\": \"torus\""), std::string::npos);
    const ToolRun dump = run("dump --help");
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.output.find("Usage: lf-scene dump"), std::string::npos);
    const ToolRun import = run("import --help");
    EXPECT_EQ(import.status, 0);
    EXPECT_NE(import.output.find("--up y|z      the model's up axis"), std::string::npos);
}

TEST_F(LfScene, BuildWritesTheSceneAndItsGeometryAndDumpBuildsBack)
{
    writeWholeFile(path("hall.json"), hall);
    const ToolRun build = run("build " + path("hall.json") + " -o " + path("out"));
    ASSERT_EQ(build.status, 0) << build.output;
    // The expected byte count is read back from the written file, so the check does not depend on
    // the encoder's exact size. "2 geometry files" matches the two mesh objects that have a
    // geometry field.
    EXPECT_EQ(build.output,
        "lf-scene: wrote " + path("out/hall.scn") + " ("
            + std::to_string(readWholeFile(path("out/hall.scn")).size()) + " bytes) and 2 geometry files\n");
    EXPECT_TRUE(std::filesystem::exists(path("out/floor.geo")));
    EXPECT_TRUE(std::filesystem::exists(path("out/ball.geo")));

    // The next build has no -o, and its result is read from again/. So build without -o writes the
    // .scn beside its JSON input, and only the dump needs the folder made first.
    std::filesystem::create_directories(path("again"));
    ASSERT_EQ(run("dump " + path("out/hall.scn") + " -o " + path("again/hall.json")).status, 0);
    ASSERT_EQ(run("build " + path("again/hall.json")).status, 0);
    // The round trip from scene to dumped JSON and back to a scene must give identical bytes.
    EXPECT_EQ(readWholeFile(path("again/hall.scn")), readWholeFile(path("out/hall.scn")));

    const ToolRun geometry = run("dump " + path("out/ball.geo"));
    EXPECT_EQ(geometry.status, 0);
    // rfind(prefix, 0) == 0 is a starts-with check: a geometry dump opens with its positions
    // array. substr(0, 80) keeps a failure message short.
    EXPECT_EQ(geometry.output.rfind("{\n  \"positions\": [", 0), 0u) << geometry.output.substr(0, 80);
}

TEST_F(LfScene, BadInputNamesTheFileAndWritesNothing)
{
    std::string broken = hall;
    // 16 is the length of "\"target\": \"ball\"": 8 for the quoted key, 1 for the colon, 1 for the
    // space and 6 for the quoted name.
    broken.replace(broken.find("\"target\": \"ball\""), 16, "\"target\": \"arm\"");
    writeWholeFile(path("hall.json"), broken);
    const ToolRun semantic = run("build " + path("hall.json") + " -o " + path("out"));
    EXPECT_EQ(semantic.status, 1);
    EXPECT_EQ(
        semantic.output, "lf-scene: " + path("hall.json") + ": objects[2].target: no object named \"arm\"\n");
    // The bad target is caught before anything is written, so the -o folder is never even created.
    EXPECT_FALSE(std::filesystem::exists(path("out")));

    writeWholeFile(path("syntax.json"), "{\n  \"loop\": 1,,\n}\n");
    const ToolRun syntax = run("build " + path("syntax.json"));
    EXPECT_EQ(syntax.status, 1);
    EXPECT_EQ(syntax.output.rfind("lf-scene: " + path("syntax.json") + ":2:13: ", 0), 0u) << syntax.output;

    // This 8-byte file opens with the scene magic but ends too soon. The explicit length keeps the
    // embedded zero byte in the string.
    writeWholeFile(path("short.scn"), std::string("SCNE\x40\x02\x01\x00", 8));
    EXPECT_EQ(run("dump " + path("short.scn")).output, "lf-scene: " + path("short.scn") + ": Damaged data\n");
    writeWholeFile(path("text.txt"), "hello");
    const ToolRun foreign = run("dump " + path("text.txt"));
    EXPECT_EQ(foreign.status, 1);
    EXPECT_EQ(foreign.output,
        "lf-scene: " + path("text.txt")
            + ": neither a scene file (\"SCNE\") nor a geometry file (\"GEOM\")\n");

    // Usage errors exit with 2, as against 1 for bad input. Both an unknown command and build
    // without its scene file count as usage errors.
    EXPECT_EQ(run("compile x").status, 2);
    EXPECT_EQ(run("build").status, 2);
}

} // namespace
