/*
 * A fake Direct3D 8 device for tests, which keeps each call as a text line in calls_ and answers
 * it from in-memory state. Draw calls also store their primitive type, primitive count, current
 * vertex shader and any client vertex and index bytes in draws_. Every Set* call goes through
 * setState, which either applies a closure at once or appends it to the state block being
 * recorded; ApplyStateBlock replays those closures in order. Bound textures, streams and index
 * buffers are reference counted through setHeld, and a block being recorded takes its own extra
 * reference through holdForBlock. The fields createResult, resetResult, cooperativeLevel,
 * failingRenderTarget and texturesWithoutSurfaces let a test force failures or change how
 * resources are created.
 */
#include "tests/support/trace_device.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/d3d8/format_info.h"
#include "platform/d3d8/fvf_layout.h"

namespace lftest {
namespace {

// Formats with %g, which uses at most six significant digits and switches to exponent form for
// large or small values. For example, 0.5 gives "0.5" and 1e7 gives "1e+07". Any %g output fits in
// 32 bytes.
std::string num(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Wraps the values in braces, separated by single spaces, so {1, 2.5} gives "{1 2.5}". A count of
// 0 gives "{}".
std::string floats(const float* values, std::size_t count)
{
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? " " : "") + num(values[i]);
    return text + "}";
}

// Prints all 16 elements by walking from _11, which relies on the 4x4 members being laid out one
// after another row by row. A null pointer prints "null".
std::string text(const D3DMATRIX* m) { return m ? floats(&m->_11, 16) : "null"; }
// Integer fields go through to_string and the depth range through num, so a 640x480 full-depth
// viewport prints "{0 0 640 480 0 1}".
std::string text(const D3DVIEWPORT8* v)
{
    if (!v)
        return "null";
    return "{" + std::to_string(v->X) + " " + std::to_string(v->Y) + " " +
           std::to_string(v->Width) + " " + std::to_string(v->Height) + " " + num(v->MinZ) + " " +
           num(v->MaxZ) + "}";
}
// Treats the whole struct as a float array starting at Diffuse.r. This holds because D3DMATERIAL8
// is four colour values plus Power, which is 17 floats.
std::string text(const D3DMATERIAL8* m)
{
    return m ? floats(&m->Diffuse.r, sizeof(D3DMATERIAL8) / sizeof(float)) : "null";
}
// Prints Type first, then every float after it. Subtracting one DWORD leaves the 25 floats that
// follow Type. substr(1) drops the opening brace that floats adds, so one pair of braces wraps the
// whole light, as in "{3 1 1 1 ...}".
std::string text(const D3DLIGHT8* l)
{
    if (!l)
        return "null";
    return "{" + std::to_string(l->Type) + " " +
           floats(&l->Diffuse.r, (sizeof(D3DLIGHT8) - sizeof(DWORD)) / sizeof(float)).substr(1);
}
// Fields print in left, top, right, bottom order.
std::string text(const RECT* r)
{
    if (!r)
        return "null";
    return "{" + std::to_string(r->left) + " " + std::to_string(r->top) + " " +
           std::to_string(r->right) + " " + std::to_string(r->bottom) + "}";
}
// Prints each rectangle as x1 y1 x2 y2 inside one outer pair of braces. A null array prints "null"
// even when count is nonzero, and a count of 0 gives "{}".
std::string text(const D3DRECT* rects, DWORD count)
{
    if (!rects)
        return "null";
    std::string out = "{";
    for (DWORD i = 0; i < count; ++i)
        out += std::string(i ? " " : "") + "{" + std::to_string(rects[i].x1) + " " +
               std::to_string(rects[i].y1) + " " + std::to_string(rects[i].x2) + " " +
               std::to_string(rects[i].y2) + "}";
    return out + "}";
}

// Always prints eight uppercase digits after 0x, so 255 gives "0x000000FF".
std::string hex(DWORD value)
{
    char out[16];
    std::snprintf(out, sizeof out, "0x%08X", value);
    return out;
}

// Declaration tokens up to and including the end token.
std::size_t declarationLength(const DWORD* tokens)
{
    // The declaration must contain a D3DVSD_END token, because the loop stops only when it finds
    // one.
    std::size_t n = 0;
    while (tokens[n] != D3DVSD_END())
        ++n;
    // Adding 1 makes the end token part of the logged text, so a declaration of two tokens plus
    // END gives a length of 3.
    return n + 1;
}

}  // namespace

// The device owns one reference to each of backBuffer_ and autoDepth_. The renderTarget_ and
// depthStencil_ slots take a second reference each, so setTarget can later release a slot without
// destroying the surfaces created here. The default viewport covers the whole back buffer with
// depth 0 to 1.
TraceDevice::TraceDevice(UINT width, UINT height, D3DFORMAT backBufferFormat)
{
    backBuffer_ = new MemorySurface(this, "backbuffer", nullptr, width, height, backBufferFormat,
                                    D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    autoDepth_ = new MemorySurface(this, "autodepth", nullptr, width, height, D3DFMT_D24S8,
                                   D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
    // This extra reference belongs to the slot and is dropped when SetRenderTarget swaps the slot
    // or when the destructor runs.
    renderTarget_ = backBuffer_;
    renderTarget_->AddRef();
    depthStencil_ = autoDepth_;
    depthStencil_->AddRef();
    viewport_ = {0, 0, width, height, 0.0f, 1.0f};

    // The caps advertise a pure hardware T&L device with vertex shader 1.1, pixel shader 1.4, and
    // 8 texture stages, which matches the stage limit of 8 that SetTexture and
    // SetTextureStageState enforce.
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_COLORWRITEENABLE;
    caps.RasterCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_WFOG;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR |
                             D3DPTFILTERCAPS_MIPFLINEAR;
    caps.CubeTextureFilterCaps = caps.TextureFilterCaps;
    caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
    caps.MaxAnisotropy = 1;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxStreams = 16;
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    caps.MaxVertexShaderConst = 96;
    caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    caps.MaxPixelShaderValue = 8.0f;
}

// Releases references in layers: first those owned by state blocks, then those owned by the bound
// slots, then the creation references of the two built-in surfaces. renderTarget_ is released
// without a null check because SetRenderTarget only replaces it with a non-null surface.
TraceDevice::~TraceDevice()
{
    // recording_ can still hold references if the device is destroyed between BeginStateBlock and
    // EndStateBlock.
    releaseHeld(recording_);
    for (auto& [token, block] : stateBlocks_)
        releaseHeld(block);
    for (auto& [stage, texture] : textures_)
        if (texture)
            texture->Release();
    for (auto& [stream, source] : streams_)
        if (source.first)
            source.first->Release();
    if (indices_)
        indices_->Release();
    renderTarget_->Release();
    if (depthStencil_)
        depthStencil_->Release();
    backBuffer_->Release();
    autoDepth_->Release();
}

// Every D3D method below logs exactly one line through here, including calls that fail validation,
// so tests can check the order of calls.
void TraceDevice::record(std::string line) { calls_.push_back(std::move(line)); }

// Empties only the call log and the draw list. Device state, state blocks and the name and handle
// counters stay as they are.
void TraceDevice::clearCalls()
{
    calls_.clear();
    draws_.clear();
}

// Matches on the method name followed by "(", so callsTo("SetTexture") does not pick up
// "SetTextureStageState(...)" lines.
std::vector<std::string> TraceDevice::callsTo(const std::string& method) const
{
    std::vector<std::string> found;
    for (const std::string& line : calls_)
        if (line.compare(0, method.size() + 1, method + "(") == 0)
            found.push_back(line);
    return found;
}

// While a block is being recorded, Set* calls go into the block only, as Direct3D records
// them without applying them.
void TraceDevice::setState(std::function<void()> apply)
{
    // Each closure holds copies of its arguments, so a replayed block uses the values as they were
    // at record time.
    if (recordingBlock_)
        recording_.calls.push_back(std::move(apply));
    else
        apply();
}

// The block needs its own reference so the object stays alive for a later ApplyStateBlock even if
// the caller releases it first. Null objects, and any call made while no block is recording, add
// nothing.
void TraceDevice::holdForBlock(IUnknown* object)
{
    if (recordingBlock_ && object) {
        object->AddRef();
        recording_.held.push_back(object);
    }
}

// Clearing the list means a second call on the same block releases nothing more.
void TraceDevice::releaseHeld(StateBlock& block)
{
    for (IUnknown* object : block.held)
        object->Release();
    block.held.clear();
}

// One counter serves every kind, so if it stands at 3, CreateTexture names its object "texture#3"
// and a following CreateVertexBuffer names its buffer "vb#4".
std::string TraceDevice::nextName(const char* kind) { return kind + ("#" + std::to_string(nextId_++)); }

// Gives the caller its own reference, as COM getters must. A null out pointer is rejected. A null
// object stores null and returns D3DERR_NOTFOUND.
template <class T>
HRESULT TraceDevice::handOut(T* object, T** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    if (object)
        object->AddRef();
    *out = object;
    return object ? D3D_OK : D3DERR_NOTFOUND;
}

// AddRef runs before Release so that passing the surface already in the slot never drops its count
// to zero partway through the swap.
void TraceDevice::setTarget(IDirect3DSurface8*& slot, IDirect3DSurface8* surface)
{
    if (surface)
        surface->AddRef();
    if (slot)
        slot->Release();
    slot = surface;
}

// Uses the same AddRef-then-Release order as setTarget, for the texture, stream and index slots
// that are stored as IUnknown.
void TraceDevice::setHeld(IUnknown*& slot, IUnknown* object)
{
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}

// A state that was never set reads as 0, not as the Direct3D default.
DWORD TraceDevice::renderState(D3DRENDERSTATETYPE state) const
{
    const auto found = renderStates_.find(state);
    return found == renderStates_.end() ? 0 : found->second;
}

// Looked up by the (stage, type) pair, and a pair that was never set reads as 0.
DWORD TraceDevice::textureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const
{
    const auto found = stageStates_.find({stage, type});
    return found == stageStates_.end() ? 0 : found->second;
}

// Returns a borrowed pointer without AddRef, for test inspection. The downcast is valid because
// SetTexture only stores IDirect3DBaseTexture8 pointers in textures_.
IDirect3DBaseTexture8* TraceDevice::texture(DWORD stage) const
{
    const auto found = textures_.find(stage);
    return found == textures_.end() ? nullptr
                                    : static_cast<IDirect3DBaseTexture8*>(found->second);
}

// A transform that was never set reads as the identity matrix, with 1 on the diagonal and 0
// elsewhere.
D3DMATRIX TraceDevice::transform(D3DTRANSFORMSTATETYPE state) const
{
    const auto found = transforms_.find(state);
    if (found != transforms_.end())
        return found->second;
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    return identity;
}

// Tests change cooperativeLevel to simulate a lost device. A successful Reset sets it back to
// D3D_OK.
HRESULT TraceDevice::TestCooperativeLevel()
{
    record("TestCooperativeLevel()");
    return cooperativeLevel;
}

// Reports a fixed 256 MiB, since 256 << 20 is 268435456 bytes.
UINT TraceDevice::GetAvailableTextureMem()
{
    record("GetAvailableTextureMem()");
    return 256u << 20;
}

// There is no IDirect3D8 object behind this device, so the call always fails and clears the out
// pointer when one is given.
HRESULT TraceDevice::GetDirect3D(IDirect3D8** d3d)
{
    record("GetDirect3D()");
    if (d3d)
        *d3d = nullptr;
    return D3DERR_INVALIDCALL;
}

HRESULT TraceDevice::GetDeviceCaps(D3DCAPS8* out)
{
    record("GetDeviceCaps()");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = caps;
    return D3D_OK;
}

// The mode comes from the back buffer created in the constructor, not from the current render
// target, and uses a fixed refresh rate of 60.
HRESULT TraceDevice::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    record("GetDisplayMode()");
    if (!mode)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    backBuffer_->GetDesc(&desc);
    *mode = {desc.Width, desc.Height, 60, desc.Format};
    return D3D_OK;
}

// Reports adapter 0, a HAL device, no focus window and hardware vertex processing.
HRESULT TraceDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    record("GetCreationParameters()");
    if (!parameters)
        return D3DERR_INVALIDCALL;
    *parameters = {0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING};
    return D3D_OK;
}

// Reset does not resize the back buffer or clear any state. It logs the requested size and returns
// resetResult, and only a successful result brings the cooperative level back to D3D_OK.
HRESULT TraceDevice::Reset(D3DPRESENT_PARAMETERS* presentParams)
{
    record(presentParams ? "Reset(" + std::to_string(presentParams->BackBufferWidth) + "x" +
                               std::to_string(presentParams->BackBufferHeight) + ")"
                         : "Reset(null)");
    if (!presentParams)
        return D3DERR_INVALIDCALL;
    if (SUCCEEDED(resetResult))
        cooperativeLevel = D3D_OK;
    return resetResult;
}

// Any cooperativeLevel other than D3D_OK makes Present return D3DERR_DEVICELOST, whichever failure
// code the test stored.
HRESULT TraceDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND window,
                             const RGNDATA* dirtyRegion)
{
    record("Present(" + text(sourceRect) + ", " + text(destRect) + ", " +
           (window ? "window" : "null") + ", " + (dirtyRegion ? "region" : "null") + ")");
    return cooperativeLevel == D3D_OK ? D3D_OK : D3DERR_DEVICELOST;
}

// Only back buffer 0 exists. The buffer type is logged but not checked.
HRESULT TraceDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out)
{
    record("GetBackBuffer(" + std::to_string(index) + ", " + std::to_string(type) + ")");
    if (index != 0)
        return D3DERR_INVALIDCALL;
    return handOut<IDirect3DSurface8>(backBuffer_, out);
}

// Every Create* method takes its name before validating, so a rejected call still uses up a
// counter value and shows its would-be name in the log. Argument checks come first, then the
// createResult failure injection, and the new object is handed out without an AddRef here.
HRESULT TraceDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                   D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** out)
{
    const std::string name = nextName("texture");
    record("CreateTexture(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
           std::to_string(levels) + ", " + std::to_string(usage) + ", " + std::to_string(format) +
           ", " + std::to_string(pool) + ") -> " + name);
    if (!out || width == 0 || height == 0 || !d3d8::isKnownFormat(format))
        return D3DERR_INVALIDCALL;
    if (FAILED(createResult))
        return createResult;
    auto* texture = new MemoryTexture(this, name, width, height, levels, usage, format, pool);
    // Tests set texturesWithoutSurfaces to have dropSurfaces applied to every new 2D texture.
    if (texturesWithoutSurfaces)
        texture->dropSurfaces();
    *out = texture;
    return D3D_OK;
}

HRESULT TraceDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DCubeTexture8** out)
{
    const std::string name = nextName("cube");
    record("CreateCubeTexture(" + std::to_string(edge) + ", " + std::to_string(levels) + ", " +
           std::to_string(usage) + ", " + std::to_string(format) + ", " + std::to_string(pool) +
           ") -> " + name);
    // Cube textures check only the edge length, the format and the out pointer.
    if (!out || edge == 0 || !d3d8::isKnownFormat(format))
        return D3DERR_INVALIDCALL;
    if (FAILED(createResult))
        return createResult;
    *out = new MemoryCubeTexture(this, name, edge, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT TraceDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer8** out)
{
    const std::string name = nextName("vb");
    record("CreateVertexBuffer(" + std::to_string(length) + ", " + std::to_string(usage) + ", " +
           hex(fvf) + ", " + std::to_string(pool) + ") -> " + name);
    // Vertex buffers accept any FVF and usage. The FVF is kept in the description and logged in
    // hex.
    if (!out || length == 0)
        return D3DERR_INVALIDCALL;
    if (FAILED(createResult))
        return createResult;
    *out = new MemoryVertexBuffer(
        this, name, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
    return D3D_OK;
}

HRESULT TraceDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DIndexBuffer8** out)
{
    const std::string name = nextName("ib");
    record("CreateIndexBuffer(" + std::to_string(length) + ", " + std::to_string(usage) + ", " +
           std::to_string(format) + ", " + std::to_string(pool) + ") -> " + name);
    // Only the 16-bit and 32-bit index formats are accepted.
    if (!out || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    if (FAILED(createResult))
        return createResult;
    *out = new MemoryIndexBuffer(this, name,
                                 {format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
    return D3D_OK;
}

HRESULT TraceDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                        D3DMULTISAMPLE_TYPE multiSample, BOOL lockable,
                                        IDirect3DSurface8** out)
{
    const std::string name = nextName("surface");
    record("CreateRenderTarget(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
           std::to_string(format) + ", " + std::to_string(multiSample) + ", " +
           std::to_string(lockable) + ") -> " + name);
    if (!out || width == 0 || height == 0 || !d3d8::isKnownFormat(format))
        return D3DERR_INVALIDCALL;
    if (FAILED(createResult))
        return createResult;
    *out = new MemorySurface(this, name, nullptr, width, height, format, D3DUSAGE_RENDERTARGET,
                             D3DPOOL_DEFAULT, multiSample);
    return D3D_OK;
}

HRESULT TraceDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multiSample,
                                               IDirect3DSurface8** out)
{
    const std::string name = nextName("surface");
    record("CreateDepthStencilSurface(" + std::to_string(width) + ", " + std::to_string(height) +
           ", " + std::to_string(format) + ", " + std::to_string(multiSample) + ") -> " + name);
    // Requires a format that formatInfo marks as depth, which is stricter than the known-format
    // check the other surfaces use.
    if (!out || width == 0 || height == 0 || !d3d8::formatInfo(format).depth)
        return D3DERR_INVALIDCALL;
    if (FAILED(createResult))
        return createResult;
    *out = new MemorySurface(this, name, nullptr, width, height, format, D3DUSAGE_DEPTHSTENCIL,
                             D3DPOOL_DEFAULT, multiSample);
    return D3D_OK;
}

HRESULT TraceDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                        IDirect3DSurface8** out)
{
    const std::string name = nextName("surface");
    record("CreateImageSurface(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
           std::to_string(format) + ") -> " + name);
    if (!out || width == 0 || height == 0 || !d3d8::isKnownFormat(format))
        return D3DERR_INVALIDCALL;
    if (FAILED(createResult))
        return createResult;
    *out = new MemorySurface(this, name, nullptr, width, height, format, 0, D3DPOOL_SYSTEMMEM);
    return D3D_OK;
}

// Nothing is copied. Only the first RECT is printed, whatever the count, and the call succeeds
// whenever both surfaces are non-null.
HRESULT TraceDevice::CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                               IDirect3DSurface8* destination, const POINT* points)
{
    record("CopyRects(" + resourceName(source) + ", " + (rects ? text(rects) : "null") + ", " +
           std::to_string(count) + ", " + resourceName(destination) + ", " +
           (points ? "points" : "null") + ")");
    return source && destination ? D3D_OK : D3DERR_INVALIDCALL;
}

// Logs the call and checks only that both textures are non-null. No texels move.
HRESULT TraceDevice::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination)
{
    record("UpdateTexture(" + resourceName(source) + ", " + resourceName(destination) + ")");
    return source && destination ? D3D_OK : D3DERR_INVALIDCALL;
}

// A test can make one specific surface fail by storing it in failingRenderTarget, and that check
// runs before any slot changes. This call does not go through setState, so it takes effect at once
// even while a block is recording.
HRESULT TraceDevice::SetRenderTarget(IDirect3DSurface8* renderTarget,
                                     IDirect3DSurface8* depthStencil)
{
    record("SetRenderTarget(" + resourceName(renderTarget) + ", " + resourceName(depthStencil) +
           ")");
    if (renderTarget && renderTarget == failingRenderTarget)
        return D3DERR_INVALIDCALL;
    // A null colour target keeps the current one; the depth surface is always replaced.
    if (renderTarget)
        setTarget(renderTarget_, renderTarget);
    // Passing null clears depthStencil_, which is why the destructor and GetDepthStencilSurface
    // allow it to be empty.
    setTarget(depthStencil_, depthStencil);
    D3DSURFACE_DESC desc;
    // Resets the viewport to the full size of the current colour target, so a 256x128 target gives
    // {0 0 256 128 0 1}.
    renderTarget_->GetDesc(&desc);
    viewport_ = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    return D3D_OK;
}

HRESULT TraceDevice::GetRenderTarget(IDirect3DSurface8** out)
{
    record("GetRenderTarget()");
    return handOut(renderTarget_, out);
}

HRESULT TraceDevice::GetDepthStencilSurface(IDirect3DSurface8** out)
{
    record("GetDepthStencilSurface()");
    // Returns D3DERR_NOTFOUND when the depth surface has been cleared.
    return handOut(depthStencil_, out);
}

// Scene calls are only logged, and BeginScene/EndScene pairing is not checked.
HRESULT TraceDevice::BeginScene()
{
    record("BeginScene()");
    return D3D_OK;
}

HRESULT TraceDevice::EndScene()
{
    record("EndScene()");
    return D3D_OK;
}

// Clear changes nothing. The rectangle list, colour, depth and stencil values appear only in the
// log.
HRESULT TraceDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                           DWORD stencil)
{
    record("Clear(" + std::to_string(count) + ", " + text(rects, count) + ", " +
           std::to_string(flags) + ", " + hex(color) + ", " + num(z) + ", " +
           std::to_string(stencil) + ")");
    return D3D_OK;
}

HRESULT TraceDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    record("SetTransform(" + std::to_string(state) + ", " + text(matrix) + ")");
    if (!matrix)
        return D3DERR_INVALIDCALL;
    // The matrix is copied before being deferred, so the closure never reads the caller's memory
    // after this call returns.
    const D3DMATRIX value = *matrix;
    setState([this, state, value] { transforms_[state] = value; });
    return D3D_OK;
}

// Getters read the live state, so values set during block recording cannot be read back until the
// block is applied.
HRESULT TraceDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    record("GetTransform(" + std::to_string(state) + ")");
    if (!matrix)
        return D3DERR_INVALIDCALL;
    *matrix = transform(state);
    return D3D_OK;
}

HRESULT TraceDevice::SetViewport(const D3DVIEWPORT8* viewport)
{
    record("SetViewport(" + text(viewport) + ")");
    if (!viewport)
        return D3DERR_INVALIDCALL;
    const D3DVIEWPORT8 value = *viewport;
    setState([this, value] { viewport_ = value; });
    return D3D_OK;
}

HRESULT TraceDevice::GetViewport(D3DVIEWPORT8* viewport)
{
    record("GetViewport()");
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT TraceDevice::SetMaterial(const D3DMATERIAL8* material)
{
    record("SetMaterial(" + text(material) + ")");
    if (!material)
        return D3DERR_INVALIDCALL;
    const D3DMATERIAL8 value = *material;
    setState([this, value] { material_ = value; });
    return D3D_OK;
}

HRESULT TraceDevice::GetMaterial(D3DMATERIAL8* material)
{
    record("GetMaterial()");
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = material_;
    return D3D_OK;
}

HRESULT TraceDevice::SetLight(DWORD index, const D3DLIGHT8* light)
{
    record("SetLight(" + std::to_string(index) + ", " + text(light) + ")");
    if (!light)
        return D3DERR_INVALIDCALL;
    const D3DLIGHT8 value = *light;
    setState([this, index, value] { lights_[index] = value; });
    return D3D_OK;
}

// A light that was never applied is an error here, unlike render states, which read as 0.
HRESULT TraceDevice::GetLight(DWORD index, D3DLIGHT8* light)
{
    record("GetLight(" + std::to_string(index) + ")");
    const auto found = lights_.find(index);
    if (!light || found == lights_.end())
        return D3DERR_INVALIDCALL;
    *light = found->second;
    return D3D_OK;
}

HRESULT TraceDevice::LightEnable(DWORD index, BOOL enable)
{
    record("LightEnable(" + std::to_string(index) + ", " + std::to_string(enable) + ")");
    // Any nonzero BOOL is stored as TRUE, so enable = 5 reads back as TRUE.
    setState([this, index, enable] { lightEnabled_[index] = enable ? TRUE : FALSE; });
    return D3D_OK;
}

HRESULT TraceDevice::GetLightEnable(DWORD index, BOOL* enable)
{
    record("GetLightEnable(" + std::to_string(index) + ")");
    // An index that has never been through LightEnable makes the call fail.
    const auto found = lightEnabled_.find(index);
    if (!enable || found == lightEnabled_.end())
        return D3DERR_INVALIDCALL;
    *enable = found->second;
    return D3D_OK;
}

HRESULT TraceDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    record("SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")");
    // Neither the state nor the value is validated.
    setState([this, state, value] { renderStates_[state] = value; });
    return D3D_OK;
}

HRESULT TraceDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    record("GetRenderState(" + std::to_string(state) + ")");
    if (!value)
        return D3DERR_INVALIDCALL;
    *value = renderState(state);
    return D3D_OK;
}

// Nested recording is rejected. recording_ starts empty, so only calls made from here to
// EndStateBlock enter the block.
HRESULT TraceDevice::BeginStateBlock()
{
    record("BeginStateBlock()");
    if (recordingBlock_)
        return D3DERR_INVALIDCALL;
    recordingBlock_ = true;
    recording_ = {};
    return D3D_OK;
}

// A missing recording or a null token is logged without a token and rejected, and recording
// continues.
HRESULT TraceDevice::EndStateBlock(DWORD* token)
{
    if (!recordingBlock_ || !token) {
        record("EndStateBlock()");
        return D3DERR_INVALIDCALL;
    }
    recordingBlock_ = false;
    *token = nextStateBlock_++;
    stateBlocks_[*token] = std::move(recording_);
    // Resetting after the move leaves recording_ empty for certain, while the block's held
    // references now belong to the stored entry.
    recording_ = {};
    record("EndStateBlock() -> " + std::to_string(*token));
    return D3D_OK;
}

// Replays the closures in recorded order by calling them directly, not through setState. Texture
// and buffer closures go through setHeld again, so the bound slots gain their own references.
// Applying while recording is rejected.
HRESULT TraceDevice::ApplyStateBlock(DWORD token)
{
    record("ApplyStateBlock(" + std::to_string(token) + ")");
    const auto found = stateBlocks_.find(token);
    if (found == stateBlocks_.end() || recordingBlock_)
        return D3DERR_INVALIDCALL;
    for (const auto& apply : found->second.calls)
        apply();
    return D3D_OK;
}

// Only checks that the token exists. The block's values are not refreshed from current state.
HRESULT TraceDevice::CaptureStateBlock(DWORD token)
{
    record("CaptureStateBlock(" + std::to_string(token) + ")");
    return stateBlocks_.count(token) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT TraceDevice::DeleteStateBlock(DWORD token)
{
    record("DeleteStateBlock(" + std::to_string(token) + ")");
    const auto found = stateBlocks_.find(token);
    if (found == stateBlocks_.end())
        return D3DERR_INVALIDCALL;
    // Only the block's own references are released. Slots bound by earlier applies keep theirs.
    releaseHeld(found->second);
    stateBlocks_.erase(found);
    return D3D_OK;
}

// An empty stage returns D3D_OK with null, unlike handOut, which reports D3DERR_NOTFOUND. A found
// texture gets an AddRef for the caller.
HRESULT TraceDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** out)
{
    record("GetTexture(" + std::to_string(stage) + ")");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = texture(stage);
    if (*out)
        (*out)->AddRef();
    return D3D_OK;
}

HRESULT TraceDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* value)
{
    record("SetTexture(" + std::to_string(stage) + ", " + resourceName(value) + ")");
    if (stage >= 8)
        return D3DERR_INVALIDCALL;
    // The block's reference is taken when the call is recorded, before the closure is queued.
    holdForBlock(value);
    setState([this, stage, value] { setHeld(textures_[stage], value); });
    return D3D_OK;
}

HRESULT TraceDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    record("GetTextureStageState(" + std::to_string(stage) + ", " + std::to_string(type) + ")");
    // Stages 0 to 7 are valid, matching the 8 blend stages in caps.
    if (!value || stage >= 8)
        return D3DERR_INVALIDCALL;
    *value = textureStageState(stage, type);
    return D3D_OK;
}

HRESULT TraceDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    record("SetTextureStageState(" + std::to_string(stage) + ", " + std::to_string(type) + ", " +
           std::to_string(value) + ")");
    if (stage >= 8)
        return D3DERR_INVALIDCALL;
    setState([this, stage, type, value] { stageStates_[{stage, type}] = value; });
    return D3D_OK;
}

HRESULT TraceDevice::ValidateDevice(DWORD* passCount)
{
    // Always reports one pass and success.
    record("ValidateDevice()");
    if (passCount)
        *passCount = 1;
    return D3D_OK;
}

// Non-UP draws store an empty stride and no byte copies. Start vertex and index arguments appear
// only in the log. Each draw records the vertex shader current at draw time.
HRESULT TraceDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    record("DrawPrimitive(" + std::to_string(type) + ", " + std::to_string(startVertex) + ", " +
           std::to_string(primitiveCount) + ")");
    draws_.push_back({"DrawPrimitive", type, primitiveCount, vertexShader_, 0, {}, {}});
    return D3D_OK;
}

HRESULT TraceDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                          UINT startIndex, UINT primitiveCount)
{
    record("DrawIndexedPrimitive(" + std::to_string(type) + ", " + std::to_string(minIndex) + ", " +
           std::to_string(vertexCount) + ", " + std::to_string(startIndex) + ", " +
           std::to_string(primitiveCount) + ")");
    draws_.push_back({"DrawIndexedPrimitive", type, primitiveCount, vertexShader_, 0, {}, {}});
    return D3D_OK;
}

HRESULT TraceDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                     const void* vertexData, UINT stride)
{
    record("DrawPrimitiveUP(" + std::to_string(type) + ", " + std::to_string(primitiveCount) +
           ", " + (vertexData ? "data" : "null") + ", " + std::to_string(stride) + ")");
    if (!vertexData || stride == 0)
        return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const BYTE*>(vertexData);
    // The byte count is d3d8::verticesFor's vertex count times stride. If that gives 6 vertices at
    // stride 24, 144 bytes are copied, so tests can inspect the data after the caller's buffer is
    // gone.
    const std::size_t size = std::size_t(d3d8::verticesFor(type, primitiveCount)) * stride;
    draws_.push_back({"DrawPrimitiveUP", type, primitiveCount, vertexShader_, stride,
                      std::vector<BYTE>(bytes, bytes + size), {}});
    return D3D_OK;
}

HRESULT TraceDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex,
                                            UINT vertexCount, UINT primitiveCount,
                                            const void* indexData, D3DFORMAT indexFormat,
                                            const void* vertexData, UINT stride)
{
    record("DrawIndexedPrimitiveUP(" + std::to_string(type) + ", " +
           std::to_string(minVertexIndex) + ", " + std::to_string(vertexCount) + ", " +
           std::to_string(primitiveCount) + ", " + (indexData ? "data" : "null") + ", " +
           std::to_string(indexFormat) + ", " + (vertexData ? "data" : "null") + ", " +
           std::to_string(stride) + ")");
    if (!indexData || !vertexData || stride == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    const auto* vertices = static_cast<const BYTE*>(vertexData);
    const auto* indices = static_cast<const BYTE*>(indexData);
    // Index bytes are the vertex count from verticesFor times 2 for INDEX16 or 4 for INDEX32.
    const std::size_t indexSize = std::size_t(d3d8::verticesFor(type, primitiveCount)) *
                                  (indexFormat == D3DFMT_INDEX16 ? 2 : 4);
    // Vertices are copied from the start of the buffer, including those below minVertexIndex. For
    // example, minVertexIndex 2, vertexCount 4 and stride 16 copy 96 bytes.
    const std::size_t vertexEnd = std::size_t(minVertexIndex + vertexCount) * stride;
    draws_.push_back({"DrawIndexedPrimitiveUP", type, primitiveCount, vertexShader_, stride,
                      std::vector<BYTE>(vertices, vertices + vertexEnd),
                      std::vector<BYTE>(indices, indices + indexSize)});
    return D3D_OK;
}

HRESULT TraceDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function,
                                        DWORD* handle, DWORD usage)
{
    if (!declaration || !handle) {
        record("CreateVertexShader(null)");
        return D3DERR_INVALIDCALL;
    }
    std::ostringstream line;
    line << "CreateVertexShader({";
    // Logs the whole declaration, end token included, as hex. The function token stream is only
    // noted as present or null.
    const std::size_t length = declarationLength(declaration);
    for (std::size_t i = 0; i < length; ++i)
        line << (i ? " " : "") << hex(declaration[i]);
    line << "}, " << (function ? "function" : "null") << ", " << usage << ")";
    if (FAILED(createResult)) {
        record(line.str());
        return createResult;
    }
    // Handles have bit 0 set, which no FVF code has.
    *handle = (nextVertexShader_++ << 1) | 1;
    line << " -> " << *handle;
    record(line.str());
    return D3D_OK;
}

HRESULT TraceDevice::SetVertexShader(DWORD handle)
{
    record("SetVertexShader(" + hex(handle) + ")");
    // Accepts FVF codes and shader handles alike, without validation.
    setState([this, handle] { vertexShader_ = handle; });
    return D3D_OK;
}

HRESULT TraceDevice::GetVertexShader(DWORD* handle)
{
    record("GetVertexShader()");
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = vertexShader_;
    return D3D_OK;
}

HRESULT TraceDevice::DeleteVertexShader(DWORD handle)
{
    record("DeleteVertexShader(" + std::to_string(handle) + ")");
    // Any odd value passes, even one never returned by CreateVertexShader.
    return (handle & 1) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT TraceDevice::SetVertexShaderConstant(DWORD first, const void* data, DWORD count)
{
    // A null data pointer is logged in a short form without a count.
    if (!data) {
        record("SetVertexShaderConstant(" + std::to_string(first) + ", null)");
        return D3DERR_INVALIDCALL;
    }
    const auto* values = static_cast<const float*>(data);
    record("SetVertexShaderConstant(" + std::to_string(first) + ", " +
           floats(values, std::size_t(count) * 4) + ", " + std::to_string(count) + ")");
    // Each register of four floats gets its own closure. For example, first 4 and count 2 set
    // register 4 from values[0..3] and register 5 from values[4..7].
    for (DWORD i = 0; i < count; ++i) {
        std::vector<float> reg(values + i * 4, values + i * 4 + 4);
        setState([this, first, i, reg] { vertexConstants_[first + i] = reg; });
    }
    return D3D_OK;
}

HRESULT TraceDevice::GetVertexShaderConstant(DWORD first, void* data, DWORD count)
{
    record("GetVertexShaderConstant(" + std::to_string(first) + ", " + std::to_string(count) + ")");
    if (!data)
        return D3DERR_INVALIDCALL;
    auto* out = static_cast<float*>(data);
    // Registers that were never set read as four zeros.
    for (DWORD i = 0; i < count; ++i) {
        const auto found = vertexConstants_.find(first + i);
        for (int c = 0; c < 4; ++c)
            out[i * 4 + c] = found == vertexConstants_.end() ? 0.0f : found->second[c];
    }
    return D3D_OK;
}

HRESULT TraceDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    record("SetStreamSource(" + std::to_string(stream) + ", " + resourceName(buffer) + ", " +
           std::to_string(stride) + ")");
    // No stream limit is checked here. A null buffer clears the slot and releases the previous
    // buffer.
    holdForBlock(buffer);
    setState([this, stream, buffer, stride] {
        auto& slot = streams_[stream];
        setHeld(slot.first, buffer);
        slot.second = stride;
    });
    return D3D_OK;
}

HRESULT TraceDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride)
{
    record("GetStreamSource(" + std::to_string(stream) + ")");
    if (!buffer || !stride)
        return D3DERR_INVALIDCALL;
    // A stream that was never set returns null with stride 0 and still reports D3D_OK.
    const auto found = streams_.find(stream);
    *buffer = found == streams_.end() ? nullptr
                                      : static_cast<IDirect3DVertexBuffer8*>(found->second.first);
    *stride = found == streams_.end() ? 0 : found->second.second;
    if (*buffer)
        (*buffer)->AddRef();
    return D3D_OK;
}

HRESULT TraceDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex)
{
    record("SetIndices(" + resourceName(buffer) + ", " + std::to_string(baseVertexIndex) + ")");
    holdForBlock(buffer);
    // The buffer and base vertex index are updated together in one closure, so a replayed block
    // restores both.
    setState([this, buffer, baseVertexIndex] {
        setHeld(indices_, buffer);
        baseVertexIndex_ = baseVertexIndex;
    });
    return D3D_OK;
}

HRESULT TraceDevice::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex)
{
    record("GetIndices()");
    if (!buffer || !baseVertexIndex)
        return D3DERR_INVALIDCALL;
    *buffer = static_cast<IDirect3DIndexBuffer8*>(indices_);
    *baseVertexIndex = baseVertexIndex_;
    // The caller gets its own reference when a buffer is bound.
    if (*buffer)
        (*buffer)->AddRef();
    return D3D_OK;
}

HRESULT TraceDevice::CreatePixelShader(const DWORD* function, DWORD* handle)
{
    if (!function || !handle) {
        record("CreatePixelShader(null)");
        return D3DERR_INVALIDCALL;
    }
    // Only the first function token is logged.
    if (FAILED(createResult)) {
        record("CreatePixelShader(" + hex(function[0]) + ")");
        return createResult;
    }
    *handle = nextPixelShader_++;
    record("CreatePixelShader(" + hex(function[0]) + ") -> " + std::to_string(*handle));
    return D3D_OK;
}

HRESULT TraceDevice::SetPixelShader(DWORD handle)
{
    record("SetPixelShader(" + std::to_string(handle) + ")");
    setState([this, handle] { pixelShader_ = handle; });
    return D3D_OK;
}

HRESULT TraceDevice::GetPixelShader(DWORD* handle)
{
    record("GetPixelShader()");
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = pixelShader_;
    return D3D_OK;
}

HRESULT TraceDevice::DeletePixelShader(DWORD handle)
{
    record("DeletePixelShader(" + std::to_string(handle) + ")");
    // Any nonzero handle below the next one to be issued is accepted, including one already
    // deleted.
    return handle != 0 && handle < nextPixelShader_ ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT TraceDevice::SetPixelShaderConstant(DWORD first, const void* data, DWORD count)
{
    if (!data) {
        record("SetPixelShaderConstant(" + std::to_string(first) + ", null)");
        return D3DERR_INVALIDCALL;
    }
    const auto* values = static_cast<const float*>(data);
    record("SetPixelShaderConstant(" + std::to_string(first) + ", " +
           floats(values, std::size_t(count) * 4) + ", " + std::to_string(count) + ")");
    // Like the vertex constants, each four-float register is a separate closure, and registers
    // that were never set read as zeros.
    for (DWORD i = 0; i < count; ++i) {
        std::vector<float> reg(values + i * 4, values + i * 4 + 4);
        setState([this, first, i, reg] { pixelConstants_[first + i] = reg; });
    }
    return D3D_OK;
}

HRESULT TraceDevice::GetPixelShaderConstant(DWORD first, void* data, DWORD count)
{
    record("GetPixelShaderConstant(" + std::to_string(first) + ", " + std::to_string(count) + ")");
    if (!data)
        return D3DERR_INVALIDCALL;
    auto* out = static_cast<float*>(data);
    for (DWORD i = 0; i < count; ++i) {
        const auto found = pixelConstants_.find(first + i);
        for (int c = 0; c < 4; ++c)
            out[i * 4 + c] = found == pixelConstants_.end() ? 0.0f : found->second[c];
    }
    return D3D_OK;
}

}  // namespace lftest
