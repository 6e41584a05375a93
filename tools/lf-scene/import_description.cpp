/*
 * Finds and reads a model's JSON file of import options and lays its members over options the
 * caller already holds, so a member left out keeps the caller's value. Every problem becomes a
 * ToolError that starts with the description's path.
 */
#include "import_description.h"

#include "props_json.h"
#include "tool_files.h"

#include <cmath>

std::filesystem::path importDescriptionPath(const std::filesystem::path& model)
{
    // For "show/ship.gltf" this gives "show/ship.import.json"; only the last extension is
    // replaced.
    return model.parent_path() / (model.stem().string() + ".import.json");
}

ImportOptions readImportDescription(const std::string& text, const std::string& path, ImportOptions options)
{
    nlohmann::json json;
    try {
        json = parseJsonText(text);
    } catch (const std::exception& error) {
        throw ToolError(path + ": " + error.what());
    }
    if (!json.is_object())
        throw ToolError(path + ": expected an object such as {\"scale\": 0.01, \"up\": \"z\", \"fps\": 25}");
    for (const auto& [key, value] : json.items()) {
        if (key == "scale") {
            const double scale = value.is_number() ? value.get<double>() : 0.0;
            // A non-number becomes 0 and fails the first test; a double too large for float, such
            // as 1e300, fails the second.
            if (!(scale > 0) || !std::isfinite(static_cast<float>(scale)))
                throw ToolError(path + ": scale: a number above 0, as for --scale");
            options.scale = static_cast<float>(scale);
        } else if (key == "up") {
            if (value != "y" && value != "z")
                throw ToolError(path + ": up: \"y\" or \"z\", as for --up");
            options.zUp = value == "z";
        } else if (key == "fps") {
            // Range is checked as long long before get<int>, so a value too large for int is
            // refused instead of narrowed.
            if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > 1000)
                throw ToolError(path + ": fps: a whole number from 1 to 1000, as for --fps");
            options.fps = value.get<int>();
        } else {
            throw ToolError(path + ": " + key + ": not an import option (scale, up, fps)");
        }
    }
    return options;
}
