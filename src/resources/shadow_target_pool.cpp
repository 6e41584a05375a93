/*
 * Hands out square shadow-map textures, each either a colour render target or a depth-stencil
 * texture, from a pool that grows on demand and keeps every texture it has made. The first acquire
 * settles formats and edge once through decideKindsAndSize. Later acquires scan from a cursor per
 * kind, so an entry comes back only after the renderer rewinds the cursors, and a new entry is
 * made when the scan runs out. select pairs an entry with the shared surface of the other kind,
 * which createDeviceObjects makes the first time that kind is needed. releaseDeviceObjects and
 * createDeviceObjects drop and remake the device objects while the entries keep their size, format
 * and kind.
 */
#include "resources/shadow_target_pool.h"

#include "display/display_context.h"
#include "drawing/overlay.h"
#include "platform/d3dx8/d3dx8.h"
#include "resources/render_target_library.h"
#include "services/error_log.h"
#include "services/singletons.h"

namespace {

// Releases the reference if there is one and nulls the pointer, so a second call, such as the
// destructor after releaseDeviceObjects, does nothing.
template <typename T>
void releaseReference(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

UINT requestedEdge()
{
    // Size code 1 gives 512 and 2 gives 1024; any other code, or no render-target library, gives
    // 256.
    const int code = renderTargetLibrary ? renderTargetLibrary->shadowMapSizeCode() : 0;
    if (code == 1)
        return 512;
    if (code == 2)
        return 1024;
    return 256;
}

}  // namespace

ShadowTargetPool::~ShadowTargetPool()
{
    releaseDeviceObjects();
}

void ShadowTargetPool::decideKindsAndSize()
{
    // Runs once: any nonzero edge, including the failure value 1, means the decision is already
    // made.
    if (edge != 0)
        return;
    const DisplayContext& display = *displayContext;
    levels = display.renderTargetLevels;
    colourFormat_ = display.presentParams.BackBufferFormat;
    depthFormat_ = display.shadowDepthFormat;
    // Sampling a shadow map takes three texture stages.
    if (display.caps.MaxTextureBlendStages < 3 || display.caps.MaxSimultaneousTextures < 3)
        depthFormat_ = D3DFMT_UNKNOWN;

    // The requested edge is kept apart from the decided one, so that a device with neither
    // kind ends with the "nothing usable" edge of 1 instead of an edge no texture can have.
    UINT width = requestedEdge();
    bool depthUsable = false;
    if (depthFormat_ != D3DFMT_UNKNOWN) {
        UINT height = width;
        UINT depthLevels = levels;
        // The check may round the edge, level count and format to what the device supports; the
        // depth kind is kept only when the rounded texture stays square.
        const HRESULT hr = D3DXCheckTextureRequirements(d3dDevice, &width, &height, &depthLevels,
                                                        D3DUSAGE_DEPTHSTENCIL, &depthFormat_, D3DPOOL_DEFAULT);
        if (FAILED(hr) || width != height) {
            depthFormat_ = D3DFMT_UNKNOWN;
        } else {
            edge = width;
            depthUsable = true;
        }
    }

    UINT colourWidth = width;
    UINT colourHeight = width;
    UINT colourLevels = levels;
    const HRESULT hr = D3DXCheckTextureRequirements(d3dDevice, &colourWidth, &colourHeight, &colourLevels,
                                                    D3DUSAGE_RENDERTARGET, &colourFormat_, D3DPOOL_DEFAULT);
    // The colour kind needs a square texture and, when depth is usable, the same edge, because
    // both kinds share one pool size; depth at 512 with colour rounded to 256 drops colour and
    // keeps 512.
    if (FAILED(hr) || colourWidth != colourHeight || (depthUsable && colourWidth != edge))
        colourFormat_ = D3DFMT_UNKNOWN;
    else
        edge = colourWidth;

    if (edge == 0)
        edge = 1;
}

int ShadowTargetPool::acquire(bool preferDepth)
{
    decideKindsAndSize();
    if (edge == 1)
        return -1;

    // Depth is taken when it is the only kind, or when both kinds exist and the caller prefers
    // depth.
    const bool useDepth = depthFormat_ != D3DFMT_UNKNOWN && (colourFormat_ == D3DFMT_UNKNOWN || preferDepth);
    const PoolEntry::Kind kind = useDepth ? PoolEntry::depth : PoolEntry::colour;
    UINT& cursor = useDepth ? depthCursor : colourCursor;
    // The cursor moves past every entry it looks at, of either kind, so until the rewind each
    // entry is returned at most once.
    while (cursor < entries.size()) {
        const UINT index = cursor++;
        if (entries[index].kind == kind)
            return static_cast<int>(index);
    }

    PoolEntry entry;
    entry.size = edge;
    entry.levels = levels;
    entry.format = useDepth ? depthFormat_ : colourFormat_;
    entry.kind = kind;
    entries.push_back(entry);
    // A texture that cannot be made leaves no entry behind.
    if (!createTexture(entries.back())) {
        entries.pop_back();
        return -1;
    }
    const int index = static_cast<int>(entries.size() - 1);
    // The new entry is in use this frame, so the cursor moves past it; the other kind's cursor
    // will skip it by kind.
    cursor = static_cast<UINT>(entries.size());

    // A depth entry is drawn with the shared colour surface and a colour entry with the shared
    // depth surface; the first entry of a kind asks createDeviceObjects for its partner surface.
    bool& sharedNeeded = useDepth ? sharedColourNeeded : sharedDepthNeeded;
    if (!sharedNeeded) {
        sharedNeeded = true;
        createDeviceObjects();
    }
    return index;
}

bool ShadowTargetPool::createTexture(PoolEntry& entry)
{
    // Depth textures ask for 0 levels, which Direct3D reads as a full mip chain; the usage passed
    // is the entry's kind, whose values are the usage flags.
    const UINT textureLevels = entry.kind == PoolEntry::depth ? 0 : entry.levels;
    HRESULT hr = d3dDevice->CreateTexture(entry.size, entry.size, textureLevels, entry.kind, entry.format,
                                          D3DPOOL_DEFAULT, &entry.texture);
    if (failedResult(hr, "CreateTexture"))
        return false;
    hr = entry.texture->GetSurfaceLevel(0, &entry.surface);
    if (failedResult(hr, "GetSurfaceLevel")) {
        // Without its level-0 surface the texture cannot be drawn into, so both references are
        // dropped.
        releaseEntry(entry);
        return false;
    }
    return true;
}

void ShadowTargetPool::releaseEntry(PoolEntry& entry)
{
    releaseReference(entry.surface);
    releaseReference(entry.texture);
}

bool ShadowTargetPool::select(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return false;
    PoolEntry& entry = entries[static_cast<std::size_t>(index)];
    const bool isColour = entry.kind == PoolEntry::colour;
    IDirect3DSurface8* colour = isColour ? entry.surface : sharedColour;
    IDirect3DSurface8* depth = isColour ? sharedDepth : entry.surface;
    // Fails when the partner surface is missing, for instance when its creation failed.
    if (!(isColour ? sharedDepth : sharedColour))
        return false;
    entry.selected = true;
    if (failedResult(d3dDevice->SetRenderTarget(colour, depth), "SetRenderTarget"))
        return false;
    // Clears both colour and depth of the new target, depth to 1.0, the far end.
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0);
    return true;
}

int ShadowTargetPool::depthBits(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return -1;
    const PoolEntry& entry = entries[static_cast<std::size_t>(index)];
    // An entry whose texture was released or could not be remade reports -1.
    if (!entry.surface)
        return -1;
    switch (entry.format) {
    case D3DFMT_D32:
        return 32;
    case D3DFMT_D15S1:
        return 15;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        return 24;
    case D3DFMT_D16:
        return 16;
    // Colour formats have no depth bits and give 0.
    default:
        return 0;
    }
}

void ShadowTargetPool::copyTexture(IDirect3DBaseTexture8* texture)
{
    // Corners sit half a pixel back so texel centres fall on pixel centres; for edge 512 the quad
    // spans -0.5 to 511.5 and covers pixels 0 to 511.
    const float far = static_cast<float>(edge) - 0.5f;
    const TexturedScreenVertex quad[4] = {
        {-0.5f, -0.5f, 1.0f, 1.0f, 0.0f, 0.0f},
        {far, -0.5f, 1.0f, 1.0f, 1.0f, 0.0f},
        {-0.5f, far, 1.0f, 1.0f, 0.0f, 1.0f},
        {far, far, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    OverlayStates::instance().apply(0);
    d3dDevice->SetTexture(0, texture);
    d3dDevice->SetVertexShader(texturedScreenFvf);
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedScreenVertex));
    OverlayStates::instance().apply(1);
}

void ShadowTargetPool::releaseDeviceObjects()
{
    // The entries themselves stay, with size, format and kind, so createDeviceObjects can remake
    // their textures.
    releaseReference(sharedColour);
    releaseReference(sharedDepth);
    for (PoolEntry& entry : entries)
        releaseEntry(entry);
}

void ShadowTargetPool::createDeviceObjects()
{
    const D3DPRESENT_PARAMETERS& params = displayContext->presentParams;
    // Failures are only logged; select then refuses any entry that needs the missing surface.
    if (sharedColourNeeded && !sharedColour) {
        const HRESULT hr = d3dDevice->CreateRenderTarget(edge, edge, params.BackBufferFormat, D3DMULTISAMPLE_NONE,
                                                         FALSE, &sharedColour);
        failedResult(hr, "CreateRenderTarget");
    }
    if (sharedDepthNeeded && !sharedDepth) {
        const HRESULT hr = d3dDevice->CreateDepthStencilSurface(edge, edge, params.AutoDepthStencilFormat,
                                                                D3DMULTISAMPLE_NONE, &sharedDepth);
        failedResult(hr, "CreateDepthStencilSurface");
    }
    // Remakes textures dropped by releaseDeviceObjects or lost to an earlier failure; a failure
    // here leaves the entry without a texture.
    for (PoolEntry& entry : entries) {
        if (!entry.texture)
            createTexture(entry);
    }
}
