#pragma once
// A recorded state block: the values of the Set* calls made between BeginStateBlock and
// EndStateBlock, the last value of each state winning. Applying replays them through the
// device's own Set* methods, so the device's dirty tracking sees them like any other call.
// The block holds a reference on every texture and buffer it names.
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "platform/d3d8/d3d8_interfaces.h"

namespace d3d8 {

class StateBlock {
public:
    StateBlock() = default;
    StateBlock(const StateBlock&) = delete;
    StateBlock& operator=(const StateBlock&) = delete;
    ~StateBlock();

    void renderState(D3DRENDERSTATETYPE state, DWORD value) { renderStates_[state] = value; }
    void stageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
    {
        stageStates_[{stage, type}] = value;
    }
    void texture(DWORD stage, IDirect3DBaseTexture8* texture);
    void transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& m) { transforms_[state] = m; }
    void viewport(const D3DVIEWPORT8& v) { viewport_ = v; }
    void material(const D3DMATERIAL8& m) { material_ = m; }
    void light(DWORD index, const D3DLIGHT8& l) { lights_[index] = l; }
    void lightEnable(DWORD index, BOOL enable) { lightEnables_[index] = enable; }
    void vertexShader(DWORD handle) { vertexShader_ = handle; }
    void pixelShader(DWORD handle) { pixelShader_ = handle; }
    void vertexConstant(DWORD reg, const std::array<float, 4>& v) { vertexConstants_[reg] = v; }
    void pixelConstant(DWORD reg, const std::array<float, 4>& v) { pixelConstants_[reg] = v; }
    void streamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
    void indices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex);

    void apply(IDirect3DDevice8& device) const;
    // Replaces each recorded value with the device's current one.
    void capture(IDirect3DDevice8& device);

private:
    std::map<DWORD, DWORD> renderStates_;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates_;
    std::map<DWORD, IDirect3DBaseTexture8*> textures_;
    std::map<DWORD, D3DMATRIX> transforms_;
    std::optional<D3DVIEWPORT8> viewport_;
    std::optional<D3DMATERIAL8> material_;
    std::map<DWORD, D3DLIGHT8> lights_;
    std::map<DWORD, BOOL> lightEnables_;
    std::optional<DWORD> vertexShader_;
    std::optional<DWORD> pixelShader_;
    std::map<DWORD, std::array<float, 4>> vertexConstants_;
    std::map<DWORD, std::array<float, 4>> pixelConstants_;
    std::map<UINT, std::pair<IDirect3DVertexBuffer8*, UINT>> streams_;
    std::optional<std::pair<IDirect3DIndexBuffer8*, UINT>> indices_;
};

}  // namespace d3d8
