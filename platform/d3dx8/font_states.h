#pragma once
// The device states a font sets to draw its glyph quads, saved when drawing starts and put
// back when it ends, so that text drawing leaves the caller's states as they were.
#include "platform/d3d8/d3d8.h"

#include <utility>
#include <vector>

namespace lf::d3dx {

class FontStates {
public:
    // Saves the current values and sets the font's: alpha blending of texture alpha times
    // diffuse alpha, no depth, no culling, no fog or alpha test, point-sampled clamped texture
    // on stage 0 only, the given FVF and no pixel shader.
    FontStates(IDirect3DDevice8* device, IDirect3DBaseTexture8* atlas, DWORD fvf);
    ~FontStates();
    FontStates(const FontStates&) = delete;
    FontStates& operator=(const FontStates&) = delete;

private:
    IDirect3DDevice8* device_;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> renderStates_;
    std::vector<std::pair<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD>> stageStates_;
    IDirect3DBaseTexture8* texture_ = nullptr;
    DWORD vertexShader_ = 0;
    DWORD pixelShader_ = 0;
};

} // namespace lf::d3dx
