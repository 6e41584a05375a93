#pragma once
// The process-wide record of the display: the show's window, the IDirect3D8 object, the
// presentation parameters every Reset reuses, the device capabilities and the flags derived
// from them. initialise() runs once at start-up (settings dialog, window, device); the
// device itself is the global `d3dDevice`, owned here and released by the destructor.
#include "platform/d3d8/d3d8.h"
#include "platform/win32/windows.h"

#include <string>

// How a program that places the show itself (the preview tool) overrides the settings
// dialog's choice: a back buffer of this size instead of the mode's (0 keeps the mode's), and
// a window instead of the full screen, which then opens at that size. An editor's window is
// clicked into, so a left click quits only the player.
struct DisplayPlacement {
    UINT width = 0;
    UINT height = 0;
    bool windowed = false;
    bool leftClickQuits = true;
};

class DisplayContext {
public:
    // Creates the IDirect3D8 object; without Direct3D 8 it says so in a message box and keeps
    // a null object (initialise then ends the program quietly).
    DisplayContext();
    // Takes over a Direct3D object that was made elsewhere (null allowed); tests hand in their
    // own adapters this way.
    explicit DisplayContext(IDirect3D8* direct3d);
    // Releases the device (and nulls its global), destroys the window, releases d3d.
    ~DisplayContext();
    DisplayContext(const DisplayContext&) = delete;
    DisplayContext& operator=(const DisplayContext&) = delete;

    // Settings dialog, window and device. False when the program is to end quietly; raises a
    // text failure when the adapter is too weak or the device cannot be created.
    bool initialise();

    // Texture filters of one stage: point sampling, or the best filters the (cube) texture
    // caps offer with the device's full anisotropy.
    void setTextureFiltering(DWORD stage, bool filtered, bool cube);
    // Fog states: table fog when the device has it, else vertex fog, else none.
    void setFog(D3DFOGMODE mode, int startPercent, float end, float density);

    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    D3DPRESENT_PARAMETERS presentParams{};
    D3DCAPS8 caps{};
    UINT adapter = 0;
    D3DADAPTER_IDENTIFIER8 adapterInfo{};
    D3DFORMAT shadowDepthFormat = D3DFMT_UNKNOWN;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    DWORD usageVP = 0;
    DWORD usageVP2 = 0;
    DWORD usageVP4 = 0;
    DWORD usageShaderVP = 0;
    bool redrawRequested = false;
    // Read by initialise; the player leaves it as it is.
    DisplayPlacement placement;
    DWORD renderTargetLevels = 0;
    bool supportsDXT1 = false;
    bool supportsDXT3 = false;
    bool supportsV8U8 = false;
    bool supportsL8 = false;
    bool supportsA8L8 = false;

private:
    bool createWindow(HINSTANCE instance);
    bool choosePresentParams(const D3DDISPLAYMODE& mode, D3DMULTISAMPLE_TYPE samples);
    void probeFormats();
};

// The device's vertex processing and the buffer usage that goes with it for each kind of
// geometry: software processing where the hardware cannot transform it.
struct VertexProcessing {
    DWORD behaviour;
    DWORD usageVP, usageVP2, usageVP4, usageShaderVP;
};
VertexProcessing chooseVertexProcessing(const D3DCAPS8& caps);

// The show window's procedure: paint requests, quitting by Esc, left click or close, and no
// cursor over the window.
LRESULT showWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "Operating System: ..." for the version record, "\r\n" included.
std::string operatingSystemLine(const OSVERSIONINFOA& version);

// The "Lumenforge: RefreshRate ..." line for the presentation parameters, the caps and the
// chosen vertex-processing flags, "\r\n" included.
std::string deviceSettingsLine(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps,
                               DWORD behaviour);
