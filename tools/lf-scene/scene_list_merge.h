#pragma once
// lf-scene import --scenes-json: an imported scene's "ScenePack" record merged into a show's
// scene list (the "SceneList" that lf-props builds into scenes.bin).
#include <nlohmann/json.hpp>

#include <string>

// The fog, background and ambient light an imported scene starts with when its record has no
// "Params" of its own: no fog, a dark background and a grey ambient light, so that the model
// is seen lit.
nlohmann::ordered_json defaultSceneParams();

// `existing` (the text of the scene list at `path`, or empty for a new one) with every
// ScenePack of `imported` (an import's "SceneList") under its scene file's key, replacing a
// record of the same key and given defaultSceneParams() when it has no "Params". Throws
// ToolError "PATH: problem" when `existing` is no scene list.
nlohmann::ordered_json mergeScenePacks(
    const std::string& existing, const std::string& path, const nlohmann::ordered_json& imported);
