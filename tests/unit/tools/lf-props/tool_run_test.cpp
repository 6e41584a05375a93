// lf-props as a user runs it: help, a build and dump round trip through files, and the
// messages and exit status of bad input.
#include "../tool_runner.h"
#include "description_kinds.h"
#include "props_json.h"
#include "tool_files.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

// Runs the built lf-props binary with the given argument string; the ToolRun result holds the exit
// status and output the tests compare.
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
    for (const RecordKind& kind : descriptionKinds()) {
        // Each table kind must appear in the help on a line of its own, indented two spaces and
        // followed by a space. A kind added to the table without a help line fails here.
        EXPECT_NE(help.output.find("\n  " + std::string(kind.name) + " "), std::string::npos) << kind.name;
    }
    // The Texture line gives each key with its form, and filename (the key build reports as
    // missing when absent) carries a star.
    EXPECT_NE(help.output.find("filename* text, mipmaps integer, color_key colour"), std::string::npos);
}

// The render targets are told with the sample show's own targets.json as the example, in the
// help and in the README alike.
TEST_F(LfProps, HelpAndReadmeShowTheSampleShowsTargets)
{
    const nlohmann::json sample = nlohmann::json::parse(readWholeFile(LF_DEMO_SHOW_DIR "/targets.json"));
    const std::string readme = readWholeFile(LF_DEMO_SHOW_DIR "/../../README.md");
    for (const std::string& text : {run("--help").output, readme}) {
        // The cut ends at the first '}' after the start, so the example must be a flat object.
        // Both the help and the README must parse to the same JSON as the sample file.
        const std::size_t start = text.find("{\"Type\": \"Targets\"");
        ASSERT_NE(start, std::string::npos);
        const std::size_t end = text.find('}', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(nlohmann::json::parse(text.substr(start, end + 1 - start)), sample) << text.substr(start, end + 1 - start);
    }
}

// The description is laid out exactly as dump writes it, with two-space indent, keys in dump's
// order and a final newline. That lets the second dump be compared character for character.
TEST_F(LfProps, BuildThenDumpGivesTheSameDescription)
{
    const std::string description = R"({
  "0": {
    "Type": "Texture",
    "filename": "wood.jpg",
    "mipmaps": {"$hex": "01000000"}
  },
  "Type": "Sample",
  "empty": "",
  "fade": {"$controller": [[0, 0.0], [2000, 1.0, "hermite", 0.5, -0.25]]}
}
)";
    writeWholeFile(path("textures.json"), description);
    const ToolRun build = run("build " + path("textures.json"));
    EXPECT_EQ(build.status, 0) << build.output;
    // With no -o, build writes beside the input, with ".bin" in place of ".json".
    EXPECT_TRUE(std::filesystem::exists(path("textures.bin")));
    const ToolRun dump = run("dump " + path("textures.bin") + " -o " + path("again.json"));
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_EQ(readWholeFile(path("again.json")), description);
}

TEST_F(LfProps, BadInputNamesTheFileAndPlace)
{
    // Errors in meaning exit with status 1 and print exactly "lf-props: file: path: message".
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
    // A missing input is reported as "cannot read:" followed by the system's error text.
    EXPECT_EQ(missing.output, "lf-props: " + path("none.bin") + ": cannot read: No such file or directory\n");

    // Usage errors, such as an unknown command or build with no file, exit with status 2, apart
    // from the status 1 of bad input.
    EXPECT_EQ(run("convert x").status, 2);
    EXPECT_EQ(run("build").status, 2);
}

// One mistaken description: the file name it is saved under, its text, and the full expected
// output.
struct Slip {
    const char* file;
    const char* description;
    // What lf-props prints; "<in>" stands for the input's path.
    const char* output;
};

// The checks of build, one case per kind of slip with its exact messages; each ends the build
// with status 1.
const Slip slips[] = {
    {"textures.json", R"({"Type": "TextureList", "0": {"Type": "Texture", "filname": "a.png"}})",
     R"(lf-props: <in>: $["0"]: unknown key "filname" in a Texture record; did you mean "filename"? Keys: filename, mipmaps, color_key, testing_threshold, texture_format, compression
lf-props: <in>: $["0"]: missing key "filename" in a Texture record
)"},
    {"targets.json", R"({"Type": "Targets", "target0": 5, "target1": 5, "target_2": 6, "cinema": 1})",
     R"(lf-props: <in>: $: unknown key "cinema" in a Targets record; did you mean "cinemascope"? Keys: cinemascope, shadow_map_size, envmap_size, target0, target1, ...
lf-props: <in>: $: unknown key "target_2" in a Targets record; did you mean "target2"? Keys: cinemascope, shadow_map_size, envmap_size, target0, target1, ...
)"},
    {"scenes.json", R"({"Type": "SceneList", "a.scn": {"Type": "ScenePack", "Params": {"Type": "Scene",
        "fog_percent": 40, "fog_percentage": 40, "fog_color": 0, "ambient_color": {"$colour": "#404040"}}}})",
     R"(lf-props: <in>: $["a.scn"].Params: unknown key "fog_percent" in a Scene record; did you mean "fog_percentage"? Keys: filename, fog_percentage, bg_color, fog_color, ambient_color
)"},
    {"textures.json", R"({"Type": "TextureList", "0": {"Type": "Texture", "filename": "a.png", "zoom": 2}})",
     R"(lf-props: <in>: $["0"]: unknown key "zoom" in a Texture record; did you mean "mipmaps"? Keys: filename, mipmaps, color_key, testing_threshold, texture_format, compression
)"},
    {"scenes.json", R"({"Type": "SceneList", "a.scn": {"Type": "ScenePack", "Params": {"Type": "Scene",
        "fog_color": 0, "ambient_color": {"$colour": "#404040"}}}})",
     R"(lf-props: <in>: $["a.scn"].Params: missing key "fog_percentage" in a Scene record
)"},
    {"scenes.json", R"({"Type": "SceneList", "a.scn": {"Type": "ScenePack", "MappedLights": {
        "0": {"Type": "MappedLight", "texture": "lamp.png", "angle": 1, "shadow_type": "2"}}}})",
     R"(lf-props: <in>: $["a.scn"].MappedLights["0"].angle: "angle" of a MappedLight record is a float (1.0 or {"$float": 1}), not an integer
lf-props: <in>: $["a.scn"].MappedLights["0"].shadow_type: "shadow_type" of a MappedLight record is an integer (1 or {"$int": 1}), not text
)"},
    {"shaders.json", R"({"Type": "ShaderList", "0": {"filename": "a.pso", "b_pixel": 1, "num_constants": {"$hex": "0100"}}})",
     R"(lf-props: <in>: $["0"].b_pixel: "b_pixel" of a shader entry is a 1-byte value ({"$byte": 1}), not an integer
)"},
    {"textures.json", R"({"Type": "TextureList", "0": {"Type": "Material", "diffuse": 0, "ambient": 0},
        "1": {"filename": "b.png"}})",
     R"(lf-props: <in>: $["0"]: "0" of a TextureList record holds a Texture record, not a Material record
lf-props: <in>: $["1"]: "1" of a TextureList record holds a Texture record, not a record without "Type"
)"},
    {"shaders.json", R"({"Type": "ShaderList", "0": {"Type": "Shader", "filename": "a.vso"}})",
     R"(lf-props: <in>: $["0"]: "0" of a ShaderList record holds a shader entry, not a Shader record (a shader entry carries no "Type")
)"},
    {"textures.json", R"({"Type": "TextureList", "0": {"Type": "Texture", "filename": "a.png"},
        "2": {"Type": "Texture", "filename": "c.png"}})",
     R"(lf-props: <in>: $: "2" of a TextureList record is never read: the list stops at the missing "1"
)"},
    // Known records are checked inside records of other kinds too.
    {"fade.json", R"({"Type": "Fade", "curve": {"Type": "Controller1D", "0": {"time": 0, "value": 1}}})",
     R"(lf-props: warning: <in>: $: unknown "Type" "Fade". The record is not checked. Known kinds: Targets, TextureList, Texture, ShaderList, SceneList, ScenePack, Scene, Material, MappedLight, ParticleSys, Controller1D
lf-props: <in>: $.curve["0"].value: "value" of a controller key is a float (1.0 or {"$float": 1}), not an integer
)"},
};

// Every "<in>" in the expected text is replaced by the input's path. The expected texts show that
// all findings of a description are reported, not only the first, with a near key suggested and
// long key lists cut after five with "...". Each slip writes to the same out.bin, which must not
// exist afterwards.
TEST_F(LfProps, BuildReportsEachSlipAndWritesNothing)
{
    for (const Slip& slip : slips) {
        const std::string input = path(slip.file);
        writeWholeFile(input, slip.description);
        const ToolRun build = run("build " + input + " -o " + path("out.bin"));
        std::string expected = slip.output;
        for (std::size_t at = expected.find("<in>"); at != std::string::npos; at = expected.find("<in>", at)) {
            expected.replace(at, 4, input);
        }
        EXPECT_EQ(build.status, 1) << slip.description;
        EXPECT_EQ(build.output, expected) << slip.description;
        EXPECT_FALSE(std::filesystem::exists(path("out.bin"))) << slip.description;
    }
}

TEST_F(LfProps, RecordsOfUnknownKindsBuildWithAWarning)
{
    // A record with no "Type", or with an unknown one, still builds with status 0. The warning
    // suggests a near kind name ("TextureLst" gives "TextureList"), and free.bin is written.
    const struct {
        const char* description;
        const char* warning;
    } cases[] = {
        {R"({"speed": 1.5})", "no \"Type\"."},
        {R"({"Type": "TextureLst", "0": {"Type": "Texture", "filename": "a.png"}})",
         "unknown \"Type\" \"TextureLst\"; did you mean \"TextureList\"?"},
    };
    for (const auto& c : cases) {
        writeWholeFile(path("free.json"), c.description);
        const ToolRun build = run("build " + path("free.json"));
        EXPECT_EQ(build.status, 0);
        EXPECT_EQ(build.output.rfind("lf-props: warning: " + path("free.json") + ": $: " + c.warning
                                         + " The record is not checked. Known kinds: Targets, TextureList, ",
                                     0),
                  0u)
            << build.output;
        EXPECT_TRUE(std::filesystem::exists(path("free.bin")));
    }
}

TEST_F(LfProps, SampleDescriptionsBuildUncheckedBytesWithoutAWord)
{
    // Each sample description must build with output that begins with the "wrote" line, so no
    // warning or error comes first. Its bytes must equal what propertyTextFromJson gives directly.
    for (const char* name : {"targets", "textures", "shaders", "scenes"}) {
        const std::string input = std::string(LF_DEMO_SHOW_DIR) + "/" + name + ".json";
        const std::string output = path(name) + ".bin";
        const ToolRun build = run("build " + input + " -o " + output);
        EXPECT_EQ(build.status, 0) << build.output;
        EXPECT_EQ(build.output.find("lf-props: wrote"), 0u) << build.output;
        EXPECT_EQ(readWholeFile(output), propertyTextFromJson(parseJsonText(readWholeFile(input)))) << name;
    }
}

TEST_F(LfProps, DumpShowsAnyTextAndNotesAForeignForm)
{
    // Text with extra spaces and a tab as separators still reads as key/value pairs. Dump shows
    // those pairs with status 0 and adds a note that the text is not in the writer's own form.
    writeWholeFile(path("loose.bin"), "4   Type\t7 Texture 3 key 2 ab");
    const ToolRun dump = run("dump " + path("loose.bin"));
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.output.find("\"Type\": \"Texture\""), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("\"key\": \"ab\""), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("not in the PropertySet writer's own form"), std::string::npos);
}

} // namespace
