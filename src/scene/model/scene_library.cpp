// The scene library: the scene list of "scenes.bin", the scene packs applied to each scene,
// lookup by name and shutdown. Geometry loading lives with the file formats
// (scene/files/geometry_loader.cpp).
#include "scene/model/scene_library.h"

#include "common/text_failure.h"
#include "data/data_archive.h"
#include "data/property_set.h"
#include "scene/model/mapped_light.h"
#include "scene/model/particle_system.h"
#include "scene/model/scene.h"
#include "services/progress_report.h"
#include "services/singletons.h"

#include <set>

namespace {

// readProps of the i-th item with the value under "i", for i below the item count, up to the
// first missing or empty value.
template <typename Items, typename Read>
void applyByPosition(const std::string& text, const Items& items, Read read)
{
    const PropertySet records(text);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& record = records.child(static_cast<int>(i));
        if (record.empty())
            return;
        read(*items[i], record);
    }
}

}  // namespace

SceneLibrary::SceneLibrary() = default;

SceneLibrary::~SceneLibrary()
{
    destroy();
}

void SceneLibrary::loadSceneList()
{
    std::vector<std::uint8_t> file;
    dataArchive->fetch("scenes.bin", file);
    const PropertySet list(file.data(), file.size());
    if (list.get("Type") != "SceneList")
        return;
    std::vector<std::string> keys;
    list.keys(keys);
    const int count = static_cast<int>(keys.size());
    std::set<std::string> fetched;
    for (int i = 0; i < count; ++i) {
        const std::string& key = keys[static_cast<std::size_t>(i)];
        if (key == "Type")
            continue;
        // The archive looks names up lower-cased: a second key that differs only in case would
        // find the file already taken (empty), so it is named as a file that cannot be opened.
        if (!fetched.insert(fetchName(key)).second)
            raiseFailure("Cannot open scene file \"" + key + "\"");
        auto scene = std::make_unique<Scene>(key);
        // A scene that fails stops the start-up; the scenes loaded so far stay until destroy.
        scene->load();
        applyPack(*scene, list.get(key));
        scene->sortRenderLists();
        scenes[key] = std::move(scene);
        // The scene stage fills 0 to 39 of the bar; geometry continues from 40.
        if (progressReport)
            progressReport->report((100 * i / count) * 4 / 10);
    }
    loadGeometries();
}

Scene* SceneLibrary::findScene(const std::string& name)
{
    const auto found = scenes.find(name);
    return found == scenes.end() ? nullptr : found->second.get();
}

void SceneLibrary::destroy()
{
    scenes.clear();
    releaseBuffers();
    geometries.clear();
}

void SceneLibrary::releaseBuffers()
{
    for (IDirect3DVertexBuffer8* buffer : vertexBuffers)
        buffer->Release();
    vertexBuffers.clear();
    for (IDirect3DIndexBuffer8* buffer : indexBuffers)
        buffer->Release();
    indexBuffers.clear();
}

void SceneLibrary::applyPack(Scene& scene, std::string_view packText)
{
    const PropertySet pack(packText);
    if (pack.get("Type") != "ScenePack")
        return;
    // Each part changes nothing when its key is missing.
    if (pack.has("Params"))
        scene.params.readProps(pack.get("Params"));

    const PropertySet overrides(pack.get("Materials"));
    std::vector<std::string> names;
    overrides.keys(names);
    for (const std::string& name : names) {
        // Every material of that name takes the record, not only the first.
        for (Material& material : scene.materials) {
            if (material.orig_name == name)
                material.readProps(overrides.get(name));
        }
    }
    applyByPosition(pack.get("MappedLights"), scene.mappedLights,
                    [](MappedLightObject& light, const std::string& record) { light.params.readProps(record); });
    applyByPosition(pack.get("ParticleSystems"), scene.particleSystems,
                    [](ParticleSystemObject& system, const std::string& record) { system.params.readProps(record); });
}
