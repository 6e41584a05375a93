/*
 * Owns every render target: slot 0 borrows the device's back buffer and depth surface, slots of a
 * built kind get a render-target texture plus a depth surface, and envmap_size may add a cube map.
 * Sizes, formats and viewports are fixed at creation from "targets.bin", so recreation after a
 * reset reuses them. selectTarget, armClears and the bind methods share per-slot flags: armClears
 * makes a colour clear pending, the first selection spends it and marks the mip chain stale, and
 * the next bind rebuilds the chain.
 */
#include "resources/render_target_library.h"

#include "data/data_archive.h"
#include "data/property_set.h"
#include "display/display_context.h"
#include "platform/d3dx8/d3dx8.h"
#include "resources/texture_library.h"
#include "services/error_log.h"
#include "services/singletons.h"

#include <algorithm>
#include <string>

namespace {

// Always nulls the pointer, so repeat calls on the same field release nothing twice.
template <typename T>
void releaseReference(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

std::int32_t readInt(const PropertySet& set, const std::string& key)
{
    // Pre-set to 0, which is what is returned if getBytes leaves the value untouched.
    std::int32_t value = 0;
    set.getBytes(key, &value, sizeof value);
    return value;
}

bool isBuiltKind(std::int32_t kind)
{
    // Kinds 1 to 7 are the ones targetSizeForKind sizes; any other kind gets no surfaces.
    return kind >= 1 && kind <= 7;
}

}  // namespace

TargetSize targetSizeForKind(std::int32_t kind, UINT backBufferWidth, UINT backBufferHeight)
{
    switch (kind) {
    case 1:
        return {128, 128, false};
    case 2:
        return {256, 256, false};
    case 3:
        return {512, 512, false};
    case 4:
        return {1024, 1024, false};
    case 5:
        return {backBufferWidth, backBufferHeight, true};
    case 6:
        // On 1024 x 768, kind 6 asks for 512 x 384 and kind 7 for 256 x 192.
        return {backBufferWidth >> 1, backBufferHeight >> 1, true};
    case 7:
        return {backBufferWidth >> 2, backBufferHeight >> 2, true};
    default:
        return {};
    }
}

UINT cubeSizeForCode(std::int32_t code)
{
    switch (code) {
    case 1:
        return 64;
    case 2:
        return 128;
    case 3:
        return 256;
    case 4:
        return 512;
    default:
        return 0;
    }
}

RenderTargetLibrary::RenderTargetLibrary()
{
    const D3DPRESENT_PARAMETERS& params = displayContext->presentParams;

    entries.resize(1);
    TargetEntry& backBuffer = entries[0];
    d3dDevice->GetRenderTarget(&backBuffer.colourSurface);
    d3dDevice->GetDepthStencilSurface(&backBuffer.depthSurface);
    backBuffer.clearEnabled = true;
    backBuffer.width = params.BackBufferWidth;
    backBuffer.height = params.BackBufferHeight;

    readSettings();

    letterbox = cinemascope != 0;
    D3DVIEWPORT8& viewport = backBuffer.viewport;
    viewport.X = 0;
    viewport.Width = backBuffer.width;
    // For 1024 x 768 with cinemascope set, the height is (1024 * 9) >> 4 = 576, so Y = (768 - 576)
    // >> 1 = 96; a screen wider than 16:9 is clamped to its full height with Y = 0.
    viewport.Height = letterbox ? (backBuffer.width * 9) >> 4 : backBuffer.height;
    viewport.Height = std::min(viewport.Height, backBuffer.height);
    // The letterboxed picture is centred on the screen.
    viewport.Y = (backBuffer.height - viewport.Height) >> 1;
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;

    // kinds has at least slotCount entries after readSettings, so slots 1 to 4 are each visited in
    // ascending order.
    for (std::size_t i = 1; i < slotCount; ++i)
        createSlot(i, kinds[i]);
    createCubeMap();
    selectTarget(0, 0, false, false);
}

RenderTargetLibrary::RenderTargetLibrary(Detached, std::size_t slots) : entries(slots) {}

RenderTargetLibrary::~RenderTargetLibrary()
{
    for (TargetEntry& target : entries)
        releaseSurfaces(target);
    releaseCubeMap();
}

void RenderTargetLibrary::readSettings()
{
    // Every slot starts as kind 0; if the file's Type is not "Targets", slots 1 to 4 stay empty
    // and the three codes keep their member defaults.
    kinds.assign(slotCount, 0);
    std::vector<BYTE> file;
    dataArchive->fetch("targets.bin", file);
    const PropertySet settings(file.data(), file.size());
    if (settings.get("Type") == "Targets") {
        cinemascope = readInt(settings, "cinemascope");
        shadowMapSize = readInt(settings, "shadow_map_size");
        envmapSize = readInt(settings, "envmap_size");
        // Kinds beyond slot 4 are kept but never built.
        for (std::size_t i = 0; settings.has("target" + std::to_string(i)); ++i) {
            if (i >= kinds.size())
                kinds.resize(i + 1, 0);
            kinds[i] = readInt(settings, "target" + std::to_string(i));
        }
    }
    // Whatever target0 says is overridden: slot 0 is the back buffer.
    kinds[0] = 5;
}

void RenderTargetLibrary::createSlot(std::size_t i, std::int32_t kind)
{
    // An empty or unknown kind drops any surfaces an existing entry holds but neither adds nor
    // removes entries.
    if (!isBuiltKind(kind)) {
        if (i < entries.size())
            releaseSurfaces(entries[i]);
        return;
    }

    const std::size_t previousCount = entries.size();
    if (i < entries.size())
        releaseSurfaces(entries[i]);
    // In the constructor's ascending order this appends up to slot i, leaving a skipped slot as an
    // entry without surfaces.
    entries.resize(i + 1);

    const D3DPRESENT_PARAMETERS& params = displayContext->presentParams;
    const TargetSize requested = targetSizeForKind(kind, params.BackBufferWidth, params.BackBufferHeight);
    TargetEntry& target = entries[i];
    target.width = requested.width;
    target.height = requested.height;
    target.levels = displayContext->renderTargetLevels;
    target.format = params.BackBufferFormat;
    target.depthFormat = params.AutoDepthStencilFormat;
    // The device may want a larger (power-of-two) texture than the picture needs; the
    // viewport keeps the requested size and textureFraction says how much of it is used.
    D3DXCheckTextureRequirements(d3dDevice, &target.width, &target.height, &target.levels,
                                 D3DUSAGE_RENDERTARGET, &target.format, D3DPOOL_DEFAULT);

    // Off-screen letterboxed targets keep the picture at the top.
    D3DVIEWPORT8& viewport = target.viewport;
    viewport.X = 0;
    viewport.Y = 0;
    viewport.Width = requested.width;
    // Only back-buffer-relative kinds are letterboxed: kind 6 on 1024 x 768 gives a 512 x 288
    // viewport. If an 800 x 600 kind 5 is given a 1024 x 1024 texture, textureFraction returns
    // 0.78125 by 0.5859375 without letterbox.
    viewport.Height = (letterbox && requested.relative) ? (requested.width * 9) >> 4 : requested.height;
    viewport.Height = std::min(viewport.Height, requested.height);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;

    // On failure the entries appended for this slot are removed again; an entry that already
    // existed stays without surfaces, which selectTarget and bindTargetTexture skip.
    if (!createSurfaces(target))
        entries.resize(previousCount);
}

bool RenderTargetLibrary::createSurfaces(TargetEntry& target)
{
    // Any reference already held means the entry counts as made, so createDeviceObjects never
    // allocates over live surfaces.
    if (target.colourSurface || target.depthSurface || target.texture)
        return true;

    HRESULT hr = d3dDevice->CreateTexture(target.width, target.height, target.levels, D3DUSAGE_RENDERTARGET,
                                          target.format, D3DPOOL_DEFAULT, &target.texture);
    // failedResult is true for a failing HRESULT; each later failure releases what was made so
    // far, leaving all three references null.
    if (failedResult(hr, "CreateTexture"))
        return false;
    hr = target.texture->GetSurfaceLevel(0, &target.colourSurface);
    if (failedResult(hr, "GetSurfaceLevel")) {
        releaseSurfaces(target);
        return false;
    }
    hr = d3dDevice->CreateDepthStencilSurface(target.width, target.height, target.depthFormat,
                                              D3DMULTISAMPLE_NONE, &target.depthSurface);
    if (failedResult(hr, "CreateDepthStencilSurface")) {
        releaseSurfaces(target);
        return false;
    }
    return true;
}

void RenderTargetLibrary::releaseSurfaces(TargetEntry& target)
{
    releaseReference(target.colourSurface);
    releaseReference(target.texture);
    releaseReference(target.depthSurface);
}

void RenderTargetLibrary::createCubeMap()
{
    cubeSize = cubeSizeForCode(envmapSize);
    if (cubeSize == 0)
        return;
    const D3DPRESENT_PARAMETERS& params = displayContext->presentParams;
    cubeLevels = displayContext->renderTargetLevels;
    cubeFormat = params.BackBufferFormat;
    cubeDepthFormat = params.AutoDepthStencilFormat;
    // May change cubeSize, cubeLevels and cubeFormat; the adjusted values are kept for recreation
    // after a reset.
    D3DXCheckCubeTextureRequirements(d3dDevice, &cubeSize, &cubeLevels, D3DUSAGE_RENDERTARGET, &cubeFormat,
                                     D3DPOOL_DEFAULT);
    createCubeSurfaces();
}

void RenderTargetLibrary::createCubeSurfaces()
{
    if (cube || cubeDepth)
        return;
    HRESULT hr = d3dDevice->CreateCubeTexture(cubeSize, cubeLevels, D3DUSAGE_RENDERTARGET, cubeFormat,
                                              D3DPOOL_DEFAULT, &cube);
    if (failedResult(hr, "CreateCubeTexture"))
        return;
    // A face that cannot be had is reported; the other faces are still fetched.
    for (int face = 0; face < 6; ++face) {
        hr = cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &cubeFaces[face]);
        // A face that fails stays null in cubeFaces, and cubeFace returns null for it.
        failedResult(hr, "GetCubeMapSurface");
    }
    hr = d3dDevice->CreateDepthStencilSurface(cubeSize, cubeSize, cubeDepthFormat, D3DMULTISAMPLE_NONE,
                                              &cubeDepth);
    // Without its depth surface the faces and texture are released as well, so cubeMap() returns
    // null.
    if (failedResult(hr, "CreateDepthStencilSurface"))
        releaseCubeMap();
}

void RenderTargetLibrary::releaseCubeMap()
{
    for (IDirect3DSurface8*& face : cubeFaces)
        releaseReference(face);
    releaseReference(cube);
    releaseReference(cubeDepth);
}

void RenderTargetLibrary::selectTarget(std::size_t index, D3DCOLOR colour, bool clearDepth, bool clearStencil)
{
    // An index out of range or a slot with no colour surface is ignored; current keeps its
    // previous value.
    if (index >= entries.size() || !entries[index].colourSurface)
        return;
    TargetEntry& target = entries[index];
    target.rendered = true;
    d3dDevice->SetRenderTarget(target.colourSurface, target.depthSurface);

    const D3DVIEWPORT8& viewport = target.viewport;
    const LONG left = static_cast<LONG>(viewport.X);
    const LONG right = static_cast<LONG>(viewport.X + viewport.Width);
    const LONG top = static_cast<LONG>(viewport.Y);
    const LONG bottom = static_cast<LONG>(viewport.Y + viewport.Height);
    // Letterbox bars are cleared to black only on the back buffer and only on its first selection
    // in a frame: with Y = 96 on 1024 x 768 they are rows 0-96 and 672-768.
    if (index == 0 && target.clearPending && viewport.Y > 0) {
        const D3DRECT bars[2] = {{left, 0, right, top}, {left, bottom, right, static_cast<LONG>(target.height)}};
        d3dDevice->Clear(2, bars, D3DCLEAR_TARGET, 0, 0.0f, 0);
    }

    // Colour is cleared at most once per armClears; depth clears to 1.0 and stencil to 0 on every
    // selection that asks, within the picture rectangle only.
    const DWORD flags = (target.clearPending ? D3DCLEAR_TARGET : 0u) | (clearDepth ? D3DCLEAR_ZBUFFER : 0u) |
                        (clearStencil ? D3DCLEAR_STENCIL : 0u);
    if (flags != 0) {
        const D3DRECT picture{left, top, right, bottom};
        d3dDevice->Clear(1, &picture, flags, colour, 1.0f, 0);
    }
    target.clearPending = false;
    d3dDevice->SetViewport(&viewport);
    current = index;
}

void RenderTargetLibrary::bindTargetTexture(std::size_t index, DWORD stage)
{
    if (index >= entries.size() || !entries[index].texture)
        return;
    TargetEntry& target = entries[index];
    // A mipmapped target drawn into since the last rebuild has its lower levels regenerated from
    // level 0; the stage is unbound first so the texture is not set while it is filtered.
    if (target.rendered && index > 0 && target.levels != 1) {
        d3dDevice->SetTexture(stage, nullptr);
        D3DXFilterTexture(target.texture, nullptr, D3DX_DEFAULT, D3DX_DEFAULT);
        target.rendered = false;
    }
    d3dDevice->SetTexture(stage, target.texture);
}

void RenderTargetLibrary::bindCubeMap(DWORD stage)
{
    // Same rebuild as bindTargetTexture, keyed on cubeRendered; with no cube the stage is set to
    // null.
    if (cube && cubeRendered && cubeLevels != 1) {
        d3dDevice->SetTexture(stage, nullptr);
        D3DXFilterTexture(cube, nullptr, D3DX_DEFAULT, D3DX_DEFAULT);
        cubeRendered = false;
    }
    d3dDevice->SetTexture(stage, cube);
}

TextureFraction RenderTargetLibrary::textureFraction(std::size_t index) const
{
    if (index >= entries.size() || entries[index].width == 0 || entries[index].height == 0)
        return {};
    const TargetEntry& target = entries[index];
    return {static_cast<float>(target.viewport.Width) / static_cast<float>(target.width),
            static_cast<float>(target.viewport.Height) / static_cast<float>(target.height)};
}

void RenderTargetLibrary::armClears()
{
    // Within this class only slot 0 is given clearEnabled; other slots are cleared only if a
    // caller sets the flag through entry().
    for (TargetEntry& target : entries)
        target.clearPending = target.clearEnabled;
}

void RenderTargetLibrary::releaseDeviceObjects()
{
    // Slot 0's borrowed references go too; createDeviceObjects fetches them again from the reset
    // device.
    for (TargetEntry& target : entries) {
        if (target.colourSurface)
            releaseSurfaces(target);
    }
    releaseCubeMap();
    refreshTextureLibrary();
}

void RenderTargetLibrary::createDeviceObjects()
{
    // Slots are remade from the stored kinds, sizes and formats; the settings file is not read
    // again.
    for (std::size_t i = 1; i < entries.size() && i < kinds.size(); ++i) {
        if (isBuiltKind(kinds[i]))
            createSurfaces(entries[i]);
    }
    if (envmapSize != 0 && cubeSize != 0)
        createCubeSurfaces();

    TargetEntry& backBuffer = entries[0];
    d3dDevice->GetRenderTarget(&backBuffer.colourSurface);
    d3dDevice->GetDepthStencilSurface(&backBuffer.depthSurface);
    // Both buffers of the swap chain start black.
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    d3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    refreshTextureLibrary();
}

void RenderTargetLibrary::refreshTextureLibrary()
{
    if (!textureLibrary)
        return;
    for (int i = 1; i < slotCount; ++i)
        textureLibrary->refreshTarget(i);
}
