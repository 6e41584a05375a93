/*
 * Acts as a scoped guard around glyph drawing. For each entry in the two tables, the constructor
 * reads the current render or texture-stage state, records it, then sets the font's value. It does
 * the same for texture 0, the vertex shader (here an FVF) and the pixel shader. The destructor
 * writes every saved value back. A state added to either table is saved and restored with no other
 * change.
 */
#include "platform/d3dx8/font_states.h"

namespace lf::d3dx {
namespace {

struct RenderStateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

struct StageStateValue {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

constexpr RenderStateValue fontRenderStates[] = {
    {D3DRS_ZENABLE, 0},
    {D3DRS_ZWRITEENABLE, 0},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_ALPHATESTENABLE, 0},
    {D3DRS_ALPHABLENDENABLE, 1},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_FOGENABLE, 0},
    {D3DRS_STENCILENABLE, 0},
};

constexpr StageStateValue fontStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_TEXCOORDINDEX, 0},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, 0},
    {0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
    {0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
    {0, D3DTSS_MAGFILTER, D3DTEXF_POINT},
    {0, D3DTSS_MINFILTER, D3DTEXF_POINT},
    {0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

} // namespace

FontStates::FontStates(IDirect3DDevice8* device, IDirect3DBaseTexture8* atlas, DWORD fvf) : device_(device)
{
    for (const auto& s : fontRenderStates) {
        DWORD old = 0;
        // old starts at 0, so a failed Get records 0 as the value to restore.
        device_->GetRenderState(s.state, &old);
        renderStates_.push_back({s.state, old});
        device_->SetRenderState(s.state, s.value);
    }
    for (const auto& s : fontStageStates) {
        DWORD old = 0;
        device_->GetTextureStageState(s.stage, s.type, &old);
        stageStates_.push_back({{s.stage, s.type}, old});
        device_->SetTextureStageState(s.stage, s.type, s.value);
    }
    // GetTexture adds a reference to the returned texture. It is held until the destructor.
    device_->GetTexture(0, &texture_);
    device_->SetTexture(0, atlas);
    device_->GetVertexShader(&vertexShader_);
    // In Direct3D 8, passing an FVF code as the vertex shader selects the fixed-function pipeline
    // with that vertex layout.
    device_->SetVertexShader(fvf);
    device_->GetPixelShader(&pixelShader_);
    // 0 turns off any pixel shader, so the stage 0 modulate setup above is used.
    device_->SetPixelShader(0);
}

FontStates::~FontStates()
{
    for (const auto& [state, value] : renderStates_)
        device_->SetRenderState(state, value);
    for (const auto& [key, value] : stageStates_)
        device_->SetTextureStageState(key.first, key.second, value);
    // The saved texture is rebound before our reference is released, so the device already holds
    // its own reference when ours is dropped.
    device_->SetTexture(0, texture_);
    if (texture_)
        texture_->Release(); // GetTexture's reference
    device_->SetVertexShader(vertexShader_);
    device_->SetPixelShader(pixelShader_);
}

} // namespace lf::d3dx
