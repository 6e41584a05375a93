/*
 * Turns a built scene into output files in memory and writes them to a folder in two passes.
 * encodeScene and sceneFiles produce OutputFile records, the scene file first. writeSceneOutputs
 * writes each to NAME.tmp and has checkWritten reread it from disk, and renames the temporaries
 * only after every file has passed. Parse and file failures become ToolError texts that start with
 * the input or output path.
 */
#include "scene_output.h"

#include "props_json.h"
#include "tool_files.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The bytes as the player reads them, written again: equal when nothing was lost.
std::vector<std::uint8_t> readBack(const OutputFile& file, const std::vector<std::uint8_t>& bytes)
{
    if (file.isScene) {
        return writeSceneFile(readSceneFile(bytes, file.name));
    }
    return writeGeometryFile(readGeometryFile(bytes, file.name));
}

// Fails unless the bytes on disk equal the encoded bytes and the player's reader, fed those bytes
// and written again, gives them back; a text thrown by the reader becomes the reported problem.
void checkWritten(const OutputFile& file, const fs::path& path)
{
    const std::string text = readWholeFile(path.string());
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    std::string problem;
    try {
        if (bytes != file.bytes || readBack(file, bytes) != bytes) {
            problem = "does not read back as written";
        }
    } catch (const char* failure) {
        problem = failure;
    } catch (const std::string& failure) {
        problem = failure;
    }
    if (!problem.empty()) {
        throw ToolError(path.string() + ": the player's reader refuses it: " + problem);
    }
}

void removeAll(const std::vector<fs::path>& paths)
{
    for (const fs::path& path : paths) {
        // Errors are ignored: a temporary may never have been created, and this runs while another
        // error is propagating.
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

} // namespace

std::vector<OutputFile> encodeScene(const SceneBuild& build, const std::string& sceneName)
{
    std::vector<OutputFile> files;
    files.push_back({ sceneName, writeSceneFile(build.file), true });
    for (const GeometryOutput& geometry : build.geometries) {
        files.push_back({ geometry.name, writeGeometryFile(geometry.geometry), false });
    }
    return files;
}

void writeSceneOutputs(const std::string& folder, const std::vector<OutputFile>& files)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw ToolError(folder + ": cannot create the folder: " + error.message());
    }
    std::vector<fs::path> temporaries;
    try {
        for (const OutputFile& file : files) {
            // The path is recorded before writing, so a temporary left half-written by a failing
            // write is removed too.
            temporaries.push_back(fs::path(folder) / (file.name + ".tmp"));
            writeWholeFile(temporaries.back().string(), std::string(file.bytes.begin(), file.bytes.end()));
            checkWritten(file, temporaries.back());
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            fs::rename(temporaries[i], fs::path(folder) / files[i].name, error);
            if (error) {
                throw ToolError(
                    (fs::path(folder) / files[i].name).string() + ": cannot write: " + error.message());
            }
        }
    } catch (...) {
        removeAll(temporaries);
        throw;
    }
}

SceneBuild sceneFromText(const std::string& text, const std::string& input)
{
    try {
        return sceneAt(parseJsonText(text));
    } catch (const JsonSyntaxError& error) {
        // A syntax error reports as INPUT:LINE:COLUMN: message; a path error as INPUT: PATH:
        // message, or INPUT: message when the path is empty.
        throw ToolError(input + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": "
                        + error.what());
    } catch (const JsonPathError& error) {
        throw ToolError(input + ": " + (error.path.empty() ? "" : error.path + ": ") + error.what());
    }
}

std::vector<OutputFile> sceneFiles(const SceneBuild& scene, const std::string& sceneName, const std::string& input)
{
    for (const GeometryOutput& geometry : scene.geometries) {
        // Checked before encoding: both would be written under one name, and the geometry, renamed
        // after the scene file, would replace it.
        if (geometry.name == sceneName) {
            throw ToolError(input + ": geometry \"" + sceneName + "\" would replace the scene file of the same name");
        }
    }
    return encodeScene(scene, sceneName);
}

std::vector<OutputFile> buildSceneFiles(const std::string& text, const std::string& input)
{
    // Only the folder and the last extension are dropped: "show/hall.v2.json" gives "hall.v2.scn".
    return sceneFiles(sceneFromText(text, input), std::filesystem::path(input).stem().string() + ".scn", input);
}
