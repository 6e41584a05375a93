#pragma once
// A model file (glTF 2.0, FBX, OBJ, COLLADA and the other formats the importer reads) as a
// scene description that lf-scene build accepts, with its geometry files and textures, so an
// author imports once and then edits the description. What the player cannot show is left out
// with a warning naming the node or material.
//
// Nodes become "node" objects (transforms in the player's axes, see import_axes.h), each mesh
// a "mesh" or "skinned_mesh" child per part (import_mesh.h), each camera a "camera" child aimed
// at a "target" child one unit along its view, lights likewise; node animation becomes their
// tracks (import_tracks.h), and the loop is the longest animation. A model without a camera gets
// one in front of it, looking along +z at the middle of its meshes.
#include "import_materials.h"
#include "scene_json.h"
#include "scene_output.h"

#include <string>
#include <vector>

struct ImportOptions {
    std::string sceneName; // names the scene file and prefixes geometry and picture names
    int fps = 30;
    float scale = 1;
    bool zUp = false;
};

struct ModelImport {
    ordered_json description; // for lf-scene build; meshes by geometry name
    std::vector<GeometryOutput> geometries;
    ordered_json scenePack; // "SceneList" with the scene's "ScenePack", for lf-props
    ordered_json textureList; // "TextureList" of the textures, for lf-props
    std::vector<TextureOutput> textures;
    std::vector<std::string> warnings;
};

// Throws ToolError "MODEL: <the importer's message>" for a model that cannot be read.
ModelImport importModel(const std::string& modelPath, const ImportOptions& options);

// The scene file `sceneName`.scn and the geometry files of an import (its geometries move
// out), built from its description as lf-scene build builds one; `description` names the
// description in messages.
std::vector<OutputFile> importedSceneFiles(
    ModelImport& model, const std::string& sceneName, const std::string& description);
