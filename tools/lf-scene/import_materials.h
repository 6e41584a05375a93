#pragma once
// A model's materials as the player's: the scene file carries the name, diffuse and ambient
// colours, the colour (diffuse) texture and the opacity as the translucency track; specular,
// emissive, power and the blending that opacity needs go to a "Material" record of the scene's
// pack (scenes.bin), written only for the materials that need one. Textures are copied from
// beside the model, or written out when the model embeds them (as they are when the texture
// library reads their format, as a TGA picture when they are raw texels).
#include "json_values.h"

#include <assimp/scene.h>

#include <cstdint>
#include <string>
#include <vector>

struct TextureOutput {
    std::string name;
    std::string copyFrom; // a file beside the model, or empty:
    std::vector<std::uint8_t> bytes; // the embedded picture
};

struct MaterialImport {
    ordered_json sceneMaterials = ordered_json::array(); // the description's "materials"
    ordered_json packMaterials = ordered_json::object(); // name -> "Material" record
    std::vector<unsigned> uvSets; // per material: the texture coordinates its texture reads
    std::vector<TextureOutput> textures;
};

// `prefix` starts the names of embedded pictures; warnings name the material.
MaterialImport importMaterials(const aiScene& scene, const std::string& modelFolder,
    const std::string& prefix, std::vector<std::string>& warnings);
