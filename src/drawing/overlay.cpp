/*
 * Screen-space overlay drawing built on three recorded state blocks held by a single
 * OverlayStates. Each draw applies block 0 (plain) or block 2 (blended) before drawing, then
 * always closes with block 1 so the frame's depth, lighting and blending come back. Blended draws
 * also pick their blend equation through setBlendMode after the block is applied.
 */
#include "drawing/overlay.h"

#include "services/singletons.h"

#include <array>

OverlayStates& OverlayStates::instance()
{
    // A function-local static, built on the first call.
    static OverlayStates states;
    return states;
}

void OverlayStates::record()
{
    IDirect3DDevice8* device = d3dDevice;
    beginBlock();
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    endBlock();

    // Block 1 also turns off the alpha test that drawTexturedQuad may enable, so the test ends
    // with every closing apply(1).
    beginBlock();
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    endBlock();

    beginBlock();
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // Modulating by the texture factor makes the drawn alpha texture alpha times the opacity kept
    // in the factor's alpha byte.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    endBlock();
}

void setBlendMode(bool useAlpha, int mode)
{
    // useAlpha picks whether the source alpha or the source colour weights the blend.
    const DWORD src = useAlpha ? D3DBLEND_SRCALPHA : D3DBLEND_SRCCOLOR;
    const DWORD inv = useAlpha ? D3DBLEND_INVSRCALPHA : D3DBLEND_INVSRCCOLOR;
    struct Blend {
        DWORD op, source, destination;
    };
    Blend blend{};
    // With a as the source factor: mode 2 gives src·a + dst·(1−a), mode 3 gives dst − src·a, mode
    // 4 gives src·a − dst, mode 5 gives src + dst·(1−a), mode 6 gives src·a with the destination
    // dropped.
    switch (mode) {
    case 1: blend = {D3DBLENDOP_ADD, src, D3DBLEND_ONE}; break;
    case 2: blend = {D3DBLENDOP_ADD, src, inv}; break;
    case 3: blend = {D3DBLENDOP_REVSUBTRACT, src, D3DBLEND_ONE}; break;
    case 4: blend = {D3DBLENDOP_SUBTRACT, src, D3DBLEND_ONE}; break;
    case 5: blend = {D3DBLENDOP_ADD, D3DBLEND_ONE, inv}; break;
    case 6: blend = {D3DBLENDOP_ADD, src, D3DBLEND_ZERO}; break;
    // Unknown codes return before any device call.
    default: return;
    }
    d3dDevice->SetRenderState(D3DRS_BLENDOP, blend.op);
    d3dDevice->SetRenderState(D3DRS_SRCBLEND, blend.source);
    d3dDevice->SetRenderState(D3DRS_DESTBLEND, blend.destination);
}

bool blendKeepsDestinationAtZeroAlpha(int mode)
{
    // At a = 0, modes 4 to 6 still change the destination: mode 4 yields −dst, mode 5 adds the
    // whole source and mode 6 writes zero.
    return mode >= 1 && mode <= 3;
}

std::array<ColouredScreenVertex, 4> colouredQuad(const RECT& rect, D3DCOLOR colour)
{
    // Example: left 10, right 12 gives x from 9.5 to 11.5, which covers the pixel centres 10 and
    // 11 only.
    const float l = rect.left - 0.5f, t = rect.top - 0.5f, r = rect.right - 0.5f, b = rect.bottom - 0.5f;
    return {{{l, t, 1.0f, 1.0f, colour}, {r, t, 1.0f, 1.0f, colour}, {l, b, 1.0f, 1.0f, colour},
             {r, b, 1.0f, 1.0f, colour}}};
}

std::array<TexturedScreenVertex, 4> texturedQuad(const RECT& rect, float u, float v)
{
    const float l = rect.left - 0.5f, t = rect.top - 0.5f, r = rect.right - 0.5f, b = rect.bottom - 0.5f;
    // u and v at 1 span the whole texture.
    return {{{l, t, 1.0f, 1.0f, 0.0f, 0.0f}, {r, t, 1.0f, 1.0f, u, 0.0f}, {l, b, 1.0f, 1.0f, 0.0f, v},
             {r, b, 1.0f, 1.0f, u, v}}};
}

namespace {

// Two triangles of a triangle list covering the rectangle's pixels.
void appendStrip(ColouredScreenVertex* out, LONG left, LONG top, LONG right, LONG bottom,
                 D3DCOLOR colour)
{
    const float l = left - 0.5f, t = top - 0.5f, r = right - 0.5f, b = bottom - 0.5f;
    const ColouredScreenVertex topLeft{l, t, 1.0f, 1.0f, colour};
    const ColouredScreenVertex topRight{r, t, 1.0f, 1.0f, colour};
    const ColouredScreenVertex bottomLeft{l, b, 1.0f, 1.0f, colour};
    const ColouredScreenVertex bottomRight{r, b, 1.0f, 1.0f, colour};
    out[0] = topLeft;
    out[1] = topRight;
    out[2] = bottomLeft;
    out[3] = bottomLeft;
    out[4] = topRight;
    out[5] = bottomRight;
}

}  // namespace

void drawFrameRect(const RECT& rect, D3DCOLOR colour)
{
    std::array<ColouredScreenVertex, 24> vertices{};
    // Top row, left column, bottom row, right column; each corner pixel falls in two strips.
    appendStrip(&vertices[0], rect.left, rect.top, rect.right, rect.top + 1, colour);
    appendStrip(&vertices[6], rect.left, rect.top, rect.left + 1, rect.bottom, colour);
    appendStrip(&vertices[12], rect.left, rect.bottom - 1, rect.right, rect.bottom, colour);
    appendStrip(&vertices[18], rect.right - 1, rect.top, rect.right, rect.bottom, colour);

    OverlayStates::instance().apply(0);
    // With no texture, the pixels take the diffuse colour alone.
    d3dDevice->SetTexture(0, nullptr);
    d3dDevice->SetVertexShader(colouredScreenFvf);
    // Four strips of six vertices make 24 vertices, or 8 triangles.
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 8, vertices.data(), sizeof(ColouredScreenVertex));
    OverlayStates::instance().apply(1);
}

void drawTexturedQuad(IDirect3DBaseTexture8* texture, int opacity, int mode, int alphaReference,
                      const RECT& rect)
{
    // Mode 0 ignores opacity and draws opaque even at 0.
    if (mode != 0 && opacity == 0)
        return;
    OverlayStates::instance().apply(mode != 0 ? 2 : 0);
    if (mode != 0)
        setBlendMode(true, mode);
    if (alphaReference > 0) {
        // The comparison stays the frame default, D3DCMP_GREATEREQUAL.
        d3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        d3dDevice->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(alphaReference));
    }
    // Opacity goes into the alpha byte with RGB 0, e.g. 128 becomes 0x80000000. Values above 255
    // leave the previous factor in place.
    if (mode != 0 && opacity <= 255)
        d3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(opacity) << 24);
    d3dDevice->SetTexture(0, texture);

    const std::array<TexturedScreenVertex, 4> quad = texturedQuad(rect, 1.0f, 1.0f);
    d3dDevice->SetVertexShader(texturedScreenFvf);
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TexturedScreenVertex));
    OverlayStates::instance().apply(1);
}
