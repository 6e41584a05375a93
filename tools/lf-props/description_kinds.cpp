#include "description_kinds.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace {

using F = ValueForm;
using P = KeyPattern;
constexpr bool required = true;

// render_target_library.cpp: every value reads as 0 when absent; "target" + i while it exists.
constexpr KeySpec targetsKeys[] = {
    {"cinemascope", P::Exact, F::Integer},
    {"shadow_map_size", P::Exact, F::Integer},
    {"envmap_size", P::Exact, F::Integer},
    {"target", P::Indexed, F::Integer},
};

// texture_library.cpp: children "0", "1", ... until the first missing one; a child of
// another "Type" is read with no values.
constexpr KeySpec textureListKeys[] = {
    {"", P::Indexed, F::Record, false, "Texture"},
};

// A texture without "filename" ends the start-up with "Cannot open texture file".
constexpr KeySpec textureKeys[] = {
    {"filename", P::Exact, F::Text, required},
    {"mipmaps", P::Exact, F::Integer},
    {"color_key", P::Exact, F::Colour},
    {"testing_threshold", P::Exact, F::Integer},
    {"texture_format", P::Exact, F::Integer},
    {"compression", P::Exact, F::Integer},
};

// shader_library.cpp: children "0", "1", ...; their "Type" is never read.
constexpr KeySpec shaderListKeys[] = {
    {"", P::Indexed, F::Record, false, "shader entry"},
};

// A shader without "filename" is never created.
constexpr KeySpec shaderEntryKeys[] = {
    {"filename", P::Exact, F::Text, required},
    {"b_pixel", P::Exact, F::Byte},
    {"num_constants", P::Exact, F::Word16},
    {"constants", P::Exact, F::IntegerList},
};

// scene_library.cpp: every key but "Type" is a scene file name.
constexpr KeySpec sceneListKeys[] = {
    {"", P::AnyName, F::Record, false, "ScenePack"},
};

constexpr KeySpec scenePackKeys[] = {
    {"Params", P::Exact, F::Record, false, "Scene"},
    {"Materials", P::Exact, F::Record, false, "material set"},
    {"MappedLights", P::Exact, F::Record, false, "mapped-light list"},
    {"ParticleSystems", P::Exact, F::Record, false, "particle-system list"},
};

// scene_params.cpp: "filename" is written, never read; a missing number reads as 0, not as
// the defaults 100, 0x00FFFFFF and 0x00404040.
constexpr KeySpec sceneKeys[] = {
    {"filename", P::Exact, F::Text},
    {"fog_percentage", P::Exact, F::Integer, required},
    {"bg_color", P::Exact, F::Colour},
    {"fog_color", P::Exact, F::Colour, required},
    {"ambient_color", P::Exact, F::Colour, required},
};

// scene_library.cpp: every material whose orig_name is the key takes the record.
constexpr KeySpec materialSetKeys[] = {
    {"", P::AnyName, F::Record, false, "Material"},
};

// material.cpp: the record replaces every field; missing colours read as 0, not as the
// default 0x00800000.
constexpr KeySpec materialKeys[] = {
    {"orig_name", P::Exact, F::Text},
    {"texture1", P::Exact, F::Text},
    {"texture2", P::Exact, F::Text},
    {"texture3", P::Exact, F::Text},
    {"material_type", P::Exact, F::Integer},
    {"surface_type", P::Exact, F::Integer},
    {"translucency_type", P::Exact, F::Integer},
    {"translucency_base", P::Exact, F::Integer},
    {"pixel_shader", P::Exact, F::Text},
    {"texcoord1", P::Exact, F::Integer},
    {"texcoord2", P::Exact, F::Integer},
    {"texcoord3", P::Exact, F::Integer},
    {"ps_ctrl1", P::Exact, F::Record, false, "Controller1D"},
    {"ps_ctrl2", P::Exact, F::Record, false, "Controller1D"},
    {"vertex_shader", P::Exact, F::Text},
    {"vs_ctrl1", P::Exact, F::Record, false, "Controller1D"},
    {"vs_ctrl2", P::Exact, F::Record, false, "Controller1D"},
    {"ambient", P::Exact, F::Colour, required},
    {"diffuse", P::Exact, F::Colour, required},
    {"specular", P::Exact, F::Colour},
    {"emissive", P::Exact, F::Colour},
    {"power", P::Exact, F::Float},
};

// scene_library.cpp: by position, until the first missing or empty child.
constexpr KeySpec mappedLightListKeys[] = {
    {"", P::Indexed, F::Record, false, "MappedLight"},
};

// mapped_light.cpp: "light_type" is the older key of shadow_type, read when "shadow_type" is
// absent (and the one writeProps writes); missing "texture" and "angle" read as empty and 0,
// not as the defaults "spot.dds" and pi/4.
constexpr KeySpec mappedLightKeys[] = {
    {"texture", P::Exact, F::Text, required},
    {"angle", P::Exact, F::Float, required},
    {"shadow_type", P::Exact, F::Integer},
    {"light_type", P::Exact, F::Integer},
    {"blending_type", P::Exact, F::Integer},
};

constexpr KeySpec particleSystemListKeys[] = {
    {"", P::Indexed, F::Record, false, "ParticleSys"},
};

// particle_system.cpp: a missing key reads as 0; only brown has the default 0.
constexpr KeySpec particleSysKeys[] = {
    {"initial_size", P::Exact, F::Float, required},
    {"final_size", P::Exact, F::Float, required},
    {"max_particles", P::Exact, F::Integer, required},
    {"birth_rate", P::Exact, F::Integer, required},
    {"initial_angle", P::Exact, F::Float, required},
    {"min_lifetime", P::Exact, F::Integer, required},
    {"max_lifetime", P::Exact, F::Integer, required},
    {"brown", P::Exact, F::Float},
    {"min_f_influence", P::Exact, F::Float, required},
    {"max_f_influence", P::Exact, F::Float, required},
};

// controller_1d.cpp: keys "0", "1", ... until the first missing or empty one.
constexpr KeySpec controllerKeys[] = {
    {"", P::Indexed, F::Record, false, "controller key"},
};

constexpr KeySpec controllerKeyKeys[] = {
    {"time", P::Exact, F::Integer},
    {"type", P::Exact, F::Byte},
    {"value", P::Exact, F::Float},
    {"value1", P::Exact, F::Float},
    {"value2", P::Exact, F::Float},
};

constexpr RecordKind kinds[] = {
    {"Targets", true, "targets.bin: target kinds, letterbox, shadow and environment map sizes",
     targetsKeys},
    {"TextureList", true, "textures.bin: the textures in loading order", textureListKeys},
    {"Texture", true, "one image file of a TextureList", textureKeys},
    {"ShaderList", true, "shaders.bin: the compiled shaders", shaderListKeys},
    {"shader entry", false, "one shader of a ShaderList (carries no \"Type\")", shaderEntryKeys},
    {"SceneList", true, "scenes.bin: a ScenePack under each scene file name", sceneListKeys},
    {"ScenePack", true, "what a scene file does not hold: parameters and overrides", scenePackKeys},
    {"Scene", true, "fog, background and ambient light of a scene (\"Params\")", sceneKeys},
    {"material set", false, "\"Materials\" of a ScenePack: a Material under each material name",
     materialSetKeys},
    {"Material", true, "replaces every field of the scene's materials of that name", materialKeys},
    {"mapped-light list", false, "\"MappedLights\" of a ScenePack, by position in the scene",
     mappedLightListKeys},
    {"MappedLight", true, "a projected light's texture, cone and shadows", mappedLightKeys},
    {"particle-system list", false, "\"ParticleSystems\" of a ScenePack, by position in the scene",
     particleSystemListKeys},
    {"ParticleSys", true, "a particle system's sizes, counts, rates and lifetimes", particleSysKeys},
    {"Controller1D", true, "a curve over demo time ({\"$controller\": [...]} writes one)", controllerKeys},
    {"controller key", false, "one key of a Controller1D (carries no \"Type\")", controllerKeyKeys},
};

// "%i" of a non-negative index: digits without a leading zero.
bool isIndex(std::string_view text)
{
    int index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && index >= 0
        && (text.size() == 1 || text[0] != '0');
}

std::string_view formName(ValueForm form)
{
    constexpr std::array<std::string_view, 8> names = {"text",   "integer", "float",          "colour",
                                                       "byte",   "2 bytes", "4-byte words", "record"};
    return names[static_cast<std::size_t>(form)];
}

// Appends the items after each other, comma-separated, breaking lines before the width.
void appendWrapped(std::string& out, const std::vector<std::string>& items)
{
    constexpr std::size_t width = 98;
    constexpr std::string_view indent = "      ";
    out += indent;
    std::size_t column = indent.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && column + 2 + items[i].size() > width) {
            out += ",\n";
            out += indent;
            column = indent.size();
        } else if (i > 0) {
            out += ", ";
            column += 2;
        }
        out += items[i];
        column += items[i].size();
    }
    out += "\n";
}

} // namespace

std::span<const RecordKind> descriptionKinds()
{
    return kinds;
}

const RecordKind* findRecordKind(std::string_view name)
{
    for (const RecordKind& kind : kinds) {
        if (kind.name == name) {
            return &kind;
        }
    }
    return nullptr;
}

const RecordKind* findTypedKind(std::string_view type)
{
    const RecordKind* kind = findRecordKind(type);
    return kind && kind->typed ? kind : nullptr;
}

const KeySpec* matchKey(const RecordKind& kind, std::string_view key)
{
    for (const KeySpec& spec : kind.keys) {
        if (spec.pattern == KeyPattern::Exact && key == spec.name) {
            return &spec;
        }
        if (spec.pattern == KeyPattern::Indexed && key.starts_with(spec.name)
            && isIndex(key.substr(spec.name.size()))) {
            return &spec;
        }
    }
    // A named key wins over the catch-all.
    for (const KeySpec& spec : kind.keys) {
        if (spec.pattern == KeyPattern::AnyName) {
            return &spec;
        }
    }
    return nullptr;
}

std::string kindPhrase(const RecordKind& kind)
{
    return kind.typed ? "a " + std::string(kind.name) + " record" : "a " + std::string(kind.name);
}

std::string keyLabel(const KeySpec& key)
{
    const std::string name(key.name);
    switch (key.pattern) {
    case KeyPattern::Indexed:
        return name + "0, " + name + "1, ...";
    case KeyPattern::AnyName:
        return "<any name>";
    case KeyPattern::Exact:
        break;
    }
    return name;
}

std::string formLabel(const KeySpec& key)
{
    return key.form == ValueForm::Record ? std::string(key.child) : std::string(formName(key.form));
}

std::string typedKindNames()
{
    std::string names;
    for (const RecordKind& kind : kinds) {
        if (kind.typed) {
            names += (names.empty() ? "" : ", ") + std::string(kind.name);
        }
    }
    return names;
}

std::string describeRecordKinds()
{
    std::string out;
    for (const RecordKind& kind : kinds) {
        std::string name(kind.name);
        name.resize(std::max<std::size_t>(name.size() + 2, 22), ' ');
        out += "  " + name + std::string(kind.summary) + "\n";
        std::vector<std::string> items;
        for (const KeySpec& key : kind.keys) {
            items.push_back(keyLabel(key) + (key.required ? "*" : "") + " " + formLabel(key));
        }
        appendWrapped(out, items);
    }
    return out;
}
