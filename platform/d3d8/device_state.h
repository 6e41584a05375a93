#pragma once
// The state a device holds between calls, as plain data: every value a Set* call can change.
// Defaults are Direct3D 8's documented initial values (defaultDeviceState). The device owns
// one; state blocks record sparse sets of the same values.
#include <array>

#include "platform/d3d8/d3d8_interfaces.h"

namespace d3d8 {

constexpr DWORD kStageCount = 8;
constexpr DWORD kMaxStreams = 16;
constexpr DWORD kVertexShaderConstants = 96;
constexpr DWORD kPixelShaderConstants = 8;
constexpr DWORD kMaxLights = 8;
// View, projection, eight texture matrices and 256 world matrices.
constexpr DWORD kTransformSlots = 2 + 8 + 256;

// Slot of a transform state in DeviceState::transforms; kTransformSlots for none.
DWORD transformSlot(D3DTRANSFORMSTATETYPE state);

struct StreamSource {
    IDirect3DVertexBuffer8* buffer = nullptr;
    UINT stride = 0;
};

struct LightSlot {
    D3DLIGHT8 light{};
    bool set = false;
    bool enabled = false;
};

struct DeviceState {
    std::array<DWORD, D3DRS_COUNT> renderStates{};
    std::array<std::array<DWORD, D3DTSS_COUNT>, kStageCount> stageStates{};
    // The device holds a reference on each bound texture, stream and index buffer.
    std::array<IDirect3DBaseTexture8*, kStageCount> textures{};
    std::array<D3DMATRIX, kTransformSlots> transforms{};
    D3DVIEWPORT8 viewport{};
    D3DMATERIAL8 material{};
    std::array<LightSlot, kMaxLights> lights{};
    DWORD vertexShader = 0;
    DWORD pixelShader = 0;
    std::array<std::array<float, 4>, kVertexShaderConstants> vertexConstants{};
    std::array<std::array<float, 4>, kPixelShaderConstants> pixelConstants{};
    std::array<StreamSource, kMaxStreams> streams{};
    IDirect3DIndexBuffer8* indices = nullptr;
    UINT baseVertexIndex = 0;
};

// Direct3D 8's initial state; the viewport covers a target of the given size.
DeviceState defaultDeviceState(UINT targetWidth, UINT targetHeight);

inline float asFloat(DWORD bits)
{
    float value;
    static_assert(sizeof value == sizeof bits);
    __builtin_memcpy(&value, &bits, sizeof value);
    return value;
}

inline DWORD asDword(float value)
{
    DWORD bits;
    __builtin_memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace d3d8
