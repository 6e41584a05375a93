#pragma once
// The named scenes of scenes.bin with their shared geometry. This first version holds no
// scenes: start-up creates it and runs its load step in their place in the order; reading
// scenes.bin, the scene files and the geometry joins it with the scene model.
class SceneLibrary {
public:
    SceneLibrary() = default;
    SceneLibrary(const SceneLibrary&) = delete;
    SceneLibrary& operator=(const SceneLibrary&) = delete;

    // Start-up step: every scene of the scene list, then all geometry.
    void loadSceneList() {}
};
