// lf-props as a user runs it: help, a build and dump round trip through files, and the
// messages and exit status of bad input.
#include "../tool_runner.h"
#include "tool_files.h"

#include <string>

namespace {

ToolRun run(const std::string& arguments)
{
    return runTool(LF_PROPS_PATH, arguments);
}

using LfProps = ScratchFolderTest;

TEST_F(LfProps, HelpDescribesTheForms)
{
    const ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("lf-props build"), std::string::npos);
    EXPECT_NE(help.output.find("$controller"), std::string::npos);
}

TEST_F(LfProps, BuildThenDumpGivesTheSameDescription)
{
    const std::string description = R"({
  "0": {
    "Type": "Texture",
    "filename": "wood.jpg",
    "mipmaps": {"$hex": "01000000"}
  },
  "Type": "TextureList",
  "empty": "",
  "fade": {"$controller": [[0, 0.0], [2000, 1.0, "hermite", 0.5, -0.25]]}
}
)";
    writeWholeFile(path("textures.json"), description);
    const ToolRun build = run("build " + path("textures.json"));
    EXPECT_EQ(build.status, 0) << build.output;
    EXPECT_TRUE(std::filesystem::exists(path("textures.bin")));
    const ToolRun dump = run("dump " + path("textures.bin") + " -o " + path("again.json"));
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_EQ(readWholeFile(path("again.json")), description);
}

TEST_F(LfProps, BadInputNamesTheFileAndPlace)
{
    writeWholeFile(path("bad.json"), "{\n  \"a\": {\"$byte\": 300}\n}\n");
    const ToolRun semantic = run("build " + path("bad.json"));
    EXPECT_EQ(semantic.status, 1);
    EXPECT_EQ(semantic.output, "lf-props: " + path("bad.json") + ": $.a[\"$byte\"]: a byte is an integer 0..255\n");

    writeWholeFile(path("broken.json"), "{\n  \"a\": 1,,\n}\n");
    const ToolRun syntax = run("build " + path("broken.json"));
    EXPECT_EQ(syntax.status, 1);
    EXPECT_EQ(syntax.output.rfind("lf-props: " + path("broken.json") + ":2:10: ", 0), 0u) << syntax.output;

    const ToolRun missing = run("dump " + path("none.bin"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "lf-props: " + path("none.bin") + ": cannot read: No such file or directory\n");

    EXPECT_EQ(run("convert x").status, 2);
    EXPECT_EQ(run("build").status, 2);
}

TEST_F(LfProps, DumpShowsAnyTextAndNotesAForeignForm)
{
    writeWholeFile(path("loose.bin"), "4   Type\t7 Texture 3 key 2 ab");
    const ToolRun dump = run("dump " + path("loose.bin"));
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.output.find("\"Type\": \"Texture\""), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("\"key\": \"ab\""), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("not in the PropertySet writer's own form"), std::string::npos);
}

} // namespace
