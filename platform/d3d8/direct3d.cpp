/*
 * Implements the Direct3D 8 root object over OpenGL. create opens a hidden 16x16 SDL window with a
 * GL context only long enough to read the limits and the renderer, version and vendor strings,
 * then frees both and builds the mode list from SDL's display 0, or from a fixed 60 Hz list when
 * there is none. The check methods answer from those stored limits and the small format sets
 * below. Only adapter 0 with HAL or REF passes validDeviceType. CreateDevice validates the
 * behaviour flags against the same caps GetDeviceCaps reports, then hands off to Device::create.
 */
#include "platform/d3d8/direct3d.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/format_info.h"
#include "platform/d3d8/gl_context.h"
#include "platform/win32/sdl_bridge.h"

namespace d3d8 {
namespace {

// Only these two formats appear in modes_ and desktop_, and CheckDeviceType pairs each with a back
// buffer of the same depth.
bool isDisplayFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

bool isBackBufferFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5;
}

bool isDepthFormat(D3DFORMAT format)
{
    return format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16;
}

// The headless mode list: common sizes from 640x480 to 1920x1080, at 60 Hz.
std::vector<std::pair<UINT, UINT>> fixedSizes()
{
    return {{640, 480},  {800, 600},  {1024, 768}, {1152, 864},  {1280, 720},
            {1280, 800}, {1280, 960}, {1280, 1024}, {1366, 768}, {1440, 900},
            {1600, 900}, {1680, 1050}, {1920, 1080}};
}

// glGetString yields null on error, and building a std::string from a null pointer is undefined,
// hence the empty fallback.
std::string glString(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// Truncates to leave room for the terminator, so the result is NUL-terminated even when the GL
// text is longer than the field.
void copyText(char (&out)[MAX_DEVICE_IDENTIFIER_STRING], const std::string& text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), MAX_DEVICE_IDENTIFIER_STRING - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The first four numbers of the GL version text ("4.5 (Core Profile) Mesa 22.3.6" gives
// 4, 5, 22, 3), from most to least significant.
LARGE_INTEGER driverVersion(const std::string& version)
{
    // Numbers the text lacks stay zero: "3.3" gives 3, 3, 0, 0.
    DWORD parts[4] = {};
    int found = 0;
    // Each maximal run of digits is one number; non-digits are skipped one at a time, and the scan
    // stops once four numbers are found.
    for (std::size_t i = 0; i < version.size() && found < 4;) {
        if (!std::isdigit(static_cast<unsigned char>(version[i]))) {
            ++i;
            continue;
        }
        DWORD value = 0;
        while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])))
            value = std::min<DWORD>(value * 10 + DWORD(version[i++] - '0'), 0xFFFF);
        parts[found++] = value;
    }
    LARGE_INTEGER result;
    // Two 16-bit numbers per 32-bit half: 4, 5, 22, 3 give HighPart 0x00040005 and LowPart
    // 0x00160003.
    result.u.HighPart = LONG((parts[0] << 16) | parts[1]);
    result.u.LowPart = (parts[2] << 16) | parts[3];
    return result;
}

// Case-sensitive substring tests in this order; a vendor string matching none reports 0.
DWORD vendorId(const std::string& vendor)
{
    if (vendor.find("NVIDIA") != std::string::npos)
        return 0x10DE;
    if (vendor.find("AMD") != std::string::npos || vendor.find("ATI") != std::string::npos)
        return 0x1002;
    if (vendor.find("Intel") != std::string::npos)
        return 0x8086;
    return 0;
}

}  // namespace

Direct3D8* Direct3D8::create()
{
    // Fails with null, as the header promises, when SDL video cannot start.
    if (!win32::initSdlVideo())
        return nullptr;
    // The hidden probe window exists only to carry a GL context for the queries below; it is
    // destroyed once they are read.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe)
        return nullptr;
    std::shared_ptr<GlContext> gl = createGlContext(probe);
    if (!gl) {
        SDL_DestroyWindow(probe);
        return nullptr;
    }
    auto* d3d = new Direct3D8();
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    d3d->limits_.maxTextureSize = DWORD(value);
    // The raw sample count is kept aside and passed through offeredSamples with the renderer
    // string before it becomes maxSamples.
    glGetIntegerv(GL_MAX_SAMPLES, &value);
    const GLint glMaxSamples = value;
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        // Without either extension maxAnisotropy keeps its default; with one, the float is
        // truncated, so 16.0 gives 16.
        float anisotropy = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        d3d->limits_.maxAnisotropy = DWORD(anisotropy);
    }
    GLfloat pointSizes[2] = {1.0f, 1.0f};
    const bool desktop = gl->api == GlApi::Desktop33;
    // Desktop core GL is asked for GL_POINT_SIZE_RANGE, any other API for the aliased range; only
    // the upper end is kept.
    glGetFloatv(desktop ? GL_POINT_SIZE_RANGE : GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
    d3d->limits_.maxPointSize = pointSizes[1];
    d3d->limits_.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    // epoxy_gl_version reports GL 4.4 as 44, where mirror-clamp-to-edge is core; earlier desktop
    // versions need one of the two extensions.
    d3d->limits_.mirrorOnce = desktop && (epoxy_gl_version() >= 44 ||
                              epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge") ||
                              epoxy_has_gl_extension("GL_EXT_texture_mirror_clamp"));
    d3d->limits_.borderColour = desktop;
    d3d->renderer_ = glString(GL_RENDERER);
    d3d->limits_.maxSamples = offeredSamples(d3d->renderer_, DWORD(glMaxSamples));
    d3d->limits_.maxAnisotropy = offeredAnisotropy(d3d->renderer_, d3d->limits_.maxAnisotropy);
    d3d->version_ = glString(GL_VERSION);
    d3d->vendor_ = glString(GL_VENDOR);
    // The context is released while its window still exists, then the window goes.
    gl.reset();
    SDL_DestroyWindow(probe);

    std::vector<std::pair<UINT, UINT>> sizes;
    std::vector<UINT> rates;
    if (win32::hasDisplay()) {
        SDL_DisplayMode mode;
        // Every mode of display 0 is taken as listed, repeats included; sorting and std::unique
        // below remove them.
        for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n; ++i)
            if (SDL_GetDisplayMode(0, i, &mode) == 0) {
                sizes.emplace_back(UINT(mode.w), UINT(mode.h));
                rates.push_back(UINT(mode.refresh_rate));
            }
        // desktop_ reports X8R8G8B8 whatever the desktop's real depth.
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            d3d->desktop_ = {UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), D3DFMT_X8R8G8B8};
            // A full-screen device covers the desktop and Present scales its back buffer onto
            // it, so every standard size the desktop holds is a usable mode too.
            for (const auto& [width, height] : fixedSizes())
                if (width <= d3d->desktop_.Width && height <= d3d->desktop_.Height) {
                    sizes.emplace_back(width, height);
                    rates.push_back(d3d->desktop_.RefreshRate);
                }
        }
    }
    // No display, or no mode could be read: the fixed list at 60 Hz and a 1920x1080 desktop are
    // used instead.
    if (sizes.empty()) {
        sizes = fixedSizes();
        rates.assign(sizes.size(), 60);
        d3d->desktop_ = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    }
    // A size asked for by LUMENFORGE_SIZE is offered too, at 60 Hz, when missing.
    if (const auto asked = sizeFromEnvironment();
        asked && std::find(sizes.begin(), sizes.end(), *asked) == sizes.end()) {
        // The lookup compares sizes only, so a size already listed at any refresh rate is not
        // added again.
        sizes.push_back(*asked);
        rates.push_back(60);
    }
    // Each size in both display formats, 32-bit modes first, smallest first.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        // Both formats receive the same sizes and rates, so modes_ holds every mode twice, all
        // X8R8G8B8 entries before all R5G6B5 ones; EnumAdapterModes indexes this order.
        std::vector<D3DDISPLAYMODE> list;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            list.push_back({sizes[i].first, sizes[i].second, rates[i], format});
        // Sorting by width, height, then rate makes repeats adjacent for std::unique: a 1280x720
        // reported by SDL and added again at the same desktop rate collapses into one.
        std::sort(list.begin(), list.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
            return std::tie(a.Width, a.Height, a.RefreshRate) <
                   std::tie(b.Width, b.Height, b.RefreshRate);
        });
        // Format is left out of the comparison because every entry of one list shares it.
        list.erase(std::unique(list.begin(), list.end(),
                               [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                                   return a.Width == b.Width && a.Height == b.Height &&
                                          a.RefreshRate == b.RefreshRate;
                               }),
                   list.end());
        d3d->modes_.insert(d3d->modes_.end(), list.begin(), list.end());
    }
    return d3d;
}

// REF is accepted exactly like HAL; both get their caps from deviceCaps with the same limits.
bool Direct3D8::validDeviceType(UINT adapter, D3DDEVTYPE type) const
{
    return adapter == 0 && (type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF);
}

// The flags argument is ignored, and the struct is zeroed first so every field not set below reads
// zero.
HRESULT Direct3D8::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier)
{
    if (adapter != 0 || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER8{};
    copyText(identifier->Driver, "OpenGL " + version_);
    copyText(identifier->Description, renderer_);
    identifier->DriverVersion = driverVersion(version_);
    identifier->VendorId = vendorId(vendor_);
    return D3D_OK;
}

UINT Direct3D8::GetAdapterModeCount(UINT adapter)
{
    // Any other adapter reports no modes rather than an error.
    return adapter == 0 ? UINT(modes_.size()) : 0;
}

HRESULT Direct3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode)
{
    // mode indexes modes_ in the order create built it.
    if (adapter != 0 || !displayMode || mode >= modes_.size())
        return D3DERR_INVALIDCALL;
    *displayMode = modes_[mode];
    return D3D_OK;
}

HRESULT Direct3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode)
{
    if (adapter != 0 || !displayMode)
        return D3DERR_INVALIDCALL;
    *displayMode = desktop_;
    return D3D_OK;
}

// A 16-bit display takes a 16-bit back buffer; a 32-bit display a 32-bit one.
HRESULT Direct3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                   D3DFORMAT backBufferFormat, BOOL)
{
    // A bad adapter or device type is INVALIDCALL; an unsupported format combination is
    // NOTAVAILABLE.
    if (!validDeviceType(adapter, type))
        return D3DERR_INVALIDCALL;
    // A R5G6B5 display with an A8R8G8B8 back buffer fails the depth match; an X8R8G8B8 display
    // with A8R8G8B8 passes.
    if (!isDisplayFormat(displayFormat) || !isBackBufferFormat(backBufferFormat) ||
        ((displayFormat == D3DFMT_R5G6B5) != (backBufferFormat == D3DFMT_R5G6B5)))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                     DWORD usage, D3DRESOURCETYPE resourceType,
                                     D3DFORMAT checkFormat)
{
    if (!validDeviceType(adapter, type))
        return D3DERR_INVALIDCALL;
    if (!isDisplayFormat(adapterFormat))
        return D3DERR_NOTAVAILABLE;
    // Volume textures and buffer resource types are refused.
    const bool surfaceOrTexture = resourceType == D3DRTYPE_SURFACE ||
                                  resourceType == D3DRTYPE_TEXTURE ||
                                  resourceType == D3DRTYPE_CUBETEXTURE;
    if (!surfaceOrTexture)
        return D3DERR_NOTAVAILABLE;
    const FormatInfo info = formatInfo(checkFormat);
    // Depth usage is tested before the general rules: the three depth formats pass for surfaces
    // and textures, but not for cube textures.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return isDepthFormat(checkFormat) && resourceType != D3DRTYPE_CUBETEXTURE
                   ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Render-target usage accepts exactly the back-buffer formats.
    if (usage & D3DUSAGE_RENDERTARGET)
        return isBackBufferFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    // With neither usage, depth formats are refused, and D16_LOCKABLE is refused by name.
    if (!isKnownFormat(checkFormat) || info.depth || checkFormat == D3DFMT_D16_LOCKABLE)
        return D3DERR_NOTAVAILABLE;
    // Formats whose info gives a block size of 4 are offered only when the S3TC extension was
    // found.
    if (info.blockSize == 4 && !limits_.s3tc)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D8::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type,
                                              D3DFORMAT surfaceFormat, BOOL,
                                              D3DMULTISAMPLE_TYPE multiSample)
{
    if (!validDeviceType(adapter, type))
        return D3DERR_INVALIDCALL;
    if (!isBackBufferFormat(surfaceFormat) && !isDepthFormat(surfaceFormat))
        return D3DERR_NOTAVAILABLE;
    // With maxSamples 4, types 2, 3 and 4 pass and 8 fails; NONE passes for any accepted format.
    if (multiSample == D3DMULTISAMPLE_NONE)
        return D3D_OK;
    return multiSample >= 2 && DWORD(multiSample) <= limits_.maxSamples ? D3D_OK
                                                                        : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                          D3DFORMAT renderTargetFormat,
                                          D3DFORMAT depthStencilFormat)
{
    if (!validDeviceType(adapter, type))
        return D3DERR_INVALIDCALL;
    // Any depth format matches any back-buffer format; no bit-depth pairing is required.
    return isDisplayFormat(adapterFormat) && isBackBufferFormat(renderTargetFormat) &&
                   isDepthFormat(depthStencilFormat)
               ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps)
{
    if (!validDeviceType(adapter, type) || !caps)
        return D3DERR_INVALIDCALL;
    *caps = deviceCaps(type, limits_);
    return D3D_OK;
}

HRESULT Direct3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                DWORD behaviourFlags, D3DPRESENT_PARAMETERS* presentParams,
                                IDirect3DDevice8** device)
{
    // The null check comes first so *device can be cleared at once; every later failure leaves it
    // null.
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    const DWORD processing = behaviourFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                               D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                               D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one vertex-processing mode; hardware kinds only where the device has them.
    const bool oneMode = processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING ||
                         processing == D3DCREATE_HARDWARE_VERTEXPROCESSING ||
                         processing == D3DCREATE_MIXED_VERTEXPROCESSING;
    const D3DCAPS8 caps = deviceCaps(type, limits_);
    const bool hardware = caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // HARDWARE with PUREDEVICE passes when the caps report hardware transform and lighting; MIXED
    // with PUREDEVICE, or SOFTWARE together with HARDWARE, fails.
    if (!validDeviceType(adapter, type) || !presentParams || !oneMode ||
        (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hardware) ||
        ((behaviourFlags & D3DCREATE_PUREDEVICE) &&
         processing != D3DCREATE_HARDWARE_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    // The presentation parameters' window wins; the focus window is the fallback.
    HWND window = presentParams->hDeviceWindow ? presentParams->hDeviceWindow : focusWindow;
    const D3DDEVICE_CREATION_PARAMETERS creation{adapter, type, focusWindow, behaviourFlags};
    // result is passed by reference to Device::create, and whatever it holds afterwards is what
    // CreateDevice returns.
    HRESULT result = D3DERR_INVALIDCALL;
    *device = Device::create(this, caps, creation, window, *presentParams, result);
    return result;
}

}  // namespace d3d8

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    // A mismatched SDK version returns null before SDL is touched.
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return d3d8::Direct3D8::create();
}
