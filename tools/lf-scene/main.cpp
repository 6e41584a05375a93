// lf-scene: scene descriptions (JSON) to scene and geometry files, and any scene or geometry
// file back to JSON.
#include "json_layout.h"
#include "mesh_json.h"
#include "model_import.h"
#include "scene_json.h"
#include "scene_list_merge.h"
#include "scene_output.h"
#include "tool_command_line.h"
#include "tool_files.h"
#include "tool_version.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// The general usage, passed to readToolCommandLine and printed after an import line that cannot be
// read.
const char* const usage = R"(Usage:
  lf-scene build SCENE.json [-o FOLDER]   scene description -> SCENE.scn and its geometry files
  lf-scene dump FILE [-o FILE.json]       a scene or geometry file -> JSON
  lf-scene import MODEL -o FOLDER [--scene NAME] [--scenes-json FILE] [--fps N] [--scale S] [--up y|z]
                                          a glTF, FBX, OBJ, COLLADA... model -> a scene
  lf-scene COMMAND --help                 the command in detail (build: the JSON form)
  lf-scene --help

build writes into the folder of SCENE.json unless -o names another; dump prints to standard
output unless -o names a file. A dump builds back to the same bytes.
)";

// Printed for build --help or -h, with the whole JSON form of a scene description.
const char* const buildUsage = R"(Usage: lf-scene build SCENE.json [-o FOLDER]

Writes FOLDER/SCENE.scn (the scene file, named after the description) and one geometry file
per mesh the description defines, named by its "geometry". Nothing is written when the
description has an error; every file is read back with the player's readers before it takes
its name. Errors name the file and the JSON path: scene.json: objects[3].parent: no object
named "arm".

{
  "loop": 8000,                        loop length (ms, "m:ss:mmm" or "8s"), above 0
  "materials": [                       optional
    {"name": "stone", "diffuse": "#C0B090", "ambient": "#403020", "texture": "stone.png",
     "translucency": [[0, 1.0], [2000, 0.5]]}
  ],                                   diffuse #FFFFFF, ambient = diffuse, no texture and a
                                       constant translucency of 1.0 unless given
  "objects": [ {"name": "floor", "type": "mesh", ...}, ... ]   at least one camera
}

Every object (only "type" is required):
  "name"                 how other objects refer to it (or by position: 0, 1, ...)
  "parent"               an object; children move with their parent
  "position" [0,0,0], "axis" [0,1,0], "angle" 0 (radians), "scale" [1,1,1]
                         where the object rests; axis and angle turn it unless a rotation
                         track of two keys or more does
  "tracks"               {"position", "rotation" (euler angles, radians), "scale": vector tracks;
                          "roll" (radians), "fov" (cameras): scalar tracks; "colour" (lights)}
  "euler_order" 0..8     order of the euler rotations (0: about X, then Z, then Y)
By "type":
  node                   -
  mesh                   "material", "flags", "geometry", "mesh"
  skinned_mesh           "material", "flags", "geometry", "mesh" (with "weights"), "bones":
                         1..4 of {"object": a bone, "reference": {"position", "axis", "angle",
                         "scale"}}; no tracks: its own transform places the vertices while the
                         bones rest (the default reference does that), then the bones move them
  sprite                 "material", "flags", "width" 1, "height" 1; faces the camera
  camera                 "target", "fov" 0.7853982 (radians), "far" 1000; turns by "roll"
  point_light            "colour" [1,1,1]
  spot_light             "colour", "target", "theta" 0.5, "phi" 1.0; turns by "roll"
  directional_light      "colour", "target"; turns by "roll"
  mapped_light           "colour", "target", "cone" 0.7853982; turns by "roll"
  force                  pushes particles along its offset from its parent; "point": true
                         weakens that with the square of their distance from the parent
  particle_system        "material", "flags", "emitter" (a force), "forces" (more forces)
"material" is a material's name or position (none: the player's default material). "flags"
is the stored byte: meshes 1 = shadow receiver, 2 = shadow caster; sprites and particle
systems 2 = caster, else receiver.

Tracks: a scalar track is [[time, value], ...]; a key may add its curve and, for bezier and
hermite, two control values: [time, value, "bezier", value1, value2]. A vector track is
[[time, [x, y, z]], ...] (likewise [time, [x,y,z], curve, [..], [..]]) or one scalar track per
component: {"x": [...], "y": [...], "z": [...]}. time is ms, "m:ss:mmm" or "12.5s"; curve is linear
(the default), hold, bezier, hermite or a type byte 0..255; times never decrease.

Meshes ("mesh"), one geometry file each, at most 65535 vertices and 65535 triangles:
  {"primitive": "box", "size": [1,1,1], "segments": [1,1,1]}
  {"primitive": "plane", "size": [1,1], "segments": [1,1]}           in x and z, facing +y
  {"primitive": "sphere", "radius": 1, "segments": 24, "rings": 12}
  {"primitive": "cylinder", "radius": 0.5, "height": 1, "segments": 24, "rings": 1, "caps": true}
  {"primitive": "torus", "radius": 1, "tube": 0.25, "segments": 32, "sides": 12}
  primitives take "uv_scale": [u, v] to repeat a texture
  {"positions": [[x,y,z], ...], "normals": [...], "uvs": [[u,v], ...], "indices": [a,b,c, ...]}
  inline; normals (made from the triangles) and uvs (0) are optional; triangles are clockwise
  seen from their front
  "weights" (skinned meshes): [[w0, w1, w2], ...] per vertex (bone k < n-1 in slot k, the last
  bone takes the rest) or {"along": "y"}: each vertex shared by the two bones whose rest
  positions along that axis enclose it
An object that names a "geometry" without "mesh" shares a geometry defined elsewhere.

The pack-level settings (fog, background, ambient, further material fields, vertex shaders)
are not in the scene file: write them into scenes.bin with lf-props (a "SceneList" of
"ScenePack" records).
)";

// Printed for import --help or -h.
const char* const importUsage
    = R"(Usage: lf-scene import MODEL -o FOLDER [--scene NAME] [--scenes-json FILE] [--fps N] [--scale S] [--up y|z]

Reads a model (glTF 2.0, FBX, OBJ with its MTL, COLLADA and the other formats the model
importer knows) and writes into FOLDER:
  NAME.json           the scene description (lf-scene build NAME.json rebuilds after edits)
  NAME.scn            the scene file, and one .geo geometry file per mesh part
  NAME.scenes.json    a "SceneList" for lf-props with the scene's "ScenePack": the specular,
                      emissive and opacity of its materials (not with --scenes-json)
  NAME.textures.json  a "TextureList" for lf-props, and the textures beside it (copied, or
                      written out when the model embeds them)
NAME is the model's file name without extension unless --scene gives it. lf-pack build
leaves NAME.json, NAME.scenes.json and NAME.textures.json out of the show (the player reads
their built forms), and lf-scene says what to do next with them.

  --scenes-json FILE  merge the scene's "ScenePack" into the scene list FILE (such as the
                show's scenes.json; made when missing), replacing a record of the same scene,
                with default "Params" when the model gives none: no fog, a dark background
                and a grey ambient light

  --fps N       ticks per second of animations that give none, and the rate of the keys
                added where euler angles cannot follow a rotation between two keys (30)
  --scale S     multiplies every length (1)
  --up y|z      the model's up axis (y); models are right-handed, the player left-handed

Nodes become objects with the same names, meshes parts of at most 65535 vertices and
triangles, skinned meshes parts of at most four bones, cameras and lights objects aimed at a
target node; node animation becomes tracks, looping after the longest animation. What the
player cannot show is left out with a warning naming the node or material. A glTF
extension the model requires that the importer cannot read (such as Draco compression
without Draco support) and a COLLADA spot light's falloff exponent, which is dropped, are
warned about too.
)";

// Printed for dump --help or -h.
const char* const dumpUsage = R"(Usage: lf-scene dump FILE [-o FILE.json]

Prints a scene file as the scene description that builds it again (see lf-scene build --help;
meshes appear by their geometry name), or a geometry file as an inline "mesh" ({"positions",
"normals", "uvs", "weights", "indices"}). Values that JSON numbers cannot hold are written
"nan", "inf" and "-inf".
)";

// Prints a command's own usage for COMMAND --help; none when the line asks for nothing else.
std::optional<int> commandHelp(int argc, char** argv)
{
    // Help is looked for only after one of the three commands, so "lf-scene --help" and a bare
    // "lf-scene build" fall through to the general parsing.
    if (argc < 3
        || (std::strcmp(argv[1], "build") != 0 && std::strcmp(argv[1], "dump") != 0
            && std::strcmp(argv[1], "import") != 0)) {
        return std::nullopt;
    }
    // A --help or -h anywhere after the command wins over every other argument, even an input
    // file.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << (std::strcmp(argv[1], "build") == 0 ? buildUsage
                    : std::strcmp(argv[1], "dump") == 0      ? dumpUsage
                                                             : importUsage);
            // The returned 0 becomes main's exit status.
            return 0;
        }
    }
    return std::nullopt;
}

void writeScene(const std::vector<OutputFile>& files, const std::string& folder)
{
    writeSceneOutputs(folder, files);
    // The message treats files[0] as the scene file and the rest as geometry files, so files must
    // not be empty. With three files it prints "and 2 geometry files"; with two, "and 1 geometry
    // file".
    std::cerr << "lf-scene: wrote " << (std::filesystem::path(folder) / files[0].name).string() << " ("
              << files[0].bytes.size() << " bytes) and " << files.size() - 1 << " geometry file"
              << (files.size() == 2 ? "" : "s") << "\n";
}

int build(const std::string& input, std::string folder)
{
    // All files are built in memory before any is written, so a description that throws leaves the
    // folder untouched.
    const std::vector<OutputFile> files = buildSceneFiles(readWholeFile(input), input);
    if (folder.empty()) {
        const std::filesystem::path source(input);
        // An input with no folder part, such as "scene.json", is built into ".".
        folder = source.has_parent_path() ? source.parent_path().string() : ".";
    }
    writeScene(files, folder);
    return 0;
}

int dump(const std::string& input, const std::string& output)
{
    const std::string text = readWholeFile(input);
    // The readers take a byte vector, so the text is copied into one.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const std::string name = std::filesystem::path(input).filename().string();
    std::string problem;
    try {
        // The first four bytes tell the two kinds of file apart; anything else fails with a
        // message naming both signatures.
        if (text.starts_with("SCNE")) {
            writeOutput(output, layoutJson(sceneJson(readSceneFile(bytes, name))));
            return 0;
        }
        if (text.starts_with("GEOM")) {
            writeOutput(output, layoutJson(geometryJson(readGeometryFile(bytes, name))));
            return 0;
        }
        problem = "neither a scene file (\"SCNE\") nor a geometry file (\"GEOM\")";
    } catch (const char* failure) {
        problem = failure;
    } catch (const std::string& failure) {
        problem = failure;
    }
    // Reached only when neither reader returned, so dump either writes its output and returns 0 or
    // throws.
    throw ToolError(input + ": " + problem);
}

// The parsed import command: the model path, the -o folder, the optional scene list and the
// options handed to importModel.
struct ImportLine {
    std::string model;
    std::string folder;
    std::string scenesJson;  // the scene list to merge the scene's record into, or empty
    ImportOptions options;
};

// lf-scene import MODEL -o FOLDER [--scene NAME] [--fps N] [--scale S] [--up y|z]; a message
// naming the first thing wrong, or none.
std::optional<std::string> readImportLine(int argc, char** argv, ImportLine& line)
{
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // An option given as the last argument has no value to take, so it fails before argv is
        // read past its end.
        if (option.size() > 1 && option[0] == '-' && i + 1 >= argc) {
            return option + " needs a value";
        }
        // Every argument starting with '-' takes the next one as its value, so even an unknown
        // option consumes one argument before it is reported.
        const std::string value = option[0] == '-' ? argv[++i] : "";
        char* end = nullptr;
        if (option == "-o") {
            line.folder = value;
        } else if (option == "--scene") {
            line.options.sceneName = value;
        } else if (option == "--scenes-json") {
            line.scenesJson = value;
        } else if (option == "--fps") {
            // strtol must consume the whole text: "30fps" stops at 'f' and fails, and an empty
            // value reads as 0, which is below the range.
            const long fps = std::strtol(value.c_str(), &end, 10);
            if (*end != 0 || fps < 1 || fps > 1000) {
                return "--fps takes a whole number of frames per second, 1 to 1000, not \"" + value + "\"";
            }
            line.options.fps = static_cast<int>(fps);
        } else if (option == "--scale") {
            line.options.scale = std::strtof(value.c_str(), &end);
            // !(scale > 0) also rejects NaN, which compares false to everything; "0", "-2" and an
            // empty value fail as well.
            if (*end != 0 || !(line.options.scale > 0) || std::isinf(line.options.scale)) {
                return "--scale takes a number above 0, not \"" + value + "\"";
            }
        } else if (option == "--up") {
            if (value != "y" && value != "z") {
                return "--up takes y or z, not \"" + value + "\"";
            }
            line.options.zUp = value == "z";
        } else if (option[0] == '-') {
            return "unknown option " + option + " (-o, --scene, --scenes-json, --fps, --scale, --up)";
        } else if (line.model.empty()) {
            line.model = option;
        } else {
            return "one model at a time (\"" + line.model + "\" and \"" + option + "\")";
        }
    }
    // Checked after all arguments, so one message covers either piece being missing.
    if (line.model.empty() || line.folder.empty()) {
        return "import needs a MODEL and -o FOLDER";
    }
    if (line.options.sceneName.empty()) {
        // The scene name defaults to the model's file name without its folder or last extension:
        // "models/robot.glb" gives "robot".
        line.options.sceneName = std::filesystem::path(line.model).stem().string();
    }
    return std::nullopt;
}

void writeTextures(const std::vector<TextureOutput>& textures, const std::string& folder)
{
    for (const TextureOutput& texture : textures) {
        const std::string path = (std::filesystem::path(folder) / texture.name).string();
        // An empty copyFrom marks a texture whose bytes the model embeds; such a texture is always
        // written.
        if (texture.copyFrom.empty()) {
            writeWholeFile(path, std::string(texture.bytes.begin(), texture.bytes.end()));
        } else if (!std::filesystem::exists(path) || !std::filesystem::equivalent(texture.copyFrom, path)) {
            writeWholeFile(path, readWholeFile(texture.copyFrom));
        }
    }
}

int import(const ImportLine& line)
{
    // Warnings from importModel are printed before any file is written, each prefixed with the
    // model path.
    ModelImport model = importModel(line.model, line.options);
    for (const std::string& warning : model.warnings) {
        std::cerr << "lf-scene: warning: " << line.model << ": " << warning << "\n";
    }
    const std::filesystem::path folder(line.folder);
    const std::string& name = line.options.sceneName;
    const std::string description = (folder / (name + ".json")).string();
    // The scene list is read and merged first, so that a list that cannot take the record
    // leaves nothing written.
    const bool listExists = !line.scenesJson.empty() && std::filesystem::exists(line.scenesJson);
    // A list file that does not exist yet is passed to mergeScenePacks as empty text, and the
    // message below reports a new scene list.
    const std::string mergedList = line.scenesJson.empty()
        ? ""
        : layoutJson(mergeScenePacks(listExists ? readWholeFile(line.scenesJson) : "", line.scenesJson,
              model.scenePack));
    // The scene and geometry files are written first, then the description, then the scene list,
    // the texture list and the textures; a throw partway through keeps whatever was already
    // written.
    writeScene(importedSceneFiles(model, name, description), line.folder);
    writeWholeFile(description, layoutJson(model.description));
    // The records for lf-props: merged into the show's scene list when asked, else written
    // beside the scene (lf-pack build leaves NAME.scenes.json and NAME.textures.json out).
    std::string next;
    // next gathers the follow-up steps printed at the end; which steps appear depends on
    // --scenes-json and on whether the model has textures.
    if (!line.scenesJson.empty()) {
        writeWholeFile(line.scenesJson, mergedList);
        std::cerr << "lf-scene: " << line.scenesJson << ": \"" << name << ".scn\" "
                  << (listExists ? "merged into the scene list" : "written as a new scene list") << "\n";
        next = "  lf-props build " + line.scenesJson + " -o " + (folder / "scenes.bin").string() + "\n";
    } else {
        const std::string scenes = (folder / (name + ".scenes.json")).string();
        writeWholeFile(scenes, layoutJson(model.scenePack));
        next = "  merge the \"" + name + ".scn\" record of " + scenes +
               " into the show's scenes.json (or import with --scenes-json scenes.json), then build it:"
               " lf-props build scenes.json -o " + (folder / "scenes.bin").string() + "\n";
    }
    // The texture list and the texture files are written only when the model yields textures, and
    // only then is their step added.
    if (!model.textures.empty()) {
        const std::string textures = (folder / (name + ".textures.json")).string();
        writeWholeFile(textures, layoutJson(model.textureList));
        writeTextures(model.textures, line.folder);
        next += "  add the entries of " + textures + " to the show's textures.json and build it:"
                " lf-props build textures.json -o " + (folder / "textures.bin").string() + "\n";
    }
    // Every import ends by saying how to show the scene from the timeline, after any list steps.
    std::cerr << "lf-scene: imported \"" << name << ".scn\" into " << line.folder << "; next:\n" << next
              << "  show it from the timeline: TIME Animate Scene 0 DURATION TARGET CHANNEL \"" << name
              << ".scn\" 0 (see lf-script effects)\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The version is checked first, then help, both before any command parsing.
    if (printVersionWhenAsked(argc, argv, "lf-scene"))
        return 0;
    if (const std::optional<int> status = commandHelp(argc, argv)) {
        return *status;
    }
    // import has options of its own, so readImportLine reads it instead of the shared reader
    // below, which is given only build and dump.
    if (argc > 1 && std::strcmp(argv[1], "import") == 0) {
        ImportLine line;
        if (const std::optional<std::string> problem = readImportLine(argc, argv, line)) {
            std::cerr << "lf-scene: " << *problem << "\n" << usage;
            // Exit status 2 is for an import line that cannot be read; 1 is for a failure while
            // importing.
            return 2;
        }
        try {
            return import(line);
        } catch (const ToolError& error) {
            std::cerr << "lf-scene: " << error.what() << "\n";
            return 1;
        }
    }
    ToolCommandLine line;
    // A status here ends the run with it; otherwise line holds the command, the input and the -o
    // value.
    if (const std::optional<int> status
        = readToolCommandLine(argc, argv, "lf-scene", { "build", "dump" }, usage, line)) {
        return *status;
    }
    try {
        // line.output is a folder for build and a file for dump; when empty, build writes beside
        // the input and dump prints to standard output.
        return line.command == "build" ? build(line.input, line.output) : dump(line.input, line.output);
    } catch (const ToolError& error) {
        std::cerr << "lf-scene: " << error.what() << "\n";
        return 1;
    }
}
