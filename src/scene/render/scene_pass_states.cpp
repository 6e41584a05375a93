/*
 * Records the four state blocks of ScenePassStates. record brackets each group of device calls
 * with beginBlock and endBlock, and the order of the groups gives each block its index.
 * recordDefaults supplies the Defaults group, which resets render states, the first three texture
 * stages and their filtering.
 */
#include "scene/render/scene_pass_states.h"

#include "display/display_context.h"
#include "platform/d3d8/d3d8.h"
#include "services/singletons.h"

namespace {

void recordDefaults(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0);
    device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
    device->SetRenderState(D3DRS_VERTEXBLEND, 0);
    device->SetPixelShader(0);
    device->SetIndices(nullptr, 0);

    // Stage 0 modulates the texture colour by the incoming colour and passes the texture alpha
    // through.
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Stages 1 and 2 are disabled for colour and alpha, so only stage 0 takes part in blending;
    // each keeps the texture coordinate set of its own number.
    for (DWORD stage = 1; stage <= 2; ++stage) {
        device->SetTexture(stage, nullptr);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
        device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    for (DWORD stage = 0; stage <= 2; ++stage)
        displayContext->setTextureFiltering(stage, true, false);
}

} // namespace

ScenePassStates& ScenePassStates::instance()
{
    // A function-local static, built on the first call and shared afterwards.
    static ScenePassStates states;
    return states;
}

void ScenePassStates::record()
{
    IDirect3DDevice8* device = d3dDevice;
    // The Block enum values follow this recording order, so moving a pair changes which states
    // each index applies.
    beginBlock();
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    endBlock();

    beginBlock();
    recordDefaults(device);
    endBlock();

    beginBlock();
    device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
    device->SetRenderState(D3DRS_VERTEXBLEND, 0);
    // Scene::render applies this block last, turning off the normal renormalization that its scene
    // block turns on.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    endBlock();

    beginBlock();
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    endBlock();
}
