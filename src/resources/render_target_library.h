#pragma once
// The surfaces effects draw into: slot 0 is the device's back buffer, slots 1-4 are
// off-screen render-target textures sized by "targets.bin", plus an optional cube map for
// environment mapping. Effects and the scene renderer select targets by index; a selection
// makes the target current, clears it when due and sets its (letterboxed) viewport. All
// surfaces live in the default pool: the device-restore path releases them before Reset and
// has them made again afterwards.
#include "platform/d3d8/d3d8.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One slot. The references are owned by the library, which releases them explicitly.
struct TargetEntry {
    IDirect3DSurface8* colourSurface = nullptr;
    IDirect3DSurface8* depthSurface = nullptr;
    IDirect3DTexture8* texture = nullptr;  // none for slot 0
    bool clearEnabled = false;
    bool clearPending = false;
    UINT width = 0;
    UINT height = 0;
    D3DVIEWPORT8 viewport{};
    UINT levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
    // Drawn into since its mip chain was last rebuilt.
    bool rendered = false;
};

// The part of a target's texture that holds the picture.
struct TextureFraction {
    float u = 0.0f;
    float v = 0.0f;
};

class RenderTargetLibrary {
public:
    static constexpr int slotCount = 5;

    // Reads "targets.bin" from the data archive and creates every slot and the cube map, then
    // selects the back buffer.
    RenderTargetLibrary();
    // A library of `slots` empty entries that reads nothing and owns no device objects, for
    // code that only needs the slot flags (the timeline's tests).
    struct Detached {};
    RenderTargetLibrary(Detached, std::size_t slots);
    ~RenderTargetLibrary();
    RenderTargetLibrary(const RenderTargetLibrary&) = delete;
    RenderTargetLibrary& operator=(const RenderTargetLibrary&) = delete;

    void selectTarget(std::size_t index, D3DCOLOR colour, bool clearDepth, bool clearStencil);
    void bindTargetTexture(std::size_t index, DWORD stage);
    void bindCubeMap(DWORD stage);
    TextureFraction textureFraction(std::size_t index) const;

    // Start of every rendered frame: each target is colour-cleared at most once, by its first
    // selection, while its clearEnabled flag holds.
    void armClears();

    // Around a device reset.
    void releaseDeviceObjects();
    void createDeviceObjects();

    std::size_t count() const { return entries.size(); }
    // Slot i; callers check i < count().
    TargetEntry& entry(std::size_t i) { return entries[i]; }
    const TargetEntry& entry(std::size_t i) const { return entries[i]; }
    std::size_t currentTarget() const { return current; }

    bool letterboxed() const { return letterbox; }
    std::int32_t shadowMapSizeCode() const { return shadowMapSize; }

    // The environment cube map; null when envmap_size selects none.
    IDirect3DCubeTexture8* cubeMap() const { return cube; }
    IDirect3DSurface8* cubeFace(int face) const { return cubeFaces[face]; }
    IDirect3DSurface8* cubeDepthSurface() const { return cubeDepth; }
    UINT cubeMapSize() const { return cubeSize; }
    // Set by whoever draws into the cube map; its mip chain is rebuilt before it is bound.
    bool cubeRendered = false;

private:
    void readSettings();
    void createSlot(std::size_t i, std::int32_t kind);
    bool createSurfaces(TargetEntry& target);
    void releaseSurfaces(TargetEntry& target);
    void createCubeMap();
    void createCubeSurfaces();
    void releaseCubeMap();
    void refreshTextureLibrary();

    std::vector<TargetEntry> entries;
    // Kind code per slot, from the "target<i>" keys; kinds[0] is always 5 (back buffer).
    std::vector<std::int32_t> kinds;

    IDirect3DCubeTexture8* cube = nullptr;
    IDirect3DSurface8* cubeFaces[6] = {};
    IDirect3DSurface8* cubeDepth = nullptr;
    UINT cubeSize = 0;
    UINT cubeLevels = 0;
    D3DFORMAT cubeFormat = D3DFMT_UNKNOWN;
    D3DFORMAT cubeDepthFormat = D3DFMT_UNKNOWN;

    std::size_t current = 0;
    bool letterbox = false;
    std::int32_t cinemascope = 0;
    std::int32_t shadowMapSize = 0;
    std::int32_t envmapSize = 0;
};

// The requested size of a slot kind: 128..1024 squares for kinds 1-4, the back buffer
// (shifted right by 0, 1 or 2) for kinds 5-7; (0, 0) for an empty or unknown kind.
struct TargetSize {
    UINT width = 0;
    UINT height = 0;
    bool relative = false;
};
TargetSize targetSizeForKind(std::int32_t kind, UINT backBufferWidth, UINT backBufferHeight);

// The edge of the cube map for an envmap_size code: 64..512 for codes 1-4, 0 for none.
UINT cubeSizeForCode(std::int32_t code);
