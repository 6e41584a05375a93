#pragma once
// The modal "Settings" dialog (resource 101): display adapter, full-screen mode, full-scene
// antialiasing and sound device, remembered in the registry between runs. The procedure fills
// a DisplaySettings record in place; the four mode boxes stay consistent with each other, each
// offering only what exists together with the choices above it.
#include "platform/d3d8/d3d8.h"
#include "platform/win32/windows.h"

#include <vector>

struct DisplaySettings {
    UINT adapter = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    // Refresh rate 0 = the adapter's default.
    D3DDISPLAYMODE mode{1024, 768, 200, D3DFMT_X8R8G8B8};
    D3DMULTISAMPLE_TYPE multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(3);
    // The usable modes of the current adapter, in enumeration order, duplicates allowed.
    std::vector<D3DDISPLAYMODE> modes;
    bool windowed = false;
    // Bitmap 160 while the dialog is open.
    HBITMAP picture = nullptr;
};

// Control ids of dialog 101.
constexpr int adapterBoxId = 1002;
constexpr int resolutionBoxId = 1003;
constexpr int bitDepthBoxId = 1004;
constexpr int refreshRateBoxId = 1005;
constexpr int soundDeviceBoxId = 1006;
constexpr int antialiasingBoxId = 1007;

// Run by DialogBoxParamA with the DisplaySettings record as creation parameter.
INT_PTR settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// 24, 32, 16 or 15 for the RGB formats 20..25; 0 for any other.
int bitsPerPixel(D3DFORMAT format);
// Mode order: width, then height, then refresh rate, then bits per pixel.
bool modeLess(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);
// The listed mode equal to the chosen one (format aside), else the greatest listed mode below
// it that is above the first, else the first. Unchanged while the list is empty.
D3DDISPLAYMODE snapMode(const D3DDISPLAYMODE& chosen, const std::vector<D3DDISPLAYMODE>& modes);
