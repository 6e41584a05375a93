#pragma once
// The environment cube map. In every frame in which a scene has objects whose material
// reflects the environment, the scene is drawn into each face of the RenderTargetLibrary's
// cube map from the centre of those objects, leaving them out. Every face's view carries the
// camera's rotation, so the cube holds the surroundings in camera space, where the main
// pass's reflection-vector texture coordinates look them up. Faces the library cannot give or
// the device cannot select are skipped; the main pass selects its own target afterwards.
#include "platform/d3d8/d3d8.h"

#include <vector>

class CameraObject;
class Scene;
struct FactorLight;

// Draws the six faces when the scene has environment-mapped objects. `shaderLights` are the
// scene's first four lights as set this frame; `light` is the main pass's factor light.
void renderEnvironmentMap(
    Scene& scene, const CameraObject& camera, const std::vector<D3DLIGHT8>& shaderLights, const FactorLight& light);
