#pragma once
// The mapped lights' two stages of Scene::render. The shadow stage, before the scene's lights
// and main pass, aims every lit mapped light, hands each shadow-casting one a ShadowTargetPool
// target for this frame and draws into it what the light sees: the projected texture with the
// casters in black (colour target) or the depths of everything it sees (depth target); it also
// marks every object with the light's visibility bit when the light sees it. The projected-light
// stage, after the main pass and with its queues and camera, draws the visible objects once more
// per light, blended, with the light's texture projected from the light and, where the light
// has a target, its shadows. Both leave the device states as the main pass expects them.
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/math.h"

class Scene;

// Shadow stage; does nothing for a scene without mapped lights.
void renderMappedLightShadows(Scene& scene);

// Projected-light stage through the camera whose view the main pass used; does nothing for a
// scene without mapped lights.
void projectMappedLights(Scene& scene, const D3DXMATRIX& cameraView);

// The lighting while a mapped light is drawn: a white, unattenuated point light at it.
D3DLIGHT8 mappedLightTemplate(const D3DXVECTOR3& position);

// Light clip space to the texture coordinates of a texture `texels` wide, texel centres on
// pixel centres. Without depth bits (count-3 lookups) the third coordinate is the clip w the
// lookup divides by; with depth bits (count-4 depth compares) it is the clip depth in units of
// the depth format, moved towards the light by a thousandth of the depth range.
D3DXMATRIX projectionBias(UINT texels, int depthBits);
