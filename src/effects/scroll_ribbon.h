#pragma once
// The ribbon a scroller page is drawn on: a patch of 10 x 10 vertices spanning 10 x 10 units
// below its top edge, twisted about its vertical centre line by a wave of at most 30 degrees
// that travels along the text as it scrolls.
#include "platform/d3d8/d3d8.h"

#include <array>

struct RibbonVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(RibbonVertex) == 32);

constexpr DWORD ribbonFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr int ribbonSide = 10;
constexpr int ribbonVertexCount = ribbonSide * ribbonSide;
constexpr int ribbonTriangleCount = 2 * (ribbonSide - 1) * (ribbonSide - 1);

using RibbonVertices = std::array<RibbonVertex, ribbonVertexCount>;
using RibbonIndices = std::array<WORD, 3 * ribbonTriangleCount>;

// Two triangles per cell, rows top to bottom.
const RibbonIndices& ribbonIndices();

// The patch of the page `pageIndex` at scroll position `position` (pages of text scrolled),
// in the page's own space: x from 0 to 10, y from 0 down to -10, the whole page texture on it.
void twistRibbon(RibbonVertices& vertices, float position, float pageIndex);
