#pragma once
// SceneLibrary: every scene of "scenes.bin" by name, with the geometry all scenes share.
// Start-up loads each scene file, applies its scene pack, then loads every geometry file the
// scenes named and packs them into as few shared vertex and index buffers (managed pool) as
// the device allows. Scene effects find scenes by name; scenes and buffers live until the
// library is destroyed at shutdown.
#include "platform/d3d8/d3d8.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Scene;

// Where one geometry lies in the shared buffers. Objects keep a pointer to it.
struct GeometryEntry {
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;  // not owned
    IDirect3DIndexBuffer8* indexBuffer = nullptr;    // not owned
    DWORD fvf = 0;
    UINT baseVertex = 0;
    UINT vertexCount = 0;
    UINT startIndex = 0;
    UINT indexCount = 0;
    float boundingRadius = 0.0f;
};

class SceneLibrary {
public:
    SceneLibrary();
    ~SceneLibrary();
    SceneLibrary(const SceneLibrary&) = delete;
    SceneLibrary& operator=(const SceneLibrary&) = delete;

    // Start-up step: every scene of the scene list, then all geometry.
    void loadSceneList();
    // Exact, case-sensitive; null when absent.
    Scene* findScene(const std::string& name);
    // Scenes, then vertex and index buffers, then the geometry map.
    void destroy();
    // Scene parameters, material overrides by orig_name, mapped-light and particle-system
    // records by position.
    void applyPack(Scene& scene, std::string_view packText);

    // Inserts the name (or finds it) with an all-zero entry.
    void registerGeometry(const std::string& name) { geometries[name] = GeometryEntry{}; }
    // Exact, case-sensitive; null when absent.
    GeometryEntry* findGeometry(const std::string& name)
    {
        const auto found = geometries.find(name);
        return found == geometries.end() ? nullptr : &found->second;
    }
    // Reads every registered geometry file, fills the shared buffers and binds every object.
    void loadGeometries();
    // Releases every shared vertex and index buffer and empties both lists.
    void releaseBuffers();

    std::map<std::string, std::unique_ptr<Scene>> scenes;
    std::map<std::string, GeometryEntry> geometries;
    std::vector<IDirect3DVertexBuffer8*> vertexBuffers;  // one reference each
    std::vector<IDirect3DIndexBuffer8*> indexBuffers;    // one reference each
};
