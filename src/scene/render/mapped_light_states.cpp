/*
 * Records the ten device-state blocks that the mapped lights' shadow and projected-light stages
 * switch between, each captured between beginBlock and endBlock. The recording order is the block
 * numbering, so apply(n) picks the n-th block recorded here. The shadow blocks draw casters black
 * or write depth only. The blend and projection blocks set how one light's extra pass combines
 * with the frame. The two After blocks return the device to lit, culled, depth-writing drawing
 * with stage 0 modulating its texture.
 */
#include "scene/render/mapped_light_states.h"

#include "display/display_context.h"
#include "platform/d3d8/d3d8.h"
#include "services/singletons.h"

namespace {

// A zero-initialised material is black in every term, so lit geometry drawn with it comes out
// black. White sets only the diffuse term to 1, with alpha 0.
void setMaterial(IDirect3DDevice8* device, bool white)
{
    D3DMATERIAL8 material {};
    if (white)
        material.Diffuse = { 1.0f, 1.0f, 1.0f, 0.0f };
    device->SetMaterial(&material);
}

// Culling is off so that casters block the light whichever way their faces turn. The black
// material makes every caster black over the projected texture in the colour target.
void recordCaster(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    setMaterial(device, false);
}

// A colour write mask of 0 and lighting off leave only the depth buffer written, which is all a
// depth target needs.
void recordDepth(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    setMaterial(device, false);
}

// Undoes both shadow blocks and the light-0 template. It sets CCW culling, Gouraud shading, all
// four colour channels (0xF), dither, no blending, depth writes and a white material. Stage 0 goes
// back to its own first coordinate set with no transform, modulating texture by the current
// colour.
void recordAfterShadow(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    setMaterial(device, true);
    device->LightEnable(0, FALSE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

// Depth writes are off because each light redraws surfaces already in the depth buffer and must
// not change it.
void recordBlend(IDirect3DDevice8* device, D3DBLENDOP op, D3DBLEND source, D3DBLEND destination)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_BLENDOP, op);
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // Multiply draws unlit; every other blend is lit, so that a light drawn after a
    // multiplying one in the same frame is lit as it is when drawn alone.
    device->SetRenderState(D3DRS_LIGHTING, destination == D3DBLEND_SRCCOLOR ? FALSE : TRUE);
}

// Stage 0 looks the texture up at the camera-space position, projected through its
// texture matrix, clamped at the texture's edges.
void projectStage(IDirect3DDevice8* device, DWORD stage, DWORD count)
{
    device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    // D3DTTFF_PROJECTED divides by the last counted coordinate: count 3 divides u and v by the
    // third, count 4 divides u, v and the depth by the fourth.
    device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, count | D3DTTFF_PROJECTED);
}

// Stage 1 is disabled and stages 1 and 2 lose their textures, so only stage 0's result reaches the
// blend.
void recordProjection(IDirect3DDevice8* device)
{
    setMaterial(device, true);
    projectStage(device, 0, D3DTTFF_COUNT3);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTexture(1, nullptr);
    device->SetTexture(2, nullptr);
}

void recordProjectionShadow(IDirect3DDevice8* device)
{
    setMaterial(device, true);
    projectStage(device, 0, D3DTTFF_COUNT3);
    // The projected texture is modulated by the lit diffuse colour of the white material, and
    // alpha comes from that diffuse colour.
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    // Stage 1 compares the depth target at the light-space depth.
    projectStage(device, 1, D3DTTFF_COUNT4);
    // The depth comparison of stage 1 then multiplies the stage 0 colour.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_NONE);
}

void recordAfterProjection(IDirect3DDevice8* device)
{
    device->LightEnable(0, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Stages 0 to 2 go back to wrapped addressing, their own coordinate set index and no texture
    // transform, which undoes projectStage.
    for (DWORD stage = 0; stage <= 2; ++stage) {
        device->SetTexture(stage, nullptr);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    }
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    for (DWORD stage = 1; stage <= 2; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    for (DWORD stage = 0; stage <= 2; ++stage)
        displayContext->setTextureFiltering(stage, true, false);
}

} // namespace

MappedLightStates& MappedLightStates::instance()
{
    static MappedLightStates states;
    return states;
}

void MappedLightStates::record()
{
    IDirect3DDevice8* device = d3dDevice;
    // Caster, Depth and AfterShadow, numbered 0 to 2.
    for (void (*recordBlock)(IDirect3DDevice8*) : { recordCaster, recordDepth, recordAfterShadow }) {
        beginBlock();
        recordBlock(device);
        endBlock();
    }
    const struct {
        D3DBLENDOP op;
        D3DBLEND source, destination;
    } blends[] = {
        { D3DBLENDOP_ADD, D3DBLEND_SRCCOLOR, D3DBLEND_ONE },
        { D3DBLENDOP_MAX, D3DBLEND_ONE, D3DBLEND_ONE },
        { D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE },
        { D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR },
    };
    // These are blocks 3 to 6, in blending_type order: add (source times source colour plus
    // destination), max, reverse subtract (destination minus source) and multiply (destination
    // times source colour). blendBlock adds blending_type to BlendAdd, so reordering this list
    // changes which blend each type gets.
    for (const auto& blend : blends) {
        beginBlock();
        recordBlend(device, blend.op, blend.source, blend.destination);
        endBlock();
    }
    // Projection, ProjectionShadow and AfterProjection, numbered 7 to 9.
    for (void (*recordBlock)(IDirect3DDevice8*) :
        { recordProjection, recordProjectionShadow, recordAfterProjection }) {
        beginBlock();
        recordBlock(device);
        endBlock();
    }
}
