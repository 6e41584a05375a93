/*
 * Each query answers from a public field that a test sets before passing the fake to
 * DisplayContext: the mode list, the sample counts, the depth and texture format sets, and a caps
 * block taken from a default TraceDevice. CreateDevice records the flags, present parameters and
 * device type it was given before it checks createDeviceResult, so tests can read them after both
 * success and failure. On success it returns a TraceDevice sized and formatted from the back
 * buffer parameters.
 */
#pragma once
// An IDirect3D8 for tests: one or more adapters with a chosen mode list, caps and format
// answers, whose CreateDevice hands out a TraceDevice. Modes whose format is in
// `rejectedFormats` fail CheckDeviceType; depth formats answer from `depthFormats`.
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/ref_counted.h"
#include "tests/support/trace_device.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace lftest {

class FakeDirect3D final : public d3d8::RefCounted<IDirect3D8> {
public:
    std::vector<std::string> adapters{"Fake adapter"};
    std::vector<D3DDISPLAYMODE> modes;
    std::set<D3DFORMAT> rejectedFormats;
    std::set<int> sampleCounts{2, 4};
    std::set<D3DFORMAT> depthFormats{D3DFMT_D24S8, D3DFMT_D16};
    std::set<D3DFORMAT> textureFormats{D3DFMT_DXT1, D3DFMT_L8};
    // Starts as a default TraceDevice's caps; tests change single fields such as
    // MaxTextureBlendStages or PresentationIntervals.
    D3DCAPS8 caps = TraceDevice().caps;
    HRESULT createDeviceResult = D3D_OK;
    // What CreateDevice was given.
    DWORD behaviour = 0;
    D3DPRESENT_PARAMETERS presentParams{};
    D3DDEVTYPE createdType = D3DDEVTYPE_HAL;

    UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) override
    {
        if (adapter >= adapters.size())
            return D3DERR_INVALIDCALL;
        *id = D3DADAPTER_IDENTIFIER8{};
        std::snprintf(id->Description, sizeof id->Description, "%s", adapters[adapter].c_str());
        std::snprintf(id->Driver, sizeof id->Driver, "fake.drv");
        id->DriverVersion.u.HighPart = 0x00010002;
        id->DriverVersion.u.LowPart = 0x00030004;
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT) override { return static_cast<UINT>(modes.size()); }
    HRESULT EnumAdapterModes(UINT, UINT mode, D3DDISPLAYMODE* out) override
    {
        if (mode >= modes.size())
            return D3DERR_INVALIDCALL;
        *out = modes[mode];
        return D3D_OK;
    }
    // Reports 1024x768 at 60 Hz in X8R8G8B8, whatever `modes` holds.
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* out) override
    {
        *out = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT backBuffer, BOOL) override
    {
        // Only the back buffer format is tested against rejectedFormats; the adapter format and
        // windowed flag are ignored.
        return rejectedFormats.count(backBuffer) ? D3DERR_NOTAVAILABLE : D3D_OK;
    }
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                              D3DFORMAT format) override
    {
        // A depth-stencil usage checks depthFormats, and any other usage checks textureFormats,
        // whatever the resource type.
        const auto& known = (usage & D3DUSAGE_DEPTHSTENCIL) ? depthFormats : textureFormats;
        return known.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL,
                                       D3DMULTISAMPLE_TYPE samples) override
    {
        return sampleCounts.count(static_cast<int>(samples)) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT,
                                   D3DFORMAT depth) override
    {
        return depthFormats.count(depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE type, D3DCAPS8* out) override
    {
        *out = caps;
        // The requested device type replaces the stored one, so asking for the reference device
        // reports D3DDEVTYPE_REF.
        out->DeviceType = type;
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT, D3DDEVTYPE type, HWND, DWORD flags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override
    {
        behaviour = flags;
        presentParams = *params;
        createdType = type;
        if (FAILED(createDeviceResult))
            return createDeviceResult;
        *device = new TraceDevice(params->BackBufferWidth, params->BackBufferHeight,
                                  params->BackBufferFormat);
        return D3D_OK;
    }
};

}  // namespace lftest
