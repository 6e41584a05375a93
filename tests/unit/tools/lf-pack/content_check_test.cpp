// `lf-pack check` on small content folders written here: one clean show, and the authoring
// slips an author makes, each with the exact line the check prints and its exit status; and
// what `lf-pack build` stores and says (sources left out, music.txt trimmed, --strict).
#include "props_json.h"
#include "scene/files/geometry_file.h"
#include "scene/files/scene_file.h"
#include "script_source.h"
#include "sound_fixtures.h"
#include "tool_runner.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::string cleanTimeline = R"(
0:00:000 Animate Image  0 1000 0 0 "wood.ppm" 2 {"$controller": [[0, 0.0], [500, 1.0]]}
0:00:000 Animate Scene  0 1000 0 1 "room.scn" 0
0:00:500 Animate Scroll 0 1000 0 2 "credits.txt" 100 0
)";

// One pack for room.scn, whose floor material matches the scene file's and has a controller with
// keys in time order.
const std::string cleanScenes =
    R"({"Type": "SceneList", "room.scn": {"Type": "ScenePack", "Materials": {"floor": {"Type": "Material",
        "orig_name": "floor", "vs_ctrl1": {"$controller": [[0, 0.0], [500, 1.0]]}}}}})";

// A 1 x 1 binary PPM.
const std::string picture = std::string("P6 1 1 255\n") + "\xFF\x80\x40";

// Wraps a path in single quotes so it stays one word in the command string.
std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Replaces the first match only. A pattern that is not found fails the test but returns the text
// unchanged, so the rest of the case still runs.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Tests work in the scratch folder dir, with the show's files under dir/content.
class ContentCheck : public ScratchFolderTest {
public:
    // The table's slips change the show through these.
    fs::path content() const { return dir / "content"; }
    // The folder that holds content, where the base show puts song.wav for music.txt to name.
    fs::path beside(const std::string& name) const { return dir / name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        // Parent folders are made first, so names with a folder part such as "art/wood.ppm" can be
        // written.
        fs::create_directories((content() / name).parent_path());
        std::ofstream(content() / name, std::ios::binary) << bytes;
    }

    void describe(const std::string& name, const std::string& json) const
    {
        // Descriptions are stored in their built .bin form, the form the check reads; a .json
        // source with no built form draws its own warning.
        write(name + ".bin", propertyTextFromJson(parseJsonText(json)));
    }

    void timeline(const std::string& text) const
    {
        // Compiler warnings are dropped; the check sees only the compiled timeline, as
        // demo_script.bin.
        std::vector<std::string> warnings;
        write("demo_script.bin", encodeScript(compileScriptSource(text, "timeline.lfs", warnings)));
    }

    static std::string sceneFile(const std::string& geometry)
    {
        // One material, floor, textured with wood.ppm. Object 0, "floor", draws the given
        // geometry. "eye" is the scene's one camera, which the camera slip relies on.
        SceneFile scene;
        SceneFileMaterial floor;
        floor.name = "floor";
        floor.texture = "wood.ppm";
        scene.materials.push_back(floor);
        SceneFileObject mesh;
        mesh.type = 2;
        mesh.name = "floor";
        mesh.geometryName = geometry;
        scene.objects.push_back(mesh);
        SceneFileObject camera;
        camera.type = 5;
        camera.name = "eye";
        camera.fov = 1.0f;
        camera.farPlane = 100.0f;
        scene.objects.push_back(camera);
        // Turned into a string so write stores the encoded bytes unchanged.
        const auto bytes = writeSceneFile(scene);
        return std::string(bytes.begin(), bytes.end());
    }

    static std::string geometryFile()
    {
        GeometryFile geometry;
        // A single triangle, with a normal and a texture coordinate for each of its three
        // vertices.
        geometry.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        geometry.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        geometry.uvs = {{0, 0}, {1, 0}, {0, 1}};
        geometry.indices = {0, 1, 2};
        const auto bytes = writeGeometryFile(geometry);
        return std::string(bytes.begin(), bytes.end());
    }

    // A show with render target 1, a picture, a scene, a scroller text and music beside the folder.
    void writeCleanShow() const
    {
        // Removed first, so each table case starts from the same show whatever the previous case
        // changed.
        fs::remove_all(content());
        // Creates render targets 0 and 1 only: the "(it creates 0, 1)" of the target findings.
        describe("targets", R"({"Type": "Targets", "target0": 5, "target1": 6})");
        describe("textures", R"({"Type": "TextureList", "0": {"Type": "Texture", "filename": "wood.ppm"}})");
        write("wood.ppm", picture);
        describe("scenes", cleanScenes);
        write("room.scn", sceneFile("room_floor.geo"));
        write("room_floor.geo", geometryFile());
        write("credits.txt", "made here\n");
        timeline(cleanTimeline);
        // music.txt holds the bare name with no line end, and song.wav sits beside the folder
        // rather than in it; the music cases change each of these.
        write("music.txt", "song.wav");
        fixtures::writeFile(dir / "song.wav", fixtures::makeRampWav(4410));
    }

    // Runs the built lf-pack with the given arguments, giving back its output and exit status.
    ToolRun lfPack(const std::string& arguments) const { return runTool(LF_PACK_PATH, arguments); }

    // The summary line that ends every check.
    std::string summary(const std::string& counts) const
    {
        // Only the counts part varies, e.g. "1 error, 0 warnings".
        return "lf-pack check: " + content().string() + ": " + counts + "\n";
    }
};

TEST_F(ContentCheck, CleanShowPasses)
{
    writeCleanShow();
    // --strict fails on any warning, so this run shows the base show has neither warnings nor
    // errors.
    const ToolRun run = lfPack("check " + quoted(content()) + " --strict");
    EXPECT_EQ(run.output, summary("no problems found"));
    EXPECT_EQ(run.status, 0);
}

// One slip per case on top of the base show. Findings name the file, then the record or JSON path,
// then the parameter.
TEST_F(ContentCheck, ReportsEachSlipWithItsPlace)
{
    using Fixture = const ContentCheck&;
    // The findings for record 1 share this start; a case adds the parameter number and the rest.
    const std::string image = "demo_script.bin: record 1 at 0:00:000 (Animate Image), parameter ";
    // Both places where a music file is looked for, as the music.txt finding prints them.
    const std::string wav = (dir / "tune.ogg").string();
    const std::string cwd = (fs::current_path() / "tune.ogg").string();
    // Each case: a slip name, how to make it, extra options, the single finding printed, the
    // summary counts and the exit status.
    const struct {
        const char* slip;
        std::function<void(Fixture)> make;
        std::string options;
        std::string finding;
        std::string counts;
        int status;
    } cases[] = {
        {"missing texture file", [](Fixture f) { fs::remove(f.content() / "wood.ppm"); }, "",
         "error: textures.bin: $[\"0\"].filename: texture file \"wood.ppm\" is not in the folder", "1 error, 0 warnings", 1},
        {"texture named with a forward slash",
         [](Fixture f) {
             // Texture list, file location and timeline all agree on "art/wood.ppm", so the one
             // finding left is about the forward slash itself.
             f.describe("textures", R"({"Type": "TextureList", "0": {"Type": "Texture", "filename": "art/wood.ppm"}})");
             fs::create_directories(f.content() / "art");
             fs::rename(f.content() / "wood.ppm", f.content() / "art/wood.ppm");
             f.timeline(replaced(cleanTimeline, "\"wood.ppm\"", "\"art/wood.ppm\""));
         },
         "",
         "error: textures.bin: $[\"0\"].filename: texture file \"art/wood.ppm\" is not in the folder; the archive "
         "separates folders with a backslash: \"art\\wood.ppm\"",
         "1 error, 0 warnings", 1},
        {"picture not in the texture list", [](Fixture f) { f.timeline(replaced(cleanTimeline, "\"wood.ppm\"", "\"Wood.ppm\"")); },
         "", "error: " + image + "1 \"picture\": picture \"Wood.ppm\" is not in the texture list (textures.bin) (did you mean \"wood.ppm\"?)",
         "1 error, 0 warnings", 1},
        {"render target beyond the texture list's", [](Fixture f) { f.timeline(replaced(cleanTimeline, "\"wood.ppm\"", "\"<Target 5>\"")); },
         "", "error: " + image + "1 \"picture\": picture \"<Target 5>\" names no render target: they are \"<Target 1>\" to \"<Target 4>\"",
         "1 error, 0 warnings", 1},
        {"truncated picture", [](Fixture f) { f.write("wood.ppm", picture.substr(0, picture.size() - 1)); }, "",
         "error: textures.bin: $[\"0\"].filename: picture \"wood.ppm\" does not decode: truncated PPM/PGM data, or samples "
         "wider than 8 bits",
         "1 error, 0 warnings", 1},
        {"picture of unknown format", [](Fixture f) { f.write("wood.ppm", "wood grain, to be painted"); }, "",
         "error: textures.bin: $[\"0\"].filename: picture \"wood.ppm\" does not decode: unknown format: not a BMP, JPEG, "
         "PNG, TGA, PPM/PGM or DDS picture",
         "1 error, 0 warnings", 1},
        {"timeline controller keys out of order",
         [](Fixture f) { f.timeline(replaced(cleanTimeline, "[500, 1.0]]", "[500, 1.0], [200, 0.5]]")); }, "",
         "error: " + image + "3 \"opacity\": controller keys out of time order: key 2 at 200 ms follows key 1 at 500 ms",
         "1 error, 0 warnings", 1},
        {"description controller keys out of order",
         [](Fixture f) { f.describe("scenes", replaced(cleanScenes, "[[0, 0.0], [500, 1.0]]", "[[600, 0.0], [500, 1.0]]")); }, "",
         "error: scenes.bin: $[\"room.scn\"].Materials.floor.vs_ctrl1: controller keys out of time order: key 1 at 500 ms "
         "follows key 0 at 600 ms",
         "1 error, 0 warnings", 1},
        {"scene file of the scene list missing", [](Fixture f) { fs::remove(f.content() / "room.scn"); }, "",
         "error: scenes.bin: $[\"room.scn\"]: scene file \"room.scn\" is not in the folder", "1 error, 0 warnings", 1},
        {"geometry file of a scene missing", [](Fixture f) { fs::remove(f.content() / "room_floor.geo"); }, "",
         "error: room.scn: object 0 \"floor\": geometry file \"room_floor.geo\" is not in the folder", "1 error, 0 warnings", 1},
        {"scene not in the scene list", [](Fixture f) { f.timeline(replaced(cleanTimeline, "\"room.scn\"", "\"room.scene\"")); }, "",
         "error: demo_script.bin: record 2 at 0:00:000 (Animate Scene), parameter 1 \"scene\": scene \"room.scene\" is not "
         "in the scene list (scenes.bin) (did you mean \"room.scn\"?)",
         "1 error, 0 warnings", 1},
        {"material picture not in the texture list",
         [](Fixture f) { f.describe("scenes", replaced(cleanScenes, "\"orig_name\": \"floor\",", "\"orig_name\": \"floor\", \"texture1\": \"wod.ppm\",")); },
         "",
         "warning: scenes.bin: $[\"room.scn\"].Materials.floor.texture1: picture \"wod.ppm\" is not in the texture list "
         "(textures.bin) (did you mean \"wood.ppm\"?): the surface draws without it",
         "0 errors, 1 warning", 0},
        {"pack material naming no material of the scene",
         [](Fixture f) { f.describe("scenes", replaced(cleanScenes, "{\"floor\":", "{\"flor\":")); }, "",
         "warning: scenes.bin: $[\"room.scn\"].Materials.flor: names no material of \"room.scn\" (did you mean "
         "\"floor\"?): the record changes nothing",
         "0 errors, 1 warning", 0},
        {"material vertex shader not in the shader list",
         [](Fixture f) {
             // A shader list with one entry, lit.4.vso of eight zero bytes, so the misspelled
             // "lt.vso" matches neither that entry nor a skinned variant of it.
             f.describe("shaders", R"({"Type": "ShaderList", "0": {"filename": "lit.4.vso"}})");
             f.write("lit.4.vso", std::string(8, '\0'));
             f.describe("scenes", replaced(cleanScenes, "\"orig_name\": \"floor\",", "\"orig_name\": \"floor\", \"vertex_shader\": \"lt.vso\","));
         },
         "",
         "warning: scenes.bin: $[\"room.scn\"].Materials.floor.vertex_shader: shader \"lt.vso\" is not in the shader list "
         "(shaders.bin), nor any of its skinned variants: the surface draws with the fixed pipeline",
         "0 errors, 1 warning", 0},
        {"scroller text missing", [](Fixture f) { fs::remove(f.content() / "credits.txt"); }, "",
         "error: demo_script.bin: record 3 at 0:00:500 (Animate Scroll), parameter 1 \"text file\": file \"credits.txt\" "
         "is not in the folder",
         "1 error, 0 warnings", 1},
        {"no music.txt", [](Fixture f) { fs::remove(f.content() / "music.txt"); }, "",
         "warning: music.txt: not in the folder: the show runs without music", "0 errors, 1 warning", 0},
        {"no music.txt, strict", [](Fixture f) { fs::remove(f.content() / "music.txt"); }, " --strict",
         "warning: music.txt: not in the folder: the show runs without music", "0 errors, 1 warning", 1},
        {"music.txt naming a missing file", [](Fixture f) { f.write("music.txt", "tune.ogg"); }, "",
         "warning: music.txt: names \"tune.ogg\", which is neither beside the folder (" + wav +
             ") nor in the current directory (" + cwd +
             "): the player looks for it in its current directory and runs silently without it",
         "0 errors, 1 warning", 0},
        {"music.txt with a trailing line end", [](Fixture f) { f.write("music.txt", "song.wav\n"); }, "",
         "warning: music.txt: the name \"song.wav\" has a line end after it; the player takes the whole content as the "
         "file name (lf-pack build stores it trimmed)",
         "0 errors, 1 warning", 0},
        {"music file that does not decode",
         [](Fixture f) { std::ofstream(f.beside("song.wav")) << "la la la"; }, "",
         "error: " + (dir / "song.wav").string() + ": the music file named by music.txt does not decode: it is no sound "
         "file the player reads (WAV, OGG, FLAC, MP3) or it holds no sound",
         "1 error, 0 warnings", 1},
        {"effect drawing into a render target targets.bin does not create",
         [](Fixture f) { f.timeline(replaced(cleanTimeline, "Scene  0 1000 0 1", "Scene  0 1000 2 1")); }, "",
         "error: demo_script.bin: record 2 at 0:00:000 (Animate Scene), the effect's target: render target 2 is not "
         "created: targets.bin gives \"target2\" no kind 1-7 (it creates 0, 1): the effect draws nothing",
         "1 error, 0 warnings", 1},
        {"picture of a render target targets.bin does not create",
         [](Fixture f) { f.timeline(replaced(cleanTimeline, "\"wood.ppm\"", "\"<Target 3>\"")); }, "",
         "error: " + image + "1 \"picture\": render target 3 is not created: targets.bin gives \"target3\" no kind 1-7 "
         "(it creates 0, 1)",
         "1 error, 0 warnings", 1},
        {"render target parameter without targets.bin",
         [](Fixture f) {
             fs::remove(f.content() / "targets.bin");
             // The CrossFade's first parameter is a render target, which is reported as not
             // created once targets.bin is gone.
             f.timeline(cleanTimeline + "0:00:000 Animate CrossFade 0 1000 0 4 1 2 {\"$controller\": [[0, 1.0]]}\n");
         },
         "",
         "error: demo_script.bin: record 4 at 0:00:000 (Animate CrossFade), parameter 1 \"source target\": render target 1 "
         "is not created: targets.bin is not in the folder",
         "1 error, 0 warnings", 1},
        {"camera the scene lacks", [](Fixture f) { f.timeline(replaced(cleanTimeline, "\"room.scn\" 0", "\"room.scn\" 2")); },
         "",
         "warning: demo_script.bin: record 2 at 0:00:000 (Animate Scene), parameter 2 \"camera\": camera 2 is not in "
         "\"room.scn\", which has 1 camera: camera 0 is used",
         "0 errors, 1 warning", 0},
        {"two Scrolls naming one text file",
         [](Fixture f) { f.timeline(cleanTimeline + "0:00:600 Animate Scroll 0 1000 0 3 \"credits.txt\" 50 0\n"); }, "",
         "error: demo_script.bin: record 4 at 0:00:600 (Animate Scroll), parameter 1 \"text file\": file \"credits.txt\" "
         "is already taken by the Scroll of record 3: a text file serves one Scroll only, so this one shows nothing",
         "1 error, 0 warnings", 1},
        {"scroller text in UTF-8", [](Fixture f) { f.write("credits.txt", "made here\nand th\xC3\xA9re\n"); }, "",
         "warning: demo_script.bin: record 3 at 0:00:500 (Animate Scroll), parameter 1 \"text file\": file "
         "\"credits.txt\" holds UTF-8 text (line 2): the scroller reads Windows-1250, so its accented letters come out "
         "as other ones; save the text as Windows-1250",
         "0 errors, 1 warning", 0},
        {"blend mode outside its range", [](Fixture f) { f.timeline(replaced(cleanTimeline, "\"wood.ppm\" 2", "\"wood.ppm\" 7")); },
         "",
         "error: " + image + "2 \"blend mode\": blend mode 7 is outside its range, 0-6 (lf-script effects tells what the "
         "values do)",
         "1 error, 0 warnings", 1},
        {"deform grid of too few rows on the screen",
         [](Fixture f) {
             // Three columns on a screen of aspect 4:3 to 16:9 give 1 row, below the 2 the grid
             // needs, as the finding spells out.
             f.timeline(cleanTimeline + "0:00:000 Animate DeformTarget 0 1000 0 3 1 0 3 1.0 {\"$controller\": [[0, 0.01]]} "
                                        "3000 0.5 0.0 0.0\n");
         },
         "",
         "error: demo_script.bin: record 4 at 0:00:000 (Animate DeformTarget), parameter 3 \"columns\": 3 columns give 1 "
         "row on render target 0 (4:3 to 16:9; rows are columns / aspect): the grid needs 2 and draws nothing",
         "1 error, 0 warnings", 1},
        {"inline description with an unknown key",
         [](Fixture f) {
             // Swaps the inline controller for a Controller1D description whose key has the
             // misspelled "vaule".
             f.timeline(replaced(cleanTimeline, "{\"$controller\": [[0, 0.0], [500, 1.0]]}",
                                 "{\"Type\": \"Controller1D\", \"0\": {\"time\": 0, \"vaule\": 1.0}}"));
         },
         "",
         "error: " + image + "3 \"opacity\": inline description $[\"0\"]: unknown key \"vaule\" in a controller key; did "
         "you mean \"value\"? Keys: time, type, value, value1, value2",
         "1 error, 0 warnings", 1},
        {"record named by its line in the timeline text beside it",
         [](Fixture f) {
             // credits.txt is removed so that there is a finding to carry the source line.
             fs::remove(f.content() / "credits.txt");
             f.write("timeline.lfs", cleanTimeline);
         },
         "",
         "error: demo_script.bin: record 3 (timeline.lfs line 4) at 0:00:500 (Animate Scroll), parameter 1 \"text file\": "
         "file \"credits.txt\" is not in the folder",
         "1 error, 0 warnings", 1},
        {"music file in the content folder", [](Fixture f) { fs::copy_file(f.beside("song.wav"), f.content() / "song.wav"); },
         "",
         "warning: song.wav: a music file in the content folder is packed for nothing: the player never reads music from "
         "the archive, it plays the file music.txt names from its current directory (put it beside the show)",
         "0 errors, 1 warning", 0},
        {"description source never built",
         [](Fixture f) { f.write("shaders.json", R"({"Type": "ShaderList"})"); }, "",
         "warning: shaders.json: has no built form shaders.bin in the folder: the player reads only shaders.bin "
         "(lf-props build shaders.json -o shaders.bin)",
         "0 errors, 1 warning", 0},
    };
    for (const auto& c : cases) {
        // Names the slip in every failure message of this pass.
        SCOPED_TRACE(c.slip);
        // The base show is rewritten before each slip, so no case sees another case's change.
        writeCleanShow();
        c.make(*this);
        // The case's options go after the folder; only the strict music case has any.
        const ToolRun run = lfPack("check " + quoted(content()) + c.options);
        // The whole output must match: exactly one finding, then the summary.
        EXPECT_EQ(run.output, c.finding + "\n" + summary(c.counts));
        // In this table, warnings alone give status 0 unless --strict is given, and any error
        // gives 1.
        EXPECT_EQ(run.status, c.status);
    }
}

TEST_F(ContentCheck, BuildLeavesSourcesOutAndStoresTheMusicNameAlone)
{
    writeCleanShow();
    // A leading space and a CRLF, which build must trim from what it stores.
    write("music.txt", " song.wav\r\n");
    // textures.json and timeline.lfs have their built forms, textures.bin and demo_script.bin, in
    // the base show.
    write("textures.json", R"({"Type": "TextureList"})");
    write("timeline.lfs", cleanTimeline);
    write("notes.json", "{}");  // no built form: packed as it is
    // What lf-scene import writes beside room.scn for lf-props, and a model's import options.
    write("room.scenes.json", R"({"Type": "SceneList"})");
    write("room.textures.json", R"({"Type": "TextureList"})");
    write("room.import.json", R"({"scale": 2})");
    write("other.scenes.json", R"({"Type": "SceneList"})");  // no other.scn: packed as it is
    // A small shell script used as the player file.
    std::ofstream(dir / "player") << "#!/bin/sh\n";
    const fs::path show = dir / "show";

    const ToolRun build = lfPack("build " + quoted(content()) + " --player " + quoted(dir / "player") + " -o " + quoted(show));
    ASSERT_EQ(build.status, 0) << build.output;
    // Each source whose built form is present is left out with a line of its own, and the trimmed
    // music name is reported.
    for (const char* line : {"lf-pack: textures.json left out: its built form is in the folder\n",
                             "lf-pack: timeline.lfs left out: its built form is in the folder\n",
                             "lf-pack: room.scenes.json left out: its built form is in the folder\n",
                             "lf-pack: room.textures.json left out: its built form is in the folder\n",
                             "lf-pack: room.import.json left out: its built form is in the folder\n",
                             "lf-pack: music.txt: stored as \"song.wav\", without the spaces and line ends around it\n"})
        EXPECT_NE(build.output.find(line), std::string::npos) << line << build.output;
    // The trimming is reported as a plain note, so "warning" must appear nowhere in the build
    // output.
    EXPECT_EQ(build.output.find("warning"), std::string::npos) << "the trimmed name is no finding\n" << build.output;

    // Unpacks the built show to list exactly what it stores.
    const ToolRun extract = lfPack("extract " + quoted(show) + " " + quoted(dir / "out") + " --quiet");
    ASSERT_EQ(extract.status, 0) << extract.output;
    std::set<std::string> packed;
    for (const auto& item : fs::directory_iterator(dir / "out"))
        packed.insert(item.path().filename().string());
    // notes.json and other.scenes.json have no built form, so they are packed as they are. The
    // other .json sources and timeline.lfs are absent. song.wav was never in the content folder.
    EXPECT_EQ(packed, (std::set<std::string>{"credits.txt", "demo_script.bin", "music.txt", "notes.json",
                                              "other.scenes.json", "room.scn", "room_floor.geo",
                                              "scenes.bin", "targets.bin", "textures.bin", "wood.ppm"}));
    std::ifstream music(dir / "out/music.txt", std::ios::binary);
    // Stored trimmed: no space before the name and no CRLF after it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(music), {}), "song.wav");
}

TEST_F(ContentCheck, BuildStopsOnFindingsThatStopTheShowAndNamesThem)
{
    writeCleanShow();
    // A missing texture file is an error that stops the show at start-up. The missing scroller
    // text is only a warning to build, though check calls it an error.
    fs::remove(content() / "wood.ppm");
    fs::remove(content() / "credits.txt");
    std::ofstream(dir / "player") << "#!/bin/sh\n";

    const ToolRun refused =
        lfPack("build " + quoted(content()) + " --quiet --player " + quoted(dir / "player") + " -o " + quoted(dir / "show"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output,
              "lf-pack: error: textures.bin: $[\"0\"].filename: texture file \"wood.ppm\" is not in the folder\n"
              "lf-pack: warning: demo_script.bin: record 3 at 0:00:500 (Animate Scroll), parameter 1 \"text file\": file "
              "\"credits.txt\" is not in the folder\n"
              "lf-pack: " + content().string() + ": 1 error above would stop the show at start-up; nothing written\n");
    // A refused build leaves no show file behind.
    EXPECT_FALSE(fs::exists(dir / "show"));
}

TEST_F(ContentCheck, BuildWarnsAndPacksOrStopsWhenStrict)
{
    writeCleanShow();
    fs::remove(content() / "credits.txt");
    std::ofstream(dir / "player") << "#!/bin/sh\n";
    // Shared start of both builds; only the output path and --strict differ.
    const std::string build = "build " + quoted(content()) + " --quiet --player " + quoted(dir / "player") + " -o ";
    const std::string finding = "demo_script.bin: record 3 at 0:00:500 (Animate Scroll), parameter 1 \"text file\": "
                                "file \"credits.txt\" is not in the folder\n";

    const ToolRun packed = lfPack(build + quoted(dir / "show"));
    EXPECT_EQ(packed.status, 0);
    // Without --strict the finding is printed as a warning and the show is still written.
    EXPECT_EQ(packed.output, "lf-pack: warning: " + finding);
    EXPECT_TRUE(fs::exists(dir / "show"));

    // With --strict the same finding becomes an error: status 1, and no show written.
    const ToolRun refused = lfPack(build + quoted(dir / "strict-show") + " --strict");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "lf-pack: error: " + finding + "lf-pack: " + content().string() +
                                  ": 1 problem found (--strict); nothing written\n");
    EXPECT_FALSE(fs::exists(dir / "strict-show"));
}

} // namespace
