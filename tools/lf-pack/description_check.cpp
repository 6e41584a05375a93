/*
 * Reads the four description files the player loads (targets.bin, textures.bin, shaders.bin and
 * scenes.bin) and checks every name they give against the folder and against each other.
 * checkDescriptions runs them in an order that matters. The texture and shader lists fill
 * ShowLists.pictures and .shaders before the scene list is walked, because scene materials, pack
 * Material records and mapped lights are checked against those lists. A description that is absent
 * is skipped without a finding, and one of the wrong Type is reported and skipped; either way its
 * part of the lists stays empty. The returned ShowLists also carries target kinds and per-scene
 * camera counts, which pictureProblem and targetProblem read.
 */
#include "description_check.h"

#include "controller_check.h"
#include "data/property_set.h"
#include "platform/d3dx8/image_file.h"
#include "props_json.h"
#include "scene/files/geometry_file.h"
#include "scene/files/scene_file.h"

#include <algorithm>
#include <optional>
#include <set>

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isTargetName(const std::string& name)
{
    return targetPictureSlot(name).has_value();
}

std::int32_t readInt(const PropertySet& set, const std::string& key)
{
    std::int32_t value = 0;
    set.getBytes(key, &value, sizeof value);
    return value;
}

bool createsSlot(std::int32_t kind)
{
    // Kinds 1 to 7 create a slot; 0, and any value outside 1-7, leave it uncreated.
    return kind >= 1 && kind <= 7;
}


// A description file's record when the folder holds it. One of another "Type" is reported:
// the player reads nothing from it.
std::optional<PropertySet> readDescription(const ShowContent& content, const std::string& name,
                                           const std::string& type, Findings& findings)
{
    // A missing description gives no finding here; the caller simply skips its checks.
    const auto bytes = content.read(name);
    if (!bytes)
        return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    PropertySet record(text);
    // The Type is compared before anything else is read, and controllers are checked only in a
    // file whose Type matches.
    if (record.get("Type") != type) {
        findings.error(name, "$.Type", "is " + quotedName(record.get("Type")) + ", not " + quotedName(type) +
                                           ": the player reads nothing from this file");
        return std::nullopt;
    }
    checkControllers(text, name, "$", findings);
    return record;
}

// The render target kinds as the player reads them: up to the first missing "target<i>".
void readTargets(const ShowContent& content, ShowLists& lists, Findings& findings)
{
    const auto settings = readDescription(content, "targets.bin", "Targets", findings);
    if (!settings)
        return;
    // targetsRead lets targetProblem tell "no targets.bin" apart from "targets.bin does not create
    // this slot".
    lists.targetsRead = true;
    lists.letterbox = readInt(*settings, "cinemascope") != 0;
    // Slots from 1 up are cleared before reading, and slot 0 keeps the value ShowLists starts
    // with.
    for (std::int32_t i = 1; i < targetSlots; ++i)
        lists.targetKinds[std::size_t(i)] = 0;
    // Reading stops at the first missing "target<i>", and "target0" must be present for any slot
    // to be read, though its own value is never stored. For example, with target0, target1 and
    // target3 present, slot 1 is read, the loop stops at target2, and slot 3 stays 0.
    for (std::int32_t i = 0; i < targetSlots && settings->has("target" + std::to_string(i)); ++i)
        if (i > 0)
            lists.targetKinds[std::size_t(i)] = readInt(*settings, "target" + std::to_string(i));
}

std::string childPath(int index)
{
    return jsonPathMember("$", std::to_string(index));
}

// The text of a load failure of the scene and geometry readers, on one line.
std::string failureText(std::string text)
{
    // Each "\r\n" becomes ": ", and the search resumes at the replacement, which holds no "\r\n",
    // so "a\r\nb\r\n" becomes "a: b: ". A lone "\n" is left for printable to escape.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.replace(at, 2, ": ");
    return printable(text);
}

void checkTextureList(const ShowContent& content, ShowLists& lists, Findings& findings)
{
    const std::string file = "textures.bin";
    const auto list = readDescription(content, file, "TextureList", findings);
    if (!list)
        return;
    // Children are read by index up to the first empty one, so a gap ends the list.
    for (int i = 0; !list->child(i).empty(); ++i) {
        const PropertySet texture(list->child(i));
        const std::string& name = texture.get("filename");
        const std::string where = jsonPathMember(childPath(i), "filename");
        // The name is recorded before the file is read, so a listed picture whose file is missing
        // still passes pictureProblem and is reported only once, as missing.
        lists.pictures.push_back(name);
        const auto bytes = content.read(name);
        if (!bytes) {
            // The player stops with "Cannot open texture file".
            findings.fatal(file, where, content.missingFile("texture file", name));
            continue;
        }
        // A picture that fails to decode is an error, not a fatal finding; only a missing texture
        // file stops start-up.
        const std::string problem = lf::d3dx::imageFileProblem(bytes->data(), bytes->size());
        if (!problem.empty())
            findings.error(file, where, "picture " + quotedName(name) + " does not decode: " + problem);
    }
}

void checkShaderList(const ShowContent& content, ShowLists& lists, Findings& findings)
{
    const std::string file = "shaders.bin";
    const auto list = readDescription(content, file, "ShaderList", findings);
    if (!list)
        return;
    for (int i = 0; !list->child(i).empty(); ++i) {
        const std::string name = PropertySet(list->child(i)).get("filename");
        const std::string where = jsonPathMember(childPath(i), "filename");
        lists.shaders.push_back(name);
        const auto bytes = content.read(name);
        // A missing shader file is an error, not a fatal finding, unlike a missing texture, scene
        // or geometry file.
        if (!bytes)
            findings.error(file, where, content.missingFile("shader file", name));
        else if (bytes->size() < 4)
            findings.error(file, where, "shader file " + quotedName(name) +
                                            " holds fewer than 4 bytes: the player creates no shader from it");
    }
}

void checkGeometry(const ShowContent& content, const std::string& sceneName, std::size_t objectIndex,
                   const SceneFileObject& object, Findings& findings)
{
    const std::string where = "object " + std::to_string(objectIndex) + " " + quotedName(object.name);
    const auto bytes = content.read(object.geometryName);
    if (!bytes) {
        // The player stops with "Cannot load geometry file".
        findings.fatal(sceneName, where, content.missingFile("geometry file", object.geometryName));
        return;
    }
    // A load failure thrown as either a C string or a std::string becomes a fatal finding filed
    // under the geometry file's own name, not the scene's. Other exception types pass through.
    try {
        readGeometryFile(*bytes, object.geometryName);
    } catch (const char* text) {
        findings.fatal(object.geometryName, "", failureText(text));
    } catch (const std::string& text) {
        findings.fatal(object.geometryName, "", failureText(text));
    }
}

// A vertex shader is found by its own name or, for skinned meshes, by its variants
// "<name without .vso>.<k>.vso" for k = 1 to 4.
bool vertexShaderFound(const std::string& name, const ShowLists& lists)
{
    if (contains(lists.shaders, name))
        return true;
    // The last four characters are dropped whatever they are. For example, "skin.vso" gives the
    // base "skin", and "skin.1.vso" to "skin.4.vso" are tried; a name shorter than four characters
    // gives the base "" and so tries ".1.vso" to ".4.vso".
    const std::string base = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
    for (int k = 1; k <= 4; ++k)
        if (contains(lists.shaders, base + "." + std::to_string(k) + ".vso"))
            return true;
    return false;
}

// The names of a pack's Material record: its three pictures and its two shaders.
void checkMaterialRecord(const PropertySet& material, const std::string& where, const ShowLists& lists,
                         Findings& findings)
{
    for (const char* key : {"texture1", "texture2", "texture3"}) {
        const std::string& name = material.get(key);
        // An empty texture key means the slot is unused, so it is not checked.
        if (!name.empty())
            if (const std::string problem = pictureProblem(name, lists); !problem.empty())
                findings.warning("scenes.bin", jsonPathMember(where, key), problem + ": the surface draws without it");
    }
    const std::string& pixelShader = material.get("pixel_shader");
    // A pixel shader must be listed under its exact name; only vertex shaders accept skinned
    // variants.
    if (!pixelShader.empty() && !contains(lists.shaders, pixelShader))
        findings.warning("scenes.bin", jsonPathMember(where, "pixel_shader"),
                         "shader " + quotedName(pixelShader) + " is not in the shader list (shaders.bin)" +
                             didYouMean(pixelShader, lists.shaders) + ": the surface draws without it");
    const std::string& vertexShader = material.get("vertex_shader");
    if (!vertexShader.empty() && !vertexShaderFound(vertexShader, lists))
        findings.warning("scenes.bin", jsonPathMember(where, "vertex_shader"),
                         "shader " + quotedName(vertexShader) +
                             " is not in the shader list (shaders.bin), nor any of its skinned variants" +
                             didYouMean(vertexShader, lists.shaders) + ": the surface draws with the fixed pipeline");
}

// The pictures and shaders a scene's materials and mapped lights look up, as its pack leaves
// them: a pack's Material record replaces the scene file's material of its name whole, and its
// MappedLight records replace the lights' parameters by position.
void checkSceneNames(const SceneFile& scene, const std::string& name, const PropertySet& pack,
                     const ShowLists& lists, Findings& findings)
{
    const std::string packPath = jsonPathMember("$", name);
    const PropertySet overrides(pack.get("Materials"));
    std::vector<std::string> materialNames;
    for (std::size_t i = 0; i < scene.materials.size(); ++i) {
        const SceneFileMaterial& material = scene.materials[i];
        materialNames.push_back(material.name);
        // A material that the pack replaces is skipped here, because its pictures come from the
        // pack's record and are checked below. A material with no texture is skipped as well.
        if (!overrides.get(material.name).empty() || material.texture.empty())
            continue;
        if (const std::string problem = pictureProblem(material.texture, lists); !problem.empty())
            findings.warning(name, "material " + std::to_string(i) + " " + quotedName(material.name),
                             problem + ": the surface draws without it");
    }
    std::vector<std::string> overridden;
    overrides.keys(overridden);
    const std::string materialsPath = jsonPathMember(packPath, "Materials");
    for (const std::string& key : overridden) {
        // "Type" is the Materials record's own key, not a material name.
        if (key == "Type")
            continue;
        const std::string where = jsonPathMember(materialsPath, key);
        // An unknown material name gets a warning, but its record is still checked, so a misspelt
        // name also reports any bad names inside the record.
        if (!contains(materialNames, key))
            findings.warning("scenes.bin", where,
                             "names no material of " + quotedName(name) + didYouMean(key, materialNames) +
                                 ": the record changes nothing");
        checkMaterialRecord(PropertySet(overrides.get(key)), where, lists, findings);
    }
    const PropertySet lights(pack.get("MappedLights"));
    // Mapped lights are taken by index up to the first empty child, and their positions form part
    // of each finding's path.
    for (int i = 0; !lights.child(i).empty(); ++i) {
        const std::string texture = PropertySet(lights.child(i)).get("texture");
        const std::string where = jsonPathMember(jsonPathMember(packPath, "MappedLights"), std::to_string(i));
        if (!texture.empty())
            if (const std::string problem = pictureProblem(texture, lists); !problem.empty())
                findings.warning("scenes.bin", jsonPathMember(where, "texture"), problem + ": the light projects none");
    }
}

void checkSceneFile(const ShowContent& content, const std::string& name, const PropertySet& pack,
                    ShowLists& lists, std::set<std::string>& geometries, Findings& findings)
{
    SceneFile scene;
    try {
        // The read is used without a test because checkSceneList calls this only after
        // content.find(name) has succeeded.
        scene = readSceneFile(*content.read(name), name);
    } catch (const char* text) {
        findings.fatal(name, "", failureText(text));
        return;
    } catch (const std::string& text) {
        findings.fatal(name, "", failureText(text));
        return;
    }
    // Cameras are objects of type 5.
    lists.sceneCameras[name] = std::size_t(std::count_if(scene.objects.begin(), scene.objects.end(),
                                                         [](const SceneFileObject& object) { return object.type == 5; }));
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneFileObject& object = scene.objects[i];
        // Only meshes (types 2 and 3) name geometry; each file is loaded once for all scenes.
        if ((object.type == 2 || object.type == 3) && geometries.insert(object.geometryName).second)
            checkGeometry(content, name, i, object, findings);
    }
    checkSceneNames(scene, name, pack, lists, findings);
}

void checkSceneList(const ShowContent& content, ShowLists& lists, Findings& findings)
{
    const std::string file = "scenes.bin";
    const auto list = readDescription(content, file, "SceneList", findings);
    if (!list)
        return;
    std::vector<std::string> keys;
    list->keys(keys);
    std::set<std::string> geometries;
    // Every key except "Type" is a scene name. It is recorded in lists.scenes before its file is
    // looked for, so a scene whose file is missing still counts as listed for later checks.
    for (const std::string& name : keys) {
        if (name == "Type")
            continue;
        lists.scenes.push_back(name);
        if (content.find(name))
            checkSceneFile(content, name, PropertySet(list->get(name)), lists, geometries, findings);
        else
            // The player stops with "Cannot open scene file".
            findings.fatal(file, jsonPathMember("$", name), content.missingFile("scene file", name));
    }
}

} // namespace

// The texture and shader lists must be filled before checkSceneList, which checks the scenes'
// names against them; readTargets only fills the target kinds.
ShowLists checkDescriptions(const ShowContent& content, Findings& findings)
{
    ShowLists lists;
    readTargets(content, lists, findings);
    checkTextureList(content, lists, findings);
    checkShaderList(content, lists, findings);
    checkSceneList(content, lists, findings);
    return lists;
}

std::string pictureProblem(const std::string& name, const ShowLists& lists)
{
    // A name passes if it is in the texture list or is one of the target names targetPictureSlot
    // accepts.
    if (contains(lists.pictures, name) || isTargetName(name))
        return {};
    // Any other name starting with '<' is treated as a misspelt target name, so it gets no
    // did-you-mean against the texture names.
    if (!name.empty() && name[0] == '<')
        return "picture " + quotedName(name) + " names no render target: they are \"<Target 1>\" to \"<Target 4>\"";
    return "picture " + quotedName(name) + " is not in the texture list (textures.bin)" +
           didYouMean(name, lists.pictures);
}

std::string targetProblem(std::int32_t slot, const ShowLists& lists)
{
    // Slot 0 is in range, but whether it counts as created depends only on targetKinds[0], which
    // readTargets never writes.
    if (slot < 0 || slot >= targetSlots)
        return "render target " + std::to_string(slot) + " does not exist: they are 0 (the screen) and 1-4 (the slots of "
               "targets.bin)";
    if (createsSlot(lists.targetKinds[std::size_t(slot)]))
        return {};
    const std::string head = "render target " + std::to_string(slot) + " is not created: ";
    if (!lists.targetsRead)
        return head + "targets.bin is not in the folder";
    std::string created;
    // The created slots are listed in ascending order; if only slots 1 and 3 hold a kind from 1 to
    // 7, the text reads "1, 3".
    for (std::int32_t i = 0; i < targetSlots; ++i)
        if (createsSlot(lists.targetKinds[std::size_t(i)]))
            created += (created.empty() ? "" : ", ") + std::to_string(i);
    return head + "targets.bin gives \"target" + std::to_string(slot) + "\" no kind 1-7 (it creates " + created + ")";
}

std::optional<std::int32_t> targetPictureSlot(const std::string& name)
{
    // The match is exact and case-sensitive, so "<target 1>" is not found, and the loop starts at
    // 1, so no name maps to slot 0.
    for (std::int32_t i = 1; i < targetSlots; ++i)
        if (name == "<Target " + std::to_string(i) + ">")
            return i;
    return std::nullopt;
}
