/*
 * Parses a scene list's text, or starts an empty one tagged "SceneList", checks its tag, and
 * copies every record of an imported list into it by key, giving a record without "Params" the
 * default scene parameters.
 */
#include "scene_list_merge.h"

#include "tool_files.h"

using nlohmann::ordered_json;

ordered_json defaultSceneParams()
{
    return { { "Type", "Scene" }, { "fog_percentage", 100 }, { "bg_color", { { "$colour", "#00181820" } } },
        { "fog_color", { { "$colour", "#00181820" } } },
        { "ambient_color", { { "$colour", "#00606060" } } } };
}

ordered_json mergeScenePacks(
    const std::string& existing, const std::string& path, const ordered_json& imported)
{
    ordered_json list = { { "Type", "SceneList" } };
    if (!existing.empty()) {
        try {
            list = ordered_json::parse(existing);
        } catch (const ordered_json::parse_error& error) {
            throw ToolError(path + ": not JSON: " + error.what());
        }
        if (!list.is_object() || list.value("Type", "") != "SceneList")
            throw ToolError(path + ": not a scene list (its \"Type\" is not \"SceneList\")");
    }
    // The import's own "Type" tag is skipped so it cannot replace the list's; any other key
    // replaces a record of that key whole, keeping its place in the ordered object, or is appended
    // at the end.
    for (const auto& [key, pack] : imported.items()) {
        if (key == "Type")
            continue;
        ordered_json record = pack;
        if (!record.contains("Params"))
            record["Params"] = defaultSceneParams();
        list[key] = record;
    }
    return list;
}
