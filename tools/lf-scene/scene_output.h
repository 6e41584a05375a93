#pragma once
// The files a scene description builds: each goes to a temporary file in the output folder,
// is read back from disk with the player's own readers (and must write back to the same
// bytes), and only when every file has passed are they renamed to their names, so a failure
// leaves the names as they were. On a failure the temporary files are removed and ToolError
// names the file.
#include "scene_json.h"

#include <cstdint>
#include <string>
#include <vector>

struct OutputFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool isScene = false;
};

// The scene file `sceneName`, then one geometry file per defined geometry.
std::vector<OutputFile> encodeScene(const SceneBuild& build, const std::string& sceneName);
// The scene a description's text holds; throws ToolError naming `input` (with LINE:COLUMN or the
// JSON path) when the text does not build.
SceneBuild sceneFromText(const std::string& text, const std::string& input);
// The scene file `sceneName` and its geometry files; throws ToolError naming `input` when a
// geometry would take the scene file's name.
std::vector<OutputFile> sceneFiles(const SceneBuild& scene, const std::string& sceneName, const std::string& input);
// The files a scene description's text builds: the scene file named after the description
// (hall.json gives hall.scn), then its geometry files. Throws ToolError naming `input` (with
// LINE:COLUMN or the JSON path) when the text does not build.
std::vector<OutputFile> buildSceneFiles(const std::string& text, const std::string& input);
void writeSceneOutputs(const std::string& folder, const std::vector<OutputFile>& files);
