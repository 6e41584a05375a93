/*
 * Brings up the show's Direct3D 8 display and keeps it in DisplayContext. The constructors take
 * the IDirect3D8 object and register the adapter identifier and caps with the error log.
 * initialise then logs the system and adapter, runs the settings dialog, reads the caps, creates
 * the window, fills the presentation parameters, picks vertex processing, creates the device and
 * probes formats, in that order because each step reads what earlier ones filled.
 * setTextureFiltering and setFog pick render states from the stored caps, and showWindowProcedure
 * turns window messages into redraw requests and quit messages.
 */
#include "display/display_context.h"

#include "common/text_failure.h"
#include "display/settings_dialog.h"
#include "services/error_log.h"
#include "services/singletons.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace {

constexpr int settingsDialogId = 101;
constexpr int windowIconId = 102;

// Goes to the debugger's output; callers end each line with "\r\n" themselves.
void log(const std::string& line)
{
    OutputDebugStringA(line.c_str());
}

std::string windowsName(const OSVERSIONINFOA& version)
{
    const DWORD release = version.dwMajorVersion * 100 + version.dwMinorVersion;
    switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return "31 with Win32s";
    case VER_PLATFORM_WIN32_WINDOWS:
        switch (release) {
        case 400: return "95";
        case 410: return "98";
        case 490: return "ME";
        default: return "?? (95-class)";
        }
    case VER_PLATFORM_WIN32_NT:
        switch (release) {
        case 351: return "NT 3.51";
        case 400: return "NT 4.0";
        case 500: return "2K";
        case 501: return "XP";
        default: return "?? (NT-class)";
        }
    default:
        return "";
    }
}

// The first depth-stencil format (all with stencil bits) the adapter offers with this
// back-buffer format; D3DFMT_UNKNOWN when there is none.
D3DFORMAT findBackBufferDepthFormat(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type,
                                    D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat)
{
    // Tried in this order, so the first accepted format wins; a format counts only when the
    // adapter allows it as a depth-stencil surface and it can pair with the back-buffer format.
    for (const D3DFORMAT format : {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1}) {
        if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, format)) &&
            SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, type, adapterFormat, backBufferFormat,
                                                  format)))
            return format;
    }
    return D3DFMT_UNKNOWN;
}

// Like the back-buffer search, but checked as a depth texture rather than a surface, with the
// back-buffer format passed as the adapter format too, and with stencil-less formats allowed.
D3DFORMAT findShadowDepthFormat(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type,
                                D3DFORMAT backBufferFormat)
{
    for (const D3DFORMAT format : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D32,
                                   D3DFMT_D16, D3DFMT_D15S1}) {
        if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, backBufferFormat,
                                             D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, format)) &&
            SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, type, backBufferFormat,
                                                  backBufferFormat, format)))
            return format;
    }
    return D3DFMT_UNKNOWN;
}

// Picks the strongest filter whose caps bit is set, anisotropic before linear before point, and
// D3DTEXF_NONE when none of the three bits is set.
DWORD bestFilter(DWORD caps, DWORD anisotropic, DWORD linear, DWORD point)
{
    if (caps & anisotropic)
        return D3DTEXF_ANISOTROPIC;
    if (caps & linear)
        return D3DTEXF_LINEAR;
    if (caps & point)
        return D3DTEXF_POINT;
    return D3DTEXF_NONE;
}

}  // namespace

std::string operatingSystemLine(const OSVERSIONINFOA& version)
{
    char numbers[64];
    // Version 4.10 build 100 with an empty service-pack field gives "Operating System: Win98
    // Version 4.10.100 \r\n", trailing space kept.
    std::snprintf(numbers, sizeof numbers, " Version %u.%u.%u ",
                  static_cast<unsigned>(version.dwMajorVersion),
                  static_cast<unsigned>(version.dwMinorVersion),
                  static_cast<unsigned>(version.dwBuildNumber));
    // strnlen is bounded by the array, so a field that fills it without a terminator is still cut
    // at its end.
    const std::string servicePack(version.szCSDVersion,
                                  strnlen(version.szCSDVersion, sizeof version.szCSDVersion));
    return "Operating System: Win" + windowsName(version) + numbers + servicePack + "\r\n";
}

std::string deviceSettingsLine(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps,
                               DWORD behaviour)
{
    std::string line = "Lumenforge: RefreshRate ";
    // With refresh 0, interval ONE, a 4-sample type, MaxAnisotropy 8 and hardware plus pure
    // behaviour the line goes on "RefreshRate <Default>, VSync 1, FSAA 4x, AF 8x, Pure HWVP"; the
    // multisample type prints as its enum value, which for the sample-count types is the count.
    line += params.FullScreen_RefreshRateInHz == 0
                ? "<Default>"
                : std::to_string(params.FullScreen_RefreshRateInHz) + "Hz";
    line += ", VSync ";
    switch (params.FullScreen_PresentationInterval) {
    case D3DPRESENT_INTERVAL_ONE: line += "1"; break;
    case D3DPRESENT_INTERVAL_TWO: line += "2"; break;
    case D3DPRESENT_INTERVAL_THREE: line += "3"; break;
    case D3DPRESENT_INTERVAL_FOUR: line += "4"; break;
    default: line += "Off"; break;
    }
    line += ", FSAA ";
    line += params.MultiSampleType == D3DMULTISAMPLE_NONE
                ? "Off"
                : std::to_string(params.MultiSampleType) + "x";
    line += ", AF ";
    line += caps.MaxAnisotropy > 1 ? std::to_string(caps.MaxAnisotropy) + "x" : "N/A";
    // Mixed is tested first; any behaviour without the mixed or hardware flag is reported as
    // software processing.
    if (behaviour & D3DCREATE_MIXED_VERTEXPROCESSING)
        line += ", MixedVP";
    else if (behaviour & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        line += (behaviour & D3DCREATE_PUREDEVICE) ? ", Pure HWVP" : ", HWVP";
    else
        line += ", SWVP";
    return line + "\r\n";
}

// Delegates so the error-log registration happens on both paths; with a null object initialise
// later returns false.
DisplayContext::DisplayContext() : DisplayContext(Direct3DCreate8(220))
{
    if (!d3d)
        MessageBoxA(nullptr, "DirectX 8 not available!", "Error", MB_SYSTEMMODAL | MB_ICONERROR);
}

DisplayContext::DisplayContext(IDirect3D8* direct3d) : d3d(direct3d)
{
    // Only the addresses are registered; adapterInfo and caps are zero here and are filled by
    // initialise, so the log sees whatever they hold when it reads them.
    ErrorLog::setDisplayRecords({&adapterInfo, &caps});
}

DisplayContext::~DisplayContext()
{
    // Withdrawn first, so the error log holds no pointers into this object while it is torn down;
    // the device is released before the window it renders to and before the d3d object that made
    // it.
    ErrorLog::withdrawDisplayRecords(&caps);
    if (d3dDevice) {
        d3dDevice->Release();
        d3dDevice = nullptr;
    }
    if (window) {
        DestroyWindow(window);
        window = nullptr;
    }
    if (d3d) {
        d3d->Release();
        d3d = nullptr;
    }
}

bool DisplayContext::initialise()
{
    if (!d3d)
        return false;

    OSVERSIONINFOA version{};
    // GetVersionExA requires the size field to be set before the call.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    log(operatingSystemLine(version));

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    DisplaySettings settings;
    // The dialog gets &settings as its lParam and fills it; only its OK path ends with IDOK, so
    // Cancel or closing ends the program quietly.
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(settingsDialogId), nullptr, settingsDialogProc,
                        reinterpret_cast<LPARAM>(&settings)) != IDOK)
        return false;

    adapter = settings.adapter;
    deviceType = settings.deviceType;
    d3d->GetAdapterIdentifier(adapter, D3DENUM_NO_WHQL_LEVEL, &adapterInfo);
    const DWORD high = static_cast<DWORD>(adapterInfo.DriverVersion.u.HighPart);
    const DWORD low = adapterInfo.DriverVersion.u.LowPart;
    log("Device: " + std::string(adapterInfo.Description, strnlen(adapterInfo.Description,
                                                                   sizeof adapterInfo.Description)) +
        "\r\n");
    log("Driver: " + std::string(adapterInfo.Driver,
                                 strnlen(adapterInfo.Driver, sizeof adapterInfo.Driver)) +
        "\r\n");
    // Each half of the driver version holds two 16-bit parts, so a HighPart of 0x00040005 prints
    // as "4.5" before the two parts of LowPart.
    log("Version: " + std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
        std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF) + "\r\n");

    // The caps must be read before choosePresentParams and chooseVertexProcessing, which both test
    // them.
    d3d->GetDeviceCaps(adapter, deviceType, &caps);
    if (caps.MaxTextureBlendStages < 3)
        raiseFailure("Your graphics adapter does not fulfil basic requirements. Sorry");

    // The window comes before the presentation parameters so their error box has an owner and the
    // device has a focus window; each later failure destroys it again.
    if (!createWindow(instance))
        return false;
    if (!choosePresentParams(settings.mode, settings.multiSampleType)) {
        DestroyWindow(window);
        window = nullptr;
        return false;
    }

    const VertexProcessing processing = chooseVertexProcessing(caps);
    const DWORD behaviour = processing.behaviour;
    // Kept on the context for buffer creation, so geometry that falls back to software processing
    // gets D3DUSAGE_SOFTWAREPROCESSING.
    usageVP = processing.usageVP;
    usageVP2 = processing.usageVP2;
    usageVP4 = processing.usageVP4;
    usageShaderVP = processing.usageShaderVP;
    const HRESULT created =
        d3d->CreateDevice(adapter, deviceType, window, behaviour, &presentParams, &d3dDevice);
    // On failure the pointer is nulled so the destructor does not release it, and the window is
    // destroyed before the failure is raised.
    if (failedResult(created, "CreateDevice")) {
        d3dDevice = nullptr;
        DestroyWindow(window);
        window = nullptr;
        raiseFailure("Unable to create Direct3DDevice");
    }
    log(deviceSettingsLine(presentParams, caps, behaviour));

    shadowDepthFormat = findShadowDepthFormat(d3d, adapter, deviceType,
                                              presentParams.BackBufferFormat);
    probeFormats();
    renderTargetLevels = 1;

    // The window shows opaque black until the first real frame is presented.
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0.0f, 0);
    d3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    return true;
}

bool DisplayContext::createWindow(HINSTANCE instance)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = showWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(windowIconId));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "Lumenforge";
    // Registration fails when the class already exists, so a second call in the same process
    // returns false here.
    if (!RegisterClassA(&windowClass))
        return false;

    window = CreateWindowExA(WS_EX_TOPMOST, "Lumenforge", "Lumenforge", WS_OVERLAPPEDWINDOW,
                             CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, instance,
                             nullptr);
    if (!window)
        return false;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    ShowCursor(FALSE);
    return true;
}

bool DisplayContext::choosePresentParams(const D3DDISPLAYMODE& mode, D3DMULTISAMPLE_TYPE samples)
{
    // Zeroed first so nothing from an earlier choice survives in fields not set below.
    presentParams = D3DPRESENT_PARAMETERS{};
    presentParams.BackBufferWidth = mode.Width;
    presentParams.BackBufferHeight = mode.Height;
    presentParams.BackBufferFormat = mode.Format;
    // Direct3D 8 accepts multisampling, which the dialog may have chosen, only with the DISCARD
    // swap effect.
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.EnableAutoDepthStencil = TRUE;
    // Full screen: the mode's format is the adapter format too.
    presentParams.AutoDepthStencilFormat =
        findBackBufferDepthFormat(d3d, adapter, deviceType, mode.Format, mode.Format);
    presentParams.FullScreen_RefreshRateInHz = mode.RefreshRate;
    presentParams.MultiSampleType = samples;
    // Presents once per vertical retrace when the caps allow it, else immediately.
    presentParams.FullScreen_PresentationInterval =
        (caps.PresentationIntervals & D3DPRESENT_INTERVAL_ONE) ? D3DPRESENT_INTERVAL_ONE
                                                                : D3DPRESENT_INTERVAL_IMMEDIATE;
    presentParams.Windowed = FALSE;
    // The placement's sizes replace the mode's only when its width is nonzero.
    if (placement.width != 0) {
        presentParams.BackBufferWidth = placement.width;
        presentParams.BackBufferHeight = placement.height;
    }
    if (placement.windowed) {
        // A windowed device has no refresh rate or presentation interval of its own.
        presentParams.Windowed = TRUE;
        presentParams.FullScreen_RefreshRateInHz = 0;
        presentParams.FullScreen_PresentationInterval = 0;
    }
    // Checked last, once the window exists, so the message box has the show window as owner; the
    // caller then destroys the window.
    if (presentParams.AutoDepthStencilFormat == D3DFMT_UNKNOWN) {
        MessageBoxA(window, "Unable to find appropriate depth/stencil buffer format", "Error",
                    MB_SYSTEMMODAL | MB_ICONERROR);
        return false;
    }
    return true;
}

VertexProcessing chooseVertexProcessing(const D3DCAPS8& caps)
{
    constexpr DWORD software = D3DUSAGE_SOFTWAREPROCESSING;
    // Without hardware transform and lighting every kind of geometry is created for software
    // processing.
    if (!(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return {D3DCREATE_SOFTWARE_VERTEXPROCESSING, software, software, software, software};
    VertexProcessing chosen{D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0, 0, 0};
    // Example: hardware T&L with a pure device, 2 blend matrices and vertex shader 1.1 end as
    // MIXED (the assignment below drops the pure and hardware bits), usageVP4 software, usageVP2
    // and usageShaderVP 0.
    if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
        chosen.behaviour |= D3DCREATE_PUREDEVICE;
    // Geometry the hardware cannot process goes through software vertex processing, which
    // needs a mixed (and never pure) device.
    if (caps.MaxVertexBlendMatrices < 4) {
        chosen.behaviour = D3DCREATE_MIXED_VERTEXPROCESSING;
        chosen.usageVP4 = software;
        if (caps.MaxVertexBlendMatrices < 2)
            chosen.usageVP2 = software;
    }
    // The shader major version sits in bits 8 to 15, so 0x0101 gives 1; a major of 0 means no
    // hardware vertex shaders.
    if (((caps.VertexShaderVersion >> 8) & 0xFF) == 0) {
        chosen.behaviour = D3DCREATE_MIXED_VERTEXPROCESSING;
        chosen.usageShaderVP = software;
    }
    return chosen;
}

void DisplayContext::probeFormats()
{
    // Usage 0 asks whether the format can be a plain texture while the back-buffer format is the
    // display format.
    const auto usable = [this](D3DFORMAT format) {
        return SUCCEEDED(d3d->CheckDeviceFormat(adapter, deviceType,
                                                presentParams.BackBufferFormat, 0,
                                                D3DRTYPE_TEXTURE, format));
    };
    supportsDXT1 = usable(D3DFMT_DXT1);
    supportsDXT3 = usable(D3DFMT_DXT3);
    supportsV8U8 = usable(D3DFMT_V8U8);
    supportsL8 = usable(D3DFMT_L8);
    supportsA8L8 = usable(D3DFMT_A8L8);
}

void DisplayContext::setTextureFiltering(DWORD stage, bool filtered, bool cube)
{
    if (!filtered) {
        d3dDevice->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        d3dDevice->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
        d3dDevice->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        return;
    }
    const DWORD filterCaps = cube ? caps.CubeTextureFilterCaps : caps.TextureFilterCaps;
    d3dDevice->SetTextureStageState(
        stage, D3DTSS_MAGFILTER,
        bestFilter(filterCaps, D3DPTFILTERCAPS_MAGFANISOTROPIC, D3DPTFILTERCAPS_MAGFLINEAR,
                   D3DPTFILTERCAPS_MAGFPOINT));
    d3dDevice->SetTextureStageState(
        stage, D3DTSS_MINFILTER,
        bestFilter(filterCaps, D3DPTFILTERCAPS_MINFANISOTROPIC, D3DPTFILTERCAPS_MINFLINEAR,
                   D3DPTFILTERCAPS_MINFPOINT));
    // Linear mip filtering is preferred to point, and mipmapping is off when neither is offered.
    const DWORD mip = (filterCaps & D3DPTFILTERCAPS_MIPFLINEAR)  ? D3DTEXF_LINEAR
                      : (filterCaps & D3DPTFILTERCAPS_MIPFPOINT) ? D3DTEXF_POINT
                                                                 : D3DTEXF_NONE;
    d3dDevice->SetTextureStageState(stage, D3DTSS_MIPFILTER, mip);
    // Set whenever the device allows more than 1, whichever filters were chosen above.
    if (caps.MaxAnisotropy > 1)
        d3dDevice->SetTextureStageState(stage, D3DTSS_MAXANISOTROPY, caps.MaxAnisotropy);
}

void DisplayContext::setFog(D3DFOGMODE mode, int startPercent, float end, float density)
{
    DWORD tableFog = D3DFOG_NONE;
    DWORD vertexFog = D3DFOG_NONE;
    // Only one of the two modes carries `mode`; without either cap both stay off and fog is
    // disabled below.
    if (caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE)
        tableFog = mode;
    else if (caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX)
        vertexFog = mode;
    d3dDevice->SetRenderState(D3DRS_FOGVERTEXMODE, vertexFog);
    d3dDevice->SetRenderState(D3DRS_FOGTABLEMODE, tableFog);

    // Start lies startPercent percent of the way from 1 to end: end 101 and startPercent 50 give
    // 51.
    float start = static_cast<float>((end - 1.0) * startPercent * 0.01 + 1.0);
    if (tableFog != D3DFOG_NONE && !(caps.RasterCaps & D3DPRASTERCAPS_WFOG)) {
        // Table fog without w-based fog works on depth, 0..1.
        start = static_cast<float>(startPercent * 0.01);
        end = 1.0f;
    }
    // Render states take a float as its bit pattern in a DWORD, which std::bit_cast passes
    // unchanged.
    d3dDevice->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(start));
    d3dDevice->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(end));
    d3dDevice->SetRenderState(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(density));
    d3dDevice->SetRenderState(D3DRS_FOGENABLE,
                              (tableFog != D3DFOG_NONE || vertexFog != D3DFOG_NONE) ? TRUE : FALSE);
}

LRESULT showWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_PAINT: {
        if (displayContext)
            displayContext->redrawRequested = true;
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint validate the update region so WM_PAINT is not resent; the
        // drawing is left to whoever reads redrawRequested.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        // Close requests only post WM_QUIT; the window itself is destroyed by the DisplayContext
        // destructor.
        PostQuitMessage(0);
        return 0;
    case WM_SETCURSOR:
        SetCursor(nullptr);
        // Returning TRUE after clearing the cursor keeps DefWindowProc from setting the class
        // cursor again.
        return TRUE;
    case WM_CHAR:
        // 27 is the Esc character; other characters go on to DefWindowProcA.
        if (wParam == 27) {
            PostQuitMessage(0);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        PostQuitMessage(0);
        return 0;
    case WM_SYSCOMMAND:
        // SC_CLOSE covers the system menu's Close and Alt+F4; other system commands keep their
        // default handling.
        if (wParam == SC_CLOSE) {
            PostQuitMessage(0);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
