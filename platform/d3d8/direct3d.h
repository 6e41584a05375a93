#pragma once
// IDirect3D8: one adapter, the GL implementation found when the object was created. It
// answers the format, type and multisample checks for what the device can really do, lists
// display modes from SDL (a fixed list when there is no display) and creates devices.
#include <string>
#include <vector>

#include "platform/d3d8/caps.h"
#include "platform/d3d8/ref_counted.h"

namespace d3d8 {

class Direct3D8 final : public RefCounted<IDirect3D8> {
public:
    // Null when SDL video or an OpenGL 3.3 core context is unavailable.
    static Direct3D8* create();

    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                                 D3DADAPTER_IDENTIFIER8* identifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                       BOOL windowed, D3DMULTISAMPLE_TYPE multiSample) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* presentParams,
                         IDirect3DDevice8** device) override;

private:
    Direct3D8() = default;
    bool validDeviceType(UINT adapter, D3DDEVTYPE type) const;

    GlLimits limits_;
    std::string renderer_;
    std::string version_;
    std::string vendor_;
    std::vector<D3DDISPLAYMODE> modes_;
    D3DDISPLAYMODE desktop_{};
};

}  // namespace d3d8
