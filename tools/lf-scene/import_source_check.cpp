/*
 * Finds what a glTF or COLLADA model asks for that the import will lose, by reading the model
 * file's own bytes alongside the model importer. modelSourceWarnings picks a check by the
 * lower-cased extension and reads the whole file. For glTF, gltfJson pulls out the JSON of a .gltf
 * or of a .glb's first chunk, and each "extensionsRequired" entry that honoured rejects becomes a
 * warning; Draco counts as read only while its library is loaded in the process. COLLADA text is
 * scanned for falloff exponents without an XML parse. Files that cannot be read or parsed yield no
 * warnings, leaving their errors to the importer.
 */
#include "import_source_check.h"

#include "props_json.h"
#include "tool_files.h"

#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

std::string lowerExtension(const std::filesystem::path& path)
{
    // Lower-cased so ".GLB" and ".glb" pick the same check; a path without an extension gives an
    // empty string, which matches no check.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

int noteDraco(dl_phdr_info* info, size_t, void* found)
{
    // dl_iterate_phdr calls this once per loaded shared object. A name containing "libdraco" sets
    // the flag, and returning 0 keeps the walk going through all of them.
    if (info->dlpi_name && std::strstr(info->dlpi_name, "libdraco"))
        *static_cast<bool*>(found) = true;
    return 0;
}

// Draco-compressed meshes are read only by a model importer built with Draco, which then has
// the Draco library loaded beside it.
bool dracoLoaded()
{
    bool found = false;
    dl_iterate_phdr(noteDraco, &found);
    return found;
}

// The glTF extensions the model importer reads.
bool honoured(const std::string& extension)
{
    static const std::set<std::string> read = {
        "KHR_lights_punctual",
        "KHR_materials_pbrSpecularGlossiness",
        "KHR_materials_unlit",
        "KHR_texture_transform",
        "KHR_materials_sheen",
        "KHR_materials_clearcoat",
        "KHR_materials_transmission",
        "KHR_materials_volume",
        "KHR_materials_ior",
        "KHR_texture_basisu",
    };
    // Draco is kept apart from the fixed set because whether it is read depends on the library
    // loaded at run time.
    if (extension == "KHR_draco_mesh_compression")
        return dracoLoaded();
    return read.count(extension) > 0;
}

// The JSON of a .gltf, or of a .glb's first chunk; empty when the file has none.
std::string gltfJson(const std::filesystem::path& model, const std::string& bytes)
{
    if (lowerExtension(model) == ".gltf")
        return bytes;
    // A .glb: 12-byte header, then chunk length, chunk type "JSON" and the text.
    if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0 || bytes.compare(16, 4, "JSON") != 0)
        return {};
    std::uint32_t length = 0;
    // The chunk length is the little-endian 32-bit word at bytes 12..15, built from the highest
    // byte down: bytes 10 02 00 00 give 0x210 = 528.
    for (int i = 3; i >= 0; --i)
        length = length << 8 | static_cast<std::uint8_t>(bytes[12 + static_cast<std::size_t>(i)]);
    // The length is clamped to the bytes present, so a truncated .glb yields the JSON text it has
    // instead of reading past the end.
    return bytes.substr(20, std::min<std::size_t>(length, bytes.size() - 20));
}

void checkGltf(
    const std::filesystem::path& model, const std::string& bytes, std::vector<std::string>& warnings)
{
    nlohmann::json json;
    try {
        json = parseJsonText(gltfJson(model, bytes));
    } catch (const std::exception&) {
        return; // the importer says what is wrong with it
    }
    // A document without the array requires nothing, so there is nothing to warn about.
    if (!json.is_object() || !json.contains("extensionsRequired") || !json["extensionsRequired"].is_array())
        return;
    // Each entry is checked on its own, so a name listed twice gives two warnings; entries that
    // are not strings are skipped.
    for (const nlohmann::json& extension : json["extensionsRequired"]) {
        if (!extension.is_string() || honoured(extension.get<std::string>()))
            continue;
        const std::string name = extension.get<std::string>();
        warnings.push_back("the model requires the glTF extension " + name
            + ", which the model importer cannot read: "
            + (name == "KHR_draco_mesh_compression" ? "its Draco-compressed meshes come out empty"
                                                    : "what it describes is lost or comes out wrong")
            + " (export the model without it)");
    }
}

// Every <falloff_exponent> other than the default (0, no falloff) of a COLLADA document.
void checkCollada(const std::string& text, std::vector<std::string>& warnings)
{
    const std::string tag = "<falloff_exponent";
    // The search resumes after the tag just seen. Each element's value is taken from its first '>'
    // to the next '<', that is, the element's text.
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + tag.size())) {
        const std::size_t open = text.find('>', at);
        const std::size_t close = open == std::string::npos ? open : text.find('<', open);
        // A tag with no '>' or no '<' after it ends the scan, since no later value can be read
        // either.
        if (close == std::string::npos)
            return;
        const std::string value = text.substr(open + 1, close - open - 1);
        char* end = nullptr;
        const double exponent = std::strtod(value.c_str(), &end);
        // Text that strtod cannot read, and the default exponent 0, give no warning.
        if (end == value.c_str() || exponent == 0)
            continue;
        // std::to_string writes six decimals, and its first eight characters keep the number
        // short: 2 gives "2.000000", and 12.5 gives "12.50000".
        warnings.push_back("a spot light's falloff_exponent " + std::to_string(exponent).substr(0, 8)
            + " is dropped: the scene's spot light keeps its cone angles only, the outer one"
              " guessed from the exponent by the model importer");
    }
}

} // namespace

std::vector<std::string> modelSourceWarnings(const std::filesystem::path& model)
{
    std::vector<std::string> warnings;
    const std::string extension = lowerExtension(model);
    // Other formats have no source check, so they return no warnings without the file being read.
    if (extension != ".gltf" && extension != ".glb" && extension != ".dae")
        return warnings;
    std::string bytes;
    try {
        bytes = readWholeFile(model.string());
    } catch (const ToolError&) {
        return warnings; // the importer reports a file it cannot read
    }
    if (extension == ".dae")
        checkCollada(bytes, warnings);
    else
        checkGltf(model, bytes, warnings);
    return warnings;
}
