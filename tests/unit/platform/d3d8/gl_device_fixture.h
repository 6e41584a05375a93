#pragma once
// A real GL device on a hidden window, for pixel tests: helpers to draw screen-space quads
// and to read back pixels of the back buffer or any lockable surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace d3d8test {

struct QuadVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct DeviceSetup {
    UINT width = 64;
    UINT height = 64;
    D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
    BOOL windowed = FALSE;
};

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { open(DeviceSetup{}); }
    void TearDown() override { close(); }

    // Replaces the device (environment switches are read when it is created).
    void open(const DeviceSetup& setup);
    void close();

    // A quad covering pixels [x, x + w) x [y, y + h): corners at pixel edges minus 0.5.
    HRESULT drawQuad(float x, float y, float w, float h, D3DCOLOR colour, float z = 0.5f);
    // A texture of one colour (A8R8G8B8, managed).
    IDirect3DTexture8* solidTexture(D3DCOLOR colour, UINT size = 4);
    // 0xAARRGGBB of a back-buffer pixel.
    DWORD pixel(UINT x, UINT y);
    // Every pixel of a surface, row 0 first, as 0xAARRGGBB.
    std::vector<DWORD> readSurface(IDirect3DSurface8* surface);

    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
};

// Channel-wise comparison with a tolerance for rounding differences.
::testing::AssertionResult colourNear(DWORD actual, DWORD expected, int tolerance = 2);

}  // namespace d3d8test
