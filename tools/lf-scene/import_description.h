#pragma once
// The import options of a model kept beside it in a show folder, X.import.json for X.gltf,
// which lf-preview imports with them: {"scale": 0.01, "up": "z", "fps": 25}, each member
// optional and meaning what lf-scene import's --scale, --up and --fps mean.
#include "model_import.h"

#include <filesystem>
#include <string>

// "X.import.json" beside the model X.*.
std::filesystem::path importDescriptionPath(const std::filesystem::path& model);

// The options that `text` (the description at `path`, named in messages) sets over `options`.
// Throws ToolError "PATH: member: problem" for a member that is unknown or out of range.
ImportOptions readImportDescription(const std::string& text, const std::string& path, ImportOptions options);
