/*
 * Decides what the device reports. The renderer-name checks switch multisampling and anisotropic
 * filtering off on the two named software rasterisers. deviceCaps fills one D3DCAPS8 from fixed
 * values, widening it only where GlLimits allows: anisotropy, border and mirror-once addressing,
 * texture size and point size. Only the HAL type also gets hardware transform and lighting and the
 * pure-device flag.
 */
#include "platform/d3d8/caps.h"

#include <algorithm>

#include "platform/d3d8/d3d8_constants.h"

namespace d3d8 {

bool softwareRasteriser(const std::string& glRenderer)
{
    // This is a substring match, so any renderer string that contains either name counts, whatever
    // else it says.
    for (const char* software : {"llvmpipe", "softpipe"})
        if (glRenderer.find(software) != std::string::npos)
            return true;
    return false;
}

DWORD offeredSamples(const std::string& glRenderer, DWORD glMaxSamples)
{
    // A result of 0 means no multisample count is offered at all, not one sample.
    return softwareRasteriser(glRenderer) ? 0 : glMaxSamples;
}

DWORD offeredAnisotropy(const std::string& glRenderer, DWORD glMaxAnisotropy)
{
    // The result never drops below 1. A GL limit of 0 still reports 1, which means plain filtering
    // only.
    return softwareRasteriser(glRenderer) ? 1 : std::max<DWORD>(glMaxAnisotropy, 1);
}

D3DCAPS8 deviceCaps(D3DDEVTYPE type, const GlLimits& limits)
{
    // The struct is value-initialised, so every field not set below stays 0 and reports that
    // capability as absent.
    D3DCAPS8 c{};
    c.DeviceType = type;
    c.AdapterOrdinal = 0;
    c.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY |
                D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TLVERTEXVIDEOMEMORY |
                D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWRASTERIZATION;
    // The reference type keeps only the common flags set above.
    if (type == D3DDEVTYPE_HAL)
        c.DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                          D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE |
                          D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                          D3DPMISCCAPS_BLENDOP;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                   D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_WFOG |
                   D3DPRASTERCAPS_COLORPERSPECTIVE;
    // Anisotropy counts as supported only above 1. With limits filled from offeredAnisotropy, a
    // software rasteriser reaches this point with 1 and reports none.
    if (limits.maxAnisotropy > 1)
        c.RasterCaps |= D3DPRASTERCAPS_ANISOTROPY;
    c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = 0x1FFF;                          // every D3DBLEND factor
    c.DestBlendCaps = 0x1FFF & ~D3DPBLENDCAPS_SRCALPHASAT;  // saturate is a source factor only
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                  D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA |
                    D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP |
                    D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                          D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                          D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    if (limits.maxAnisotropy > 1)
        c.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    // Cube maps copy the 2D filter caps, anisotropic bits included, so this line must come after
    // the anisotropy check above.
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR |
                           D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
    // Border and mirror-once addressing are added only when the GL implementation offers the
    // matching wrap mode.
    if (limits.borderColour)
        c.TextureAddressCaps |= D3DPTADDRESSCAPS_BORDER;
    if (limits.mirrorOnce)
        c.TextureAddressCaps |= D3DPTADDRESSCAPS_MIRRORONCE;
    c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND |
                 D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
    // The value is capped at 8192 even when GL allows more: a GL limit of 16384 reports 8192, and
    // 4096 reports 4096. Device creation and the Create methods check sizes against this value.
    c.MaxTextureWidth = c.MaxTextureHeight = std::min<DWORD>(limits.maxTextureSize, 8192);
    c.MaxTextureRepeat = 8192;
    // The aspect-ratio limit equals the largest side, so any shape that fits the size limit is
    // allowed.
    c.MaxTextureAspectRatio = c.MaxTextureWidth;
    c.MaxAnisotropy = std::max<DWORD>(limits.maxAnisotropy, 1);
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = c.GuardBandTop = -8192.0f;
    c.GuardBandRight = c.GuardBandBottom = 8192.0f;
    c.StencilCaps = 0xFF;  // every D3DSTENCILOP
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;  // texture coordinate sets; per-vertex point sizes
    // Every texture-op bit in the mask is reported except premodulate.
    c.TextureOpCaps = 0x03FFFFFF & ~D3DTEXOPCAPS_PREMODULATE;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 |
                             D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS |
                             D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 8;
    c.MaxVertexBlendMatrices = 4;
    // Points are sized, scaled and sprite-textured up to GL's limit; 1 would deny sprites.
    c.MaxPointSize = std::max(limits.maxPointSize, 1.0f);
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 256;
    // Shader support reported is vertex 1.1 with 96 constants and pixel 1.4, with a pixel
    // arithmetic range of 8.
    c.VertexShaderVersion = D3DVS_VERSION(1, 1);
    c.MaxVertexShaderConst = 96;
    c.PixelShaderVersion = D3DPS_VERSION(1, 4);
    c.MaxPixelShaderValue = 8.0f;
    return c;
}

}  // namespace d3d8
