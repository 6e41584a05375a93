/*
 * Thin helpers over the global Direct3D 8 device: stage states, sphere-map and cube-reflection
 * coordinate generation, and texture binding that clears the stage when there is nothing to bind.
 */
#include "scene/model/material_stages.h"

#include "common/identity_matrix.h"
#include "display/display_context.h"
#include "platform/d3dx8/math.h"
#include "resources/render_target_library.h"
#include "resources/texture_library.h"
#include "services/singletons.h"

namespace {

D3DTRANSFORMSTATETYPE textureTransform(DWORD stage)
{
    // D3DTS_TEXTURE0 to D3DTS_TEXTURE7 are consecutive values, so stage n maps to TEXTURE0 + n.
    return static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage);
}

} // namespace

void setStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    d3dDevice->SetTextureStageState(stage, type, value);
}

void sphereMapOnStage(DWORD stage)
{
    // This maps a normal's x and y from [-1, 1] to u = 0.5x + 0.5 and v = -0.5y + 0.5. For
    // example, (1, 0) gives (1, 0.5).
    static const D3DXMATRIX sphereMap(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1);
    setStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    setStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d3dDevice->SetTransform(textureTransform(stage), &sphereMap);
}

void cubeReflectionOnStage(DWORD stage)
{
    setStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    setStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    // The identity is set explicitly because the stage's transform may still hold the sphere
    // matrix.
    d3dDevice->SetTransform(textureTransform(stage), &identityMatrix);
    displayContext->setTextureFiltering(stage, true, true);
}

void bindEnvironmentCube(DWORD stage)
{
    if (renderTargetLibrary)
        renderTargetLibrary->bindCubeMap(stage);
    else
        d3dDevice->SetTexture(stage, nullptr);
}

void bindLibraryTexture(DWORD stage, const TextureEntry* entry)
{
    if (entry && textureLibrary)
        textureLibrary->bind(stage, *entry);
    else
        d3dDevice->SetTexture(stage, nullptr);
}

void bindPlainTexture(DWORD stage, const TextureEntry* entry)
{
    d3dDevice->SetTexture(stage, entry ? entry->texture : nullptr);
}
