#pragma once
// Texture-stage pieces that the material kinds and the material's own texture-coordinate
// modes share: the sphere-map and cube-reflection coordinate setups and the bindings.
#include "platform/d3d8/d3d8.h"

struct TextureEntry;

void setStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
// Camera-space normals through the sphere-map matrix; no filtering of its own.
void sphereMapOnStage(DWORD stage);
// Camera-space reflection vectors through the identity, with cube filtering.
void cubeReflectionOnStage(DWORD stage);
// The render targets' environment cube (none without one).
void bindEnvironmentCube(DWORD stage);
// The entry through the texture library (texture and alpha test), or no texture.
void bindLibraryTexture(DWORD stage, const TextureEntry* entry);
// The entry's texture alone, or no texture.
void bindPlainTexture(DWORD stage, const TextureEntry* entry);
