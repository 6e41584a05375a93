/*
 * Maps transform state types onto flat slots of DeviceState::transforms and builds the initial
 * device state. transformSlot lays the slots out as view at 0, projection at 1, the eight texture
 * matrices at 2 to 9 and world matrices 0 to 255 at 10 to 265. It returns kTransformSlots (266) as
 * the out-of-range marker that the transform calls reject. defaultDeviceState writes the non-zero
 * render and stage defaults, sets every transform to identity and sizes the viewport to the
 * target. Any state it does not write stays zero from DeviceState's member initializers.
 */
#include "platform/d3d8/device_state.h"

namespace d3d8 {

DWORD transformSlot(D3DTRANSFORMSTATETYPE state)
{
    if (state == D3DTS_VIEW)
        return 0;
    if (state == D3DTS_PROJECTION)
        return 1;
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        return 2 + (state - D3DTS_TEXTURE0);
    // Worked example: D3DTS_WORLD + 3 gives slot 13. D3DTS_WORLD + 256 fails this test and falls
    // through to the none marker.
    if (state >= D3DTS_WORLD && state < D3DTS_WORLD + 256)
        return 10 + (state - D3DTS_WORLD);
    return kTransformSlots;
}

DeviceState defaultDeviceState(UINT targetWidth, UINT targetHeight)
{
    DeviceState s;
    auto& rs = s.renderStates;
    rs[D3DRS_ZENABLE] = D3DZB_TRUE;  // with an auto depth buffer; the device clears it otherwise
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGCOLOR] = 0;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    rs[D3DRS_FOGSTART] = asDword(0.0f);
    rs[D3DRS_FOGEND] = asDword(1.0f);
    rs[D3DRS_FOGDENSITY] = asDword(1.0f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = asDword(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = asDword(0.0f);
    rs[D3DRS_POINTSCALE_A] = asDword(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = asDword(64.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_PATCHSEGMENTS] = asDword(1.0f);
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_TWEENFACTOR] = asDword(0.0f);
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONORDER] = 1;  // cubic
    rs[D3DRS_NORMALORDER] = 1;    // linear

    // Only stage 0 starts active: it modulates texture colour by the current colour and takes the
    // texture's alpha. Later stages start disabled. TEXCOORDINDEX equal to the stage makes each
    // stage read its own coordinate set.
    for (DWORD stage = 0; stage < kStageCount; ++stage) {
        auto& ts = s.stageStates[stage];
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }

    // Each matrix is zeroed and its diagonal set, so all 266 slots start as identity. This
    // includes every world matrix and every texture matrix.
    for (D3DMATRIX& m : s.transforms) {
        m = D3DMATRIX{};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
    }
    // The viewport starts at the origin, covers the whole target and uses the full 0..1 depth
    // range.
    s.viewport = {0, 0, targetWidth, targetHeight, 0.0f, 1.0f};
    return s;
}

}  // namespace d3d8
