/*
 * Implements the device over one shared GL context. Device::create validates and completes the
 * presentation parameters, makes the context, reads environment options and builds the implicit
 * back buffer and optional depth surface. Every bound texture, stream, index buffer and target is
 * held with a counted reference through hold(). Reset rebuilds the implicit surfaces only when no
 * default-pool resources other than the device's own remain. Minimising a full-screen window loses
 * the device, and TestCooperativeLevel reports this until Reset succeeds. CopyRects and
 * UpdateTexture work in memory: they read both surfaces back, copy block rows, and write the
 * destination back.
 */
#include "platform/d3d8/device.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d8/buffer.h"
#include "platform/d3d8/format_info.h"
#include "platform/d3d8/gl_object_count.h"
#include "platform/d3d8/texture.h"
#include "platform/win32/sdl_bridge.h"

namespace d3d8 {
namespace {

// This is the same bound deviceCaps puts on texture sides, applied here to the size read from the
// environment.
constexpr unsigned kLargestSize = 8192;

// Returns 0 for an unset, empty, non-decimal, zero or negative value, and for one with trailing
// text, so 0 always means off. "12" gives 12, while "12x", "-3" and "0" give 0.
unsigned positiveNumber(const char* name)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (*end == '\0' && value > 0) ? unsigned(value) : 0;
}

bool isBackBufferFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5;
}

bool isRenderTargetFormat(D3DFORMAT format)
{
    return isBackBufferFormat(format);
}

// Depth formats pass this check too. Each caller sorts them out separately through
// formatInfo(format).depth.
bool isTextureFormat(D3DFORMAT format)
{
    return isKnownFormat(format) && format != D3DFMT_D16_LOCKABLE;
}

// A resource this device made, or null.
Surface* ownSurface(IDirect3DSurface8* surface) { return dynamic_cast<Surface*>(surface); }

// AddRef on the new object comes before Release on the old one, so hold(slot, slot) on an object
// with one reference never destroys it in between. Either side may be null: hold(slot, nullptr)
// just releases.
template <class T>
void hold(T*& slot, T* object)
{
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}

}  // namespace

// Accepts only exactly WIDTHxHEIGHT, because the trailing %c must find nothing. "800x600" makes 2
// conversions and passes, while "800x600p" makes 3 and fails. A side of 0 or above 8192 also
// fails.
std::optional<std::pair<UINT, UINT>> sizeFromEnvironment()
{
    const char* text = std::getenv("LUMENFORGE_SIZE");
    unsigned width = 0, height = 0;
    char rest = 0;
    if (!text || std::sscanf(text, "%ux%u%c", &width, &height, &rest) != 2 || width == 0 ||
        height == 0 || width > kLargestSize || height > kLargestSize)
        return std::nullopt;
    return std::pair<UINT, UINT>{width, height};
}

DeviceOptions DeviceOptions::fromEnvironment()
{
    DeviceOptions options;
    if (const char* dir = std::getenv("LUMENFORGE_CAPTURE"))
        options.captureDirectory = dir;
    options.maxFrames = positiveNumber("LUMENFORGE_MAX_FRAMES");
    options.loseEvery = positiveNumber("LUMENFORGE_LOSE_DEVICE_EVERY");
    if (const char* log = std::getenv("LUMENFORGE_FRAME_LOG"))
        options.frameLog = log;
    // Frame statistics turn on with either a positive stats value or a frame-log path alone.
    options.frameStats = positiveNumber("LUMENFORGE_FRAME_STATS") != 0 || !options.frameLog.empty();
    if (const auto size = sizeFromEnvironment()) {
        options.width = size->first;
        options.height = size->second;
    }
    return options;
}

// On failure this returns null with result set. It is D3DERR_INVALIDCALL for bad parameters, a
// window with no SDL window, or an unsupported multisample type. It is D3DERR_NOTAVAILABLE when no
// GL context can be made, and D3DERR_OUTOFVIDEOMEMORY when the implicit surfaces fail.
Device* Device::create(IDirect3D8* d3d, const D3DCAPS8& caps,
                       const D3DDEVICE_CREATION_PARAMETERS& creation, HWND window,
                       D3DPRESENT_PARAMETERS& params, HRESULT& result)
{
    // Set first, so every early return below reports an invalid call unless it sets something
    // else.
    result = D3DERR_INVALIDCALL;
    SDL_Window* sdl = win32::sdlWindow(window);
    if (!sdl)
        return nullptr;
    int width = 0, height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    // A windowed device takes missing back-buffer values from the window and the desktop.
    if (params.Windowed) {
        if (params.BackBufferWidth == 0)
            params.BackBufferWidth = UINT(width > 0 ? width : 1);
        if (params.BackBufferHeight == 0)
            params.BackBufferHeight = UINT(height > 0 ? height : 1);
        if (params.BackBufferFormat == D3DFMT_UNKNOWN)
            params.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    // Only a windowed device gets defaults above, so a full-screen request with a zero size fails
    // here. More than one back buffer is refused.
    if (!isBackBufferFormat(params.BackBufferFormat) || params.BackBufferWidth == 0 ||
        params.BackBufferHeight == 0 || params.BackBufferWidth > caps.MaxTextureWidth ||
        params.BackBufferHeight > caps.MaxTextureHeight || params.BackBufferCount > 1 ||
        (params.EnableAutoDepthStencil && !formatInfo(params.AutoDepthStencilFormat).depth))
        return nullptr;

    std::shared_ptr<GlContext> gl = createGlContext(sdl);
    if (!gl) {
        result = D3DERR_NOTAVAILABLE;
        return nullptr;
    }
    // Queried only after the context exists, since the query needs a current context. Multisample
    // types are sample counts, so type 1 is refused, as is anything above GL's maximum. For
    // example, 4 passes when GL offers 8.
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (params.MultiSampleType > D3DMULTISAMPLE_TYPE(maxSamples) ||
        params.MultiSampleType == 1)
        return nullptr;

    // Options are read again at each creation. An imposed size larger than the caps is ignored
    // rather than failing the call.
    DeviceOptions options = DeviceOptions::fromEnvironment();
    // The imposed size is written back, so the application sizes everything by it.
    if (options.width && options.width <= caps.MaxTextureWidth &&
        options.height <= caps.MaxTextureHeight) {
        params.BackBufferWidth = options.width;
        params.BackBufferHeight = options.height;
    }
    // If the implicit surfaces fail, Release undoes the construction, and the destructor frees the
    // GL objects made so far.
    auto* device = new Device(gl, d3d, caps, creation, window, std::move(options));
    if (!device->createImplicitSurfaces(params)) {
        device->Release();
        result = D3DERR_OUTOFVIDEOMEMORY;
        return nullptr;
    }
    // Immediate presentation turns the swap interval to 0. Every other value, including the
    // default, syncs to one refresh.
    SDL_GL_SetSwapInterval(params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE
                               ? 0 : 1);
    // Full screen takes the desktop mode, and only when a display exists, so runs without one stay
    // windowed.
    if (!params.Windowed && win32::hasDisplay())
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    result = D3D_OK;
    return device;
}

Device::Device(std::shared_ptr<GlContext> gl, IDirect3D8* d3d, const D3DCAPS8& caps,
               const D3DDEVICE_CREATION_PARAMETERS& creation, HWND window, DeviceOptions options)
    : gl_(std::move(gl)), d3d_(d3d), caps_(caps), creation_(creation), window_(window),
      options_(std::move(options)), windowShown_(win32::hasDisplay())
{
    // The destructor clears this back-pointer, so it is non-null only while this device lives.
    gl_->device = this;
    // The device holds a reference on its Direct3D object, which the destructor releases.
    d3d_->AddRef();
    // Pixel rows transfer tightly packed, with no padding to 4 bytes. A 3-pixel-wide R5G6B5 row is
    // 6 bytes, not 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    setDeviceDefaults(gl_->api);
    glGenFramebuffers(1, &drawFramebuffer_);
    glGenFramebuffers(1, &readFramebuffer_);
    glGenSamplers(GLsizei(samplers_.size()), samplers_.data());
    for (DWORD s = 0; s < kStageCount; ++s)
        glBindSampler(s, samplers_[s]);
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    // Both stream buffers are allocated up front at kStreamBytes with no data. The element-array
    // binding is stored in the vertex array, so the array must be bound before it.
    glGenBuffers(1, &vertexStream_);
    glGenBuffers(1, &indexStream_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexStream_);
    glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexStream_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    // Two framebuffers, the vertex array, the two stream buffers and the samplers.
    countGlObjects(std::int64_t(samplers_.size()) + 5);
    // frameStats_ stays null unless both the option is set and this GL API can count fragments.
    if (options_.frameStats && countsFragments(gl_->api))
        frameStats_ = std::make_unique<FrameStats>(options_.frameLog);
    // The listener captures this, so the destructor removes it first. A windowed device is only
    // marked minimised, not lost.
    minimizeListener_ = win32::addMinimizeListener([this](HWND w, bool minimized) {
        if (w != window_)
            return;
        minimized_ = minimized;
        // Minimising a full-screen device's window loses the device.
        if (minimized && !params_.Windowed)
            lose();
    });
}

Device::~Device()
{
    win32::removeMinimizeListener(minimizeListener_);
    // Made current first, because the deletions below act on whatever context is current.
    gl_->makeCurrent();
    stateBlocks_.clear();
    recording_.reset();
    releaseBindings();
    releaseImplicitSurfaces();
    programs_ = ProgramCache();
    frameStats_.reset();
    glDeleteSamplers(GLsizei(samplers_.size()), samplers_.data());
    glDeleteFramebuffers(1, &drawFramebuffer_);
    glDeleteFramebuffers(1, &readFramebuffer_);
    glDeleteBuffers(1, &vertexStream_);
    glDeleteBuffers(1, &indexStream_);
    glDeleteVertexArrays(1, &vertexArray_);
    // This must mirror the count added in the constructor: the samplers plus five.
    countGlObjects(-(std::int64_t(samplers_.size()) + 5));
    gl_->device = nullptr;
    d3d_->Release();
}

// Also stores params as the current parameters and resets all state, and Reset depends on both.
// Returns false when either surface failed. The surfaces stay assigned, so the caller's release
// path frees them.
bool Device::createImplicitSurfaces(const D3DPRESENT_PARAMETERS& params)
{
    params_ = params;
    const D3DSURFACE_DESC colour{params.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                                 D3DPOOL_DEFAULT,
                                 UINT(formatLevelSize(params.BackBufferFormat,
                                                      params.BackBufferWidth,
                                                      params.BackBufferHeight)),
                                 params.MultiSampleType, params.BackBufferWidth,
                                 params.BackBufferHeight};
    backBuffer_ = new Surface(gl_, colour);
    if (params.EnableAutoDepthStencil) {
        // The depth surface copies the colour description and changes only format, usage and byte
        // size.
        D3DSURFACE_DESC depth = colour;
        depth.Format = params.AutoDepthStencilFormat;
        depth.Usage = D3DUSAGE_DEPTHSTENCIL;
        depth.Size = UINT(formatLevelSize(depth.Format, depth.Width, depth.Height));
        autoDepth_ = new Surface(gl_, depth);
    }
    // A multisampled back buffer also gets a single-sample texture of the same size and format.
    if (params.MultiSampleType != D3DMULTISAMPLE_NONE) {
        glGenTextures(1, &resolveTexture_);
        countGlObjects(1);
        // Unit 15 lies past the eight texture stages the caps report.
        glActiveTexture(GL_TEXTURE0 + 15);
        glBindTexture(GL_TEXTURE_2D, resolveTexture_);
        // A maximum level of 0 makes this one-level texture complete without mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        allocateLevel(gl_->api, GL_TEXTURE_2D, 0, params.BackBufferFormat, params.BackBufferWidth,
                      params.BackBufferHeight);
    }
    // The target slots add one reference each on top of the one from new. Each implicit surface
    // then has a count of 2, the value Reset compares against.
    hold(renderTarget_, backBuffer_);
    hold(depthStencil_, autoDepth_);
    // resetState reads params_, so params_ must be stored first, as done at the top.
    resetState();
    return backBuffer_->valid() && (!autoDepth_ || autoDepth_->valid());
}

// Each slot drops one reference. A surface the application still holds survives with the
// application's count.
void Device::releaseImplicitSurfaces()
{
    hold<Surface>(renderTarget_, nullptr);
    hold<Surface>(depthStencil_, nullptr);
    hold<Surface>(backBuffer_, nullptr);
    hold<Surface>(autoDepth_, nullptr);
    if (resolveTexture_) {
        glDeleteTextures(1, &resolveTexture_);
        countGlObjects(-1);
    }
    // Zeroing the handle makes a second call delete nothing.
    resolveTexture_ = 0;
}

// Leaves every texture, stream and index slot null with its reference released.
void Device::releaseBindings()
{
    for (auto& texture : state_.textures)
        hold<IDirect3DBaseTexture8>(texture, nullptr);
    for (auto& stream : state_.streams)
        hold<IDirect3DVertexBuffer8>(stream.buffer, nullptr);
    hold<IDirect3DIndexBuffer8>(state_.indices, nullptr);
}

void Device::resetState()
{
    releaseBindings();
    // The assignment replaces the bound pointers, so releaseBindings must run first. Otherwise the
    // old objects would keep the device's references.
    state_ = defaultDeviceState(params_.BackBufferWidth, params_.BackBufferHeight);
    // Without an automatic depth buffer, z testing starts off.
    state_.renderStates[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    // Everything is marked dirty and the serials are bumped so the next draw sends all state
    // again. The value 0xFF covers the eight stages.
    dirty_ = kDirtyAll;
    dirtySamplers_ = dirtyTextures_ = 0xFF;
    ++uniformSerial_;
    vertexConstantsChanged(0, kVertexShaderConstants);
    ++pixelConstantSerial_;
}

void Device::lose()
{
    // lossReported_ is cleared only on a fresh loss. Calling lose() again while already lost does
    // not make TestCooperativeLevel report DEVICELOST a second time.
    if (!lost_)
        lossReported_ = false;
    lost_ = true;
}

HRESULT Device::TestCooperativeLevel()
{
    if (!lost_)
        return D3D_OK;
    // The loss is reported at least once, and for as long as the window stays minimised,
    // before the device says it can be reset.
    if (minimized_ || !lossReported_) {
        // While a full-screen window stays minimised, every call returns DEVICELOST. After it is
        // restored, the next call returns DEVICENOTRESET.
        lossReported_ = true;
        return D3DERR_DEVICELOST;
    }
    return D3DERR_DEVICENOTRESET;
}

UINT Device::GetAvailableTextureMem()
{
    // OpenGL has no portable query; the layer reports a fixed 256 MiB.
    return 256u << 20;
}

HRESULT Device::GetDirect3D(IDirect3D8** d3d)
{
    if (!d3d)
        return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *d3d = d3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    if (!mode)
        return D3DERR_INVALIDCALL;
    // A refresh rate of 0 reports 60 Hz. Any format other than R5G6B5 reports X8R8G8B8, so an
    // A8R8G8B8 back buffer gives an X8R8G8B8 mode.
    const UINT refresh = params_.FullScreen_RefreshRateInHz ? params_.FullScreen_RefreshRateInHz : 60;
    *mode = {params_.BackBufferWidth, params_.BackBufferHeight, refresh,
             params_.BackBufferFormat == D3DFMT_R5G6B5 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    if (!parameters)
        return D3DERR_INVALIDCALL;
    *parameters = creation_;
    return D3D_OK;
}

// Reset fails while the application still holds D3DPOOL_DEFAULT resources (or extra
// references to the back buffer or depth surface), as Direct3D 8 requires.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* presentParams)
{
    // Unlike create, zero sizes are not filled in from the window, so a windowed Reset must supply
    // both sizes.
    if (!presentParams || !isBackBufferFormat(presentParams->BackBufferFormat) ||
        presentParams->BackBufferWidth == 0 || presentParams->BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    // A minimised full-screen device cannot be reset until its window is restored.
    if (minimized_ && !params_.Windowed)
        return D3DERR_DEVICELOST;
    gl_->makeCurrent();
    // Bindings and target slots go back to the implicit surfaces first, so only the device's own
    // two references remain on each.
    releaseBindings();
    hold(renderTarget_, backBuffer_);
    hold(depthStencil_, autoDepth_);
    // The implicit surfaces count as the device's own share of the default-pool total. For
    // example, one live D3DPOOL_DEFAULT vertex buffer raises the total above own and refuses the
    // Reset. A surface count above 2 means the application still holds that surface.
    const int own = (backBuffer_ ? 1 : 0) + (autoDepth_ ? 1 : 0);
    const bool surfacesHeld = (backBuffer_ && backBuffer_->referenceCount() > 2) ||
                              (autoDepth_ && autoDepth_->referenceCount() > 2);
    if (gl_->liveDefaultResources > own || surfacesHeld) {
        // A refused Reset leaves the device lost with the loss already reported.
        // TestCooperativeLevel then answers DEVICENOTRESET, unless minimised, until a Reset
        // succeeds.
        lose();
        lossReported_ = true;
        return D3DERR_INVALIDCALL;
    }
    // The old surfaces are gone from here on. If creation fails, the device stays lost with the
    // new surfaces as built.
    releaseImplicitSurfaces();
    if (!createImplicitSurfaces(*presentParams)) {
        lose();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    lost_ = false;
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out)
{
    if (!out || index != 0)
        return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *out = backBuffer_;
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    const bool renderTarget = usage & D3DUSAGE_RENDERTARGET;
    const bool depth = usage & D3DUSAGE_DEPTHSTENCIL;
    // A depth format needs the depth-stencil usage, and the other way round. Render-target and
    // depth textures must live in D3DPOOL_DEFAULT, and scratch is refused. For example, a depth
    // format with usage 0 fails, and A8R8G8B8 as a render target in D3DPOOL_MANAGED fails.
    if (width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
        height > caps_.MaxTextureHeight || !isTextureFormat(format) ||
        formatInfo(format).depth != depth || (renderTarget && !isRenderTargetFormat(format)) ||
        ((renderTarget || depth) && pool != D3DPOOL_DEFAULT) || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    gl_->makeCurrent();
    auto* texture = new Texture(gl_, width, height, levels, usage, format, pool);
    // A texture without valid storage is released, and *out stays null.
    if (!texture->valid()) {
        texture->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = texture;
    return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DCubeTexture8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    const bool renderTarget = usage & D3DUSAGE_RENDERTARGET;
    // Cube textures take no depth formats at all. The edge is checked against the width limit
    // only.
    if (edge == 0 || edge > caps_.MaxTextureWidth || !isTextureFormat(format) ||
        formatInfo(format).depth || (renderTarget && !isRenderTargetFormat(format)) ||
        (renderTarget && pool != D3DPOOL_DEFAULT) || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    gl_->makeCurrent();
    auto* texture = new CubeTexture(gl_, edge, levels, usage, format, pool);
    if (!texture->valid()) {
        texture->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = texture;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** out)
{
    if (!out || length == 0 || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    *out = new VertexBuffer(gl_, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** out)
{
    // Only 16- and 32-bit index formats are accepted.
    if (!out || length == 0 || pool == D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *out = new IndexBuffer(gl_, {format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                   D3DMULTISAMPLE_TYPE multiSample, BOOL,
                                   IDirect3DSurface8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    GLint maxSamples = 0;
    gl_->makeCurrent();
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
        height > caps_.MaxTextureHeight || !isRenderTargetFormat(format) || multiSample == 1 ||
        multiSample > D3DMULTISAMPLE_TYPE(maxSamples))
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                               UINT(formatLevelSize(format, width, height)), multiSample, width,
                               height};
    auto* surface = new Surface(gl_, desc);
    if (!surface->valid()) {
        surface->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = surface;
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    GLint maxSamples = 0;
    gl_->makeCurrent();
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
        height > caps_.MaxTextureHeight || !formatInfo(format).depth || multiSample == 1 ||
        multiSample > D3DMULTISAMPLE_TYPE(maxSamples))
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                               UINT(formatLevelSize(format, width, height)), multiSample, width,
                               height};
    auto* surface = new Surface(gl_, desc);
    if (!surface->valid()) {
        surface->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = surface;
    return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                   IDirect3DSurface8** out)
{
    // Image surfaces live in D3DPOOL_SYSTEMMEM with no usage. They have no validity check, and
    // depth formats and zero sizes are refused.
    if (!out || width == 0 || height == 0 || !isTextureFormat(format) || formatInfo(format).depth)
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM,
                               UINT(formatLevelSize(format, width, height)), D3DMULTISAMPLE_NONE,
                               width, height};
    *out = new Surface(gl_, desc);
    return D3D_OK;
}

// Copies rectangles between surfaces of one format through memory; block formats copy whole
// 4x4 blocks, so their rectangles must lie on block boundaries.
HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                          IDirect3DSurface8* destination, const POINT* points)
{
    // ownSurface refuses surfaces this layer did not make. Copying a surface onto itself is also
    // refused, so source and destination never overlap.
    Surface* src = ownSurface(source);
    Surface* dst = ownSurface(destination);
    if (!src || !dst || src == dst || src->desc().Format != dst->desc().Format)
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& sd = src->desc();
    const D3DSURFACE_DESC& dd = dst->desc();
    const FormatInfo info = formatInfo(sd.Format);
    const RECT whole{0, 0, LONG(sd.Width), LONG(sd.Height)};
    const POINT origin{0, 0};
    // Null rects means one whole-surface copy to the origin, whatever count the caller passed.
    // UpdateTexture passes 0.
    if (!rects)
        count = 1;
    std::vector<BYTE> from, to;
    // The destination is read back too, so its bytes outside the copied rectangles survive the
    // write back.
    if (!src->readBack(from) || !dst->readBack(to))
        return D3DERR_INVALIDCALL;
    const UINT srcPitch = formatPitch(sd.Format, sd.Width);
    const UINT dstPitch = formatPitch(dd.Format, dd.Width);
    // Positions and pitches below count in blocks of b pixels. With b = 1 they count in pixels.
    const LONG b = LONG(info.blockSize);
    for (UINT i = 0; i < count; ++i) {
        const RECT r = rects ? rects[i] : whole;
        // Without points, each rectangle lands at its own position. Without rects, the copy lands
        // at the origin.
        const POINT p = points ? points[i] : (rects ? POINT{r.left, r.top} : origin);
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        // One bad rectangle fails the whole call: empty, outside either surface, or off a block
        // boundary. Earlier rectangles have changed only the local copy, and nothing is written
        // back.
        if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > LONG(sd.Width) ||
            r.bottom > LONG(sd.Height) || p.x < 0 || p.y < 0 || p.x + w > LONG(dd.Width) ||
            p.y + h > LONG(dd.Height) || r.left % b || r.top % b || p.x % b || p.y % b)
            return D3DERR_INVALIDCALL;
        // Width and height round up to whole blocks. In a 4-pixel block format with 8 bytes per
        // block, a 6-pixel-wide rectangle copies 2 blocks, or 16 bytes, per row, for (h + 3) / 4
        // rows.
        const std::size_t rowBytes = std::size_t((w + b - 1) / b) * info.bytesPerBlock;
        for (LONG row = 0; row < (h + b - 1) / b; ++row)
            std::memcpy(to.data() + std::size_t(p.y / b + row) * dstPitch +
                            std::size_t(p.x / b) * info.bytesPerBlock,
                        from.data() + std::size_t(r.top / b + row) * srcPitch +
                            std::size_t(r.left / b) * info.bytesPerBlock,
                        rowBytes);
    }
    // Memory-only destinations are written through a whole-surface LockRect of to.size() bytes.
    // All others are uploaded to GL.
    if (dst->inMemoryOnly()) {
        D3DLOCKED_RECT locked;
        dst->LockRect(&locked, nullptr, 0);
        std::memcpy(locked.pBits, to.data(), to.size());
        dst->UnlockRect();
    } else {
        dst->upload(to.data());
    }
    return D3D_OK;
}

// Copies every level the destination has from the matching source level.
HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination)
{
    if (!source || !destination || source->GetType() != destination->GetType() ||
        destination->GetLevelCount() > source->GetLevelCount())
        return D3DERR_INVALIDCALL;
    // Destination level i comes from source level i + skip. A 9-level source into a 7-level
    // destination gives a skip of 2, so destination level 0 takes source level 2.
    const UINT skip = source->GetLevelCount() - destination->GetLevelCount();
    const UINT faces = source->GetType() == D3DRTYPE_CUBETEXTURE ? 6 : 1;
    for (UINT face = 0; face < faces; ++face)
        for (UINT level = 0; level < destination->GetLevelCount(); ++level) {
            IDirect3DSurface8* from = nullptr;
            IDirect3DSurface8* to = nullptr;
            if (faces == 6) {
                static_cast<IDirect3DCubeTexture8*>(source)->GetCubeMapSurface(
                    D3DCUBEMAP_FACES(face), level + skip, &from);
                static_cast<IDirect3DCubeTexture8*>(destination)->GetCubeMapSurface(
                    D3DCUBEMAP_FACES(face), level, &to);
            } else {
                static_cast<IDirect3DTexture8*>(source)->GetSurfaceLevel(level + skip, &from);
                static_cast<IDirect3DTexture8*>(destination)->GetSurfaceLevel(level, &to);
            }
            // Each level is a whole-surface CopyRects, so the formats must match and the
            // destination must be at least as large. The first failure returns after releasing
            // both surfaces, leaving earlier levels already updated.
            const HRESULT hr = from && to ? CopyRects(from, nullptr, 0, to, nullptr)
                                          : D3DERR_INVALIDCALL;
            // Both surfaces were returned with a reference, which each iteration releases.
            if (from)
                from->Release();
            if (to)
                to->Release();
            if (FAILED(hr))
                return hr;
        }
    return D3D_OK;
}

// A null colour target keeps the current one; the depth surface is replaced (null: none).
// The viewport then covers the whole colour target.
HRESULT Device::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil)
{
    Surface* colour = renderTarget ? ownSurface(renderTarget) : renderTarget_;
    Surface* depth = depthStencil ? ownSurface(depthStencil) : nullptr;
    if (!colour || (depthStencil && !depth) ||
        !(colour->desc().Usage & D3DUSAGE_RENDERTARGET) ||
        (depth && !(depth->desc().Usage & D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    // The depth surface must be at least as large as the colour target and share its multisample
    // type. A 1024x768 depth surface works with an 800x600 target, but not the other way round.
    if (depth && (depth->desc().Width < colour->desc().Width ||
                  depth->desc().Height < colour->desc().Height ||
                  depth->desc().MultiSampleType != colour->desc().MultiSampleType))
        return D3DERR_INVALIDCALL;
    // Holding both keeps the new surfaces alive even if the caller releases its own references.
    hold(renderTarget_, colour);
    hold(depthStencil_, depth);
    // The viewport resets to the whole new target with a depth range of 0 to 1.
    state_.viewport = {0, 0, colour->desc().Width, colour->desc().Height, 0.0f, 1.0f};
    dirty_ |= kDirtyFramebuffer | kDirtyViewport | kDirtyDepthStencil;
    ++uniformSerial_;
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    renderTarget_->AddRef();
    *out = renderTarget_;
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = depthStencil_;
    if (!depthStencil_)
        return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    // Marks that at least one scene began since the last present.
    sceneSincePresent_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

}  // namespace d3d8
