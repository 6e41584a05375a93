#include "description_check.h"

#include "controller_check.h"
#include "data/property_set.h"
#include "platform/d3dx8/image_file.h"
#include "props_json.h"
#include "scene/files/geometry_file.h"
#include "scene/files/scene_file.h"

#include <optional>
#include <set>

namespace {

// A description file's record when the folder holds it. One of another "Type" is reported:
// the player reads nothing from it.
std::optional<PropertySet> readDescription(const ShowContent& content, const std::string& name,
                                           const std::string& type, Findings& findings)
{
    const auto bytes = content.read(name);
    if (!bytes)
        return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    PropertySet record(text);
    if (record.get("Type") != type) {
        findings.error(name, "$.Type", "is " + quotedName(record.get("Type")) + ", not " + quotedName(type) +
                                           ": the player reads nothing from this file");
        return std::nullopt;
    }
    checkControllers(text, name, "$", findings);
    return record;
}

std::string childPath(int index)
{
    return jsonPathMember("$", std::to_string(index));
}

// The text of a load failure of the scene and geometry readers, on one line.
std::string failureText(std::string text)
{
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
    for (int i = 0; !list->child(i).empty(); ++i) {
        const PropertySet texture(list->child(i));
        const std::string& name = texture.get("filename");
        const std::string where = jsonPathMember(childPath(i), "filename");
        lists.pictures.push_back(name);
        const auto bytes = content.read(name);
        if (!bytes) {
            // The player stops with "Cannot open texture file".
            findings.error(file, where, content.missingFile("texture file", name));
            continue;
        }
        const std::string problem = lf::d3dx::imageFileProblem(bytes->data(), bytes->size());
        if (!problem.empty())
            findings.error(file, where, "picture " + quotedName(name) + " does not decode: " + problem);
    }
}

void checkShaderList(const ShowContent& content, Findings& findings)
{
    const std::string file = "shaders.bin";
    const auto list = readDescription(content, file, "ShaderList", findings);
    if (!list)
        return;
    for (int i = 0; !list->child(i).empty(); ++i) {
        const std::string& name = PropertySet(list->child(i)).get("filename");
        const std::string where = jsonPathMember(childPath(i), "filename");
        const auto bytes = content.read(name);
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
        findings.error(sceneName, where, content.missingFile("geometry file", object.geometryName));
        return;
    }
    try {
        readGeometryFile(*bytes, object.geometryName);
    } catch (const char* text) {
        findings.error(object.geometryName, "", failureText(text));
    } catch (const std::string& text) {
        findings.error(object.geometryName, "", failureText(text));
    }
}

void checkSceneFile(const ShowContent& content, const std::string& name, std::set<std::string>& geometries,
                    Findings& findings)
{
    SceneFile scene;
    try {
        scene = readSceneFile(*content.read(name), name);
    } catch (const char* text) {
        findings.error(name, "", failureText(text));
        return;
    } catch (const std::string& text) {
        findings.error(name, "", failureText(text));
        return;
    }
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneFileObject& object = scene.objects[i];
        // Only meshes (types 2 and 3) name geometry; each file is loaded once for all scenes.
        if ((object.type == 2 || object.type == 3) && geometries.insert(object.geometryName).second)
            checkGeometry(content, name, i, object, findings);
    }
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
    for (const std::string& name : keys) {
        if (name == "Type")
            continue;
        lists.scenes.push_back(name);
        if (content.find(name))
            checkSceneFile(content, name, geometries, findings);
        else
            findings.error(file, jsonPathMember("$", name), content.missingFile("scene file", name));
    }
}

} // namespace

ShowLists checkDescriptions(const ShowContent& content, Findings& findings)
{
    ShowLists lists;
    readDescription(content, "targets.bin", "Targets", findings);
    checkTextureList(content, lists, findings);
    checkShaderList(content, findings);
    checkSceneList(content, lists, findings);
    return lists;
}
