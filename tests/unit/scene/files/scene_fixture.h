#pragma once
// Fixture for the scene loader and the scene library: the recording device with chosen caps,
// an archive of scene, geometry and list files written in code, and the scene library and
// loading screen installed as the globals the loaders use.
#include "scene/model/scene.h"
#include "scene/model/scene_library.h"
#include "scene_builder.h"
#include "shell/loading_screen.h"
#include "tests/unit/resources/resource_fixture.h"

#include <string>
#include <vector>

namespace test {

// A scene that loads: a camera aimed at a root node.
inline SceneFile minimalScene()
{
    SceneFile file;
    file.loopLength = 1000;
    file.objects = {camera(1), object(0)};
    return file;
}

}  // namespace test

class SceneFixture : public lftest::ResourceFixture {
protected:
    SceneFixture()
    {
        D3DCAPS8& caps = installed.context.caps;
        caps.MaxPrimitiveCount = 0xFFFFF;
        caps.MaxVertexIndex = 0xFFFFF;
    }

    ~SceneFixture() override
    {
        delete sceneLibrary;
        sceneLibrary = nullptr;
        progressReport = nullptr;
        delete loadingScreen;
        loadingScreen = nullptr;
    }

    void addScene(const std::string& name, const SceneFile& file) { addFile(name, writeSceneFile(file)); }
    void addGeometry(const std::string& name, const GeometryFile& file) { addFile(name, writeGeometryFile(file)); }

    // "scenes.bin" listing the scenes with their pack texts ("" for none).
    void addSceneList(const std::vector<std::pair<std::string, std::string>>& scenes)
    {
        PropertySet list;
        list.set("Type", "SceneList");
        for (const auto& [name, pack] : scenes)
            list.set(name, pack);
        addFile("scenes.bin", list.write());
    }

    // Opens the archive and loads the scene list into a new library.
    SceneLibrary& loadLibrary()
    {
        openShow();
        sceneLibrary->loadSceneList();
        return *sceneLibrary;
    }

    // Opens the archive with an empty library for the scenes' geometry names.
    void openShow()
    {
        openArchive();
        sceneLibrary = new SceneLibrary;
    }

    // One scene loaded on its own (after openShow).
    Scene& loadScene(const std::string& name)
    {
        scene = std::make_unique<Scene>(name);
        scene->load();
        return *scene;
    }

    // The failure text of loading the named scene (after openShow).
    std::string loadFailure(const std::string& name)
    {
        Scene failing(name);
        return failureOf([&] { failing.load(); });
    }

    std::unique_ptr<Scene> scene;
};
