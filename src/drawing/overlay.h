#pragma once
// Screen-space drawing shared by the loading screen, the shadow target pool and the effects:
// the overlay state blocks, one-pixel rectangle outlines, textured quads with optional
// blending, and the blend-mode table. Quads use pre-transformed vertices (z 1, rhw 1) with
// corners on pixel edges minus 0.5, so a rectangle covers exactly its pixels.
#include "platform/d3d8/d3d8.h"
#include "platform/win32/windows.h"
#include "services/state_block_cache.h"

#include <array>

// A pre-transformed vertex with a diffuse colour (D3DFVF_XYZRHW | D3DFVF_DIFFUSE).
struct ColouredScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
static_assert(sizeof(ColouredScreenVertex) == 20);

// A pre-transformed vertex with one texture coordinate set (D3DFVF_XYZRHW | D3DFVF_TEX1).
struct TexturedScreenVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(TexturedScreenVertex) == 24);

constexpr DWORD colouredScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD texturedScreenFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// The rectangle as a triangle strip (top left, top right, bottom left, bottom right) with
// corners on pixel edges minus 0.5: in one colour, or with texture coordinates running from
// (0, 0) to (u, v).
std::array<ColouredScreenVertex, 4> colouredQuad(const RECT& rect, D3DCOLOR colour);
std::array<TexturedScreenVertex, 4> texturedQuad(const RECT& rect, float u, float v);

// Block 0: depth and lighting off for a plain overlay. Block 1: back to the frame's defaults
// after an overlay. Block 2: depth and lighting off, alpha blending by the texture factor.
class OverlayStates : public StateBlockCache {
public:
    static OverlayStates& instance();

private:
    OverlayStates() = default;
    void record() override;
};

// Blend operation and factors for a mode code 1..6; any other code leaves them as they are.
void setBlendMode(bool useAlpha, int mode);

// Whether a mode's blend leaves every destination pixel as it is when the source alpha is 0
// (modes 1 to 3: the source term vanishes and the destination is kept whole).
bool blendKeepsDestinationAtZeroAlpha(int mode);

// A one-pixel outline drawn inside the rectangle.
void drawFrameRect(const RECT& rect, D3DCOLOR colour);

// The texture stretched over the rectangle. Mode 0 draws it opaque; modes 1..6 blend it with
// the opacity (0..255) as alpha factor, and draw nothing at opacity 0. An alpha reference
// above 0 turns on the alpha test until the closing state block.
void drawTexturedQuad(IDirect3DBaseTexture8* texture, int opacity, int mode, int alphaReference,
                      const RECT& rect);
