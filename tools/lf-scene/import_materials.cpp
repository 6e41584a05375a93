/*
 * Turns each material of an imported scene into a scene-file entry and, only when needed, a pack
 * record, and gathers the textures they name. importMaterials builds one MaterialReader, whose
 * read walks the materials in scene order. For each one, readMaterial makes the name unique, reads
 * its colours and resolves its diffuse texture from the embedded pictures or from a file beside
 * the model. It also warns about maps it leaves out. All results collect in one MaterialImport,
 * and warnings go to the caller's list.
 */
#include "import_materials.h"

#include "platform/d3dx8/image_file.h"
#include "tool_files.h"

#include <assimp/material.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

std::uint8_t byteOf(float v)
{
    // Rounds to nearest and clamps the ends: 0.5 gives 128 (127.5 + 0.5), 1.2 gives 255, -0.1
    // gives 0.
    return v >= 1 ? 255 : v <= 0 ? 0 : static_cast<std::uint8_t>(v * 255 + 0.5f);
}

std::string rgbText(const aiColor4D& c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byteOf(c.r), byteOf(c.g), byteOf(c.b));
    return text;
}

ordered_json argbJson(const aiColor4D& c)
{
    // Puts a full alpha in front of the RGB text: pure red gives "#FFFF0000".
    return { { "$colour", "#FF" + rgbText(c).substr(1) } };
}

bool colourOf(const aiMaterial& material, const char* key, unsigned type, unsigned index, aiColor4D& out)
{
    return material.Get(key, type, index, out) == AI_SUCCESS;
}

// Raw texels (BGRA) as an uncompressed 32-bit TGA picture, top row first.
std::vector<std::uint8_t> tgaOf(const aiTexture& texture)
{
    // An 18-byte TGA header: type 2 is uncompressed true colour, bytes 12 to 15 hold width and
    // height low byte first, and byte 16 is bits per pixel.
    std::vector<std::uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = static_cast<std::uint8_t>(texture.mWidth);
    out[13] = static_cast<std::uint8_t>(texture.mWidth >> 8);
    out[14] = static_cast<std::uint8_t>(texture.mHeight);
    out[15] = static_cast<std::uint8_t>(texture.mHeight >> 8);
    out[16] = 32;
    out[17] = 0x28; // 8 alpha bits, top-left origin
    // Texels are appended in stored order, four bytes each, so the picture is 18 + 4 × width ×
    // height bytes.
    for (std::size_t i = 0; i < std::size_t(texture.mWidth) * texture.mHeight; ++i) {
        const aiTexel& t = texture.pcData[i];
        out.insert(out.end(), { t.b, t.g, t.r, t.a });
    }
    return out;
}

const char* extensionOf(lf::d3dx::ImageFileType type)
{
    using lf::d3dx::ImageFileType;
    switch (type) {
    case ImageFileType::Jpg:
        return ".jpg";
    case ImageFileType::Tga:
        return ".tga";
    case ImageFileType::Png:
        return ".png";
    case ImageFileType::Dds:
        return ".dds";
    case ImageFileType::Ppm:
        return ".ppm";
    default:
        return ".bmp";
    }
}

class MaterialReader {
public:
    MaterialReader(
        const aiScene& scene, std::string modelFolder, std::string prefix, std::vector<std::string>& warnings)
        : scene_(scene)
        , folder_(std::move(modelFolder))
        , prefix_(std::move(prefix))
        , warnings_(warnings)
    {
    }

    MaterialImport read()
    {
        // Materials are read in index order, which keeps sceneMaterials and uvSets aligned with
        // the scene's material indices.
        for (unsigned i = 0; i < scene_.mNumMaterials; ++i) {
            readMaterial(*scene_.mMaterials[i], i);
        }
        return std::move(out_);
    }

private:
    std::string uniqueName(const aiMaterial& material, unsigned index)
    {
        aiString name;
        std::string text = material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS ? name.C_Str() : "";
        // Names are cut to 200 characters before the duplicate check, so two long names sharing
        // their first 200 characters count as duplicates.
        text = text.substr(0, 200);
        if (text.empty()) {
            // A nameless material falls back to its index, such as "material3".
            text = "material" + std::to_string(index);
        }
        std::string unique = text;
        // The first free name of text, text#2, text#3 and so on is taken: two materials named
        // "Wood" become "Wood" and "Wood#2". A fallback name that clashes with a real one is
        // suffixed the same way.
        for (int n = 2; !names_.insert(unique).second; ++n) {
            unique = text + "#" + std::to_string(n);
        }
        return unique;
    }

    void warn(const std::string& material, const std::string& text)
    {
        warnings_.push_back("material \"" + material + "\": " + text);
    }

    void readMaterial(const aiMaterial& material, unsigned index)
    {
        const std::string name = uniqueName(material, index);
        // Diffuse defaults to white when the material has none; the other three colours are used
        // only when their flags say they were read.
        aiColor4D diffuse(1, 1, 1, 1), ambient, specular, emissive;
        colourOf(material, AI_MATKEY_COLOR_DIFFUSE, diffuse);
        const bool hasAmbient = colourOf(material, AI_MATKEY_COLOR_AMBIENT, ambient);
        // A specular or emissive colour counts only when some channel rounds above 0, so a black
        // one is treated as absent.
        const bool hasSpecular = colourOf(material, AI_MATKEY_COLOR_SPECULAR, specular)
            && byteOf(specular.r) + byteOf(specular.g) + byteOf(specular.b) > 0;
        const bool hasEmissive = colourOf(material, AI_MATKEY_COLOR_EMISSIVE, emissive)
            && byteOf(emissive.r) + byteOf(emissive.g) + byteOf(emissive.b) > 0;
        float opacity = 1, power = 0;
        // Opacity and shininess keep 1 and 0 when the material does not set them.
        material.Get(AI_MATKEY_OPACITY, opacity);
        material.Get(AI_MATKEY_SHININESS, power);
        const std::string texture = readTexture(material, name);
        warnOtherTextures(material, name);

        ordered_json scene = { { "name", name }, { "diffuse", rgbText(diffuse) } };
        if (hasAmbient) {
            scene["ambient"] = rgbText(ambient);
        }
        if (!texture.empty()) {
            scene["texture"] = texture;
        }
        // Any opacity below 1 becomes a one-key translucency track at time 0, its value clamped so
        // it is not below 0.
        const bool translucent = opacity < 1;
        if (translucent) {
            scene["translucency"]
                = ordered_json::array({ ordered_json::array({ 0, floatJson(std::max(0.0f, opacity)) }) });
        }
        out_.sceneMaterials.push_back(scene);
        // A material with nothing beyond the scene-file fields gets no pack record.
        if (!hasSpecular && !hasEmissive && !translucent) {
            return;
        }
        // A pack record replaces every field, so it repeats what the scene file gives.
        ordered_json record = { { "Type", "Material" }, { "orig_name", name }, { "texture1", texture },
            { "diffuse", argbJson(diffuse) }, { "ambient", argbJson(hasAmbient ? ambient : diffuse) } };
        // Power is written only beside a specular colour.
        if (hasSpecular) {
            record["specular"] = argbJson(specular);
            record["power"] = { { "$float", power } };
        }
        if (hasEmissive) {
            record["emissive"] = argbJson(emissive);
        }
        if (translucent) {
            record["translucency_type"] = 2; // source alpha over the inverse
            record["translucency_base"] = 2; // alpha from the translucency track
        }
        // No later material can overwrite this entry, since uniqueName already made the name
        // distinct.
        out_.packMaterials[name] = record;
    }

    // The colour texture's name in the show, or empty.
    std::string readTexture(const aiMaterial& material, const std::string& name)
    {
        unsigned uvSet = 0;
        aiString path;
        const bool has = material.GetTexture(aiTextureType_DIFFUSE, 0, &path, nullptr, &uvSet) == AI_SUCCESS;
        // The entry is pushed before the early return, so every material, textured or not, has
        // one.
        out_.uvSets.push_back(uvSet);
        if (!has) {
            return "";
        }
        // The path is looked up among the embedded textures first; only when it names none is it
        // taken as a file beside the model.
        if (const aiTexture* embedded = scene_.GetEmbeddedTexture(path.C_Str())) {
            return embeddedTexture(*embedded, name);
        }
        return copiedTexture(path.C_Str(), name);
    }

    std::string embeddedTexture(const aiTexture& texture, const std::string& material)
    {
        TextureOutput output;
        // A height of 0 marks a compressed picture whose mWidth is its byte count; otherwise the
        // texture holds width × height raw texels.
        if (texture.mHeight == 0) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(texture.pcData);
            const auto image = lf::d3dx::decodeImageFile(data, texture.mWidth);
            if (!image) {
                warn(material,
                    "its embedded texture is not in a format the texture library loads ("
                        + lf::d3dx::imageFileProblem(data, texture.mWidth) + ")");
                return "";
            }
            output.bytes.assign(data, data + texture.mWidth);
            // The name is prefix, an underscore, the current texture count and the decoder's
            // extension. For example, prefix "pre" with two textures already listed gives
            // "pre_2.png". The list only grows, so each embedded picture gets its own number.
            output.name = prefix_ + "_" + std::to_string(out_.textures.size()) + extensionOf(image->type);
        } else {
            output.bytes = tgaOf(texture);
            output.name = prefix_ + "_" + std::to_string(out_.textures.size()) + ".tga";
        }
        out_.textures.push_back(std::move(output));
        return out_.textures.back().name;
    }

    std::string copiedTexture(const std::string& path, const std::string& material)
    {
        std::string portable = path;
        // Backslashes become slashes so that Windows-style relative paths resolve under the model
        // folder.
        std::replace(portable.begin(), portable.end(), '\\', '/');
        const fs::path source = fs::path(folder_) / portable;
        const std::string name = source.filename().string();
        std::string problem;
        try {
            const std::string bytes = readWholeFile(source.string());
            problem = lf::d3dx::imageFileProblem(bytes.data(), bytes.size());
        } catch (const ToolError& error) {
            problem = error.what();
        }
        // A file that cannot be read and one the texture library would not load both leave the
        // texture out with a warning and an empty name.
        if (!problem.empty()) {
            warn(material, "texture \"" + path + "\" left out: " + problem);
            return "";
        }
        // Materials naming files with the same file name share one texture entry, the first one
        // listed.
        for (const TextureOutput& texture : out_.textures) {
            if (texture.name == name) {
                return name;
            }
        }
        // The entry records where to copy from and leaves bytes empty.
        out_.textures.push_back({ name, source.string(), {} });
        return name;
    }

    void warnOtherTextures(const aiMaterial& material, const std::string& name)
    {
        static const std::pair<aiTextureType, const char*> kinds[]
            = { { aiTextureType_SPECULAR, "specular" }, { aiTextureType_AMBIENT, "ambient" },
                  { aiTextureType_EMISSIVE, "emissive" }, { aiTextureType_HEIGHT, "height" },
                  { aiTextureType_NORMALS, "normal" }, { aiTextureType_SHININESS, "shininess" },
                  { aiTextureType_OPACITY, "opacity" }, { aiTextureType_DISPLACEMENT, "displacement" },
                  { aiTextureType_LIGHTMAP, "light" }, { aiTextureType_REFLECTION, "reflection" },
                  { aiTextureType_METALNESS, "metalness" }, { aiTextureType_DIFFUSE_ROUGHNESS, "roughness" },
                  { aiTextureType_AMBIENT_OCCLUSION, "occlusion" } };
        for (const auto& [type, kind] : kinds) {
            // Each non-diffuse map kind present earns one warning, since a material keeps a single
            // colour texture.
            if (material.GetTextureCount(type) > 0) {
                warn(name,
                    std::string("its ") + kind + " map is left out (a material here has one colour texture)");
            }
        }
        if (material.GetTextureCount(aiTextureType_DIFFUSE) > 1) {
            warn(name, "only its first diffuse texture is kept");
        }
    }

    const aiScene& scene_;
    std::string folder_;
    std::string prefix_;
    std::vector<std::string>& warnings_;
    // Names already handed out, shared across all materials of the reader so that duplicates get
    // suffixes.
    std::set<std::string> names_;
    MaterialImport out_;
};

} // namespace

MaterialImport importMaterials(const aiScene& scene, const std::string& modelFolder,
    const std::string& prefix, std::vector<std::string>& warnings)
{
    // A fresh reader per call, so names are unique within one scene only.
    return MaterialReader(scene, modelFolder, prefix, warnings).read();
}
