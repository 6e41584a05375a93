#pragma once
// Square off-screen textures for shadow and light-projection maps. Each texture is either a
// colour render-target texture or a depth-stencil texture; the pool decides once (at the first
// request) which kinds the device supports and at what size, keeps every texture it ever made,
// and hands each out at most once per frame through two cursors the renderer rewinds. Drawing
// into a colour texture uses the pool's shared depth surface and drawing into a depth texture
// its shared colour surface. Everything lives in the default pool and is released and made
// again around a device reset.
#include "platform/d3d8/d3d8.h"

#include <vector>

struct PoolEntry {
    enum Kind : DWORD { colour = D3DUSAGE_RENDERTARGET, depth = D3DUSAGE_DEPTHSTENCIL };

    IDirect3DSurface8* surface = nullptr;  // level 0 of the texture
    IDirect3DTexture8* texture = nullptr;
    UINT size = 0;
    UINT levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    Kind kind = colour;
    bool selected = false;
};

class ShadowTargetPool {
public:
    ShadowTargetPool() = default;
    ~ShadowTargetPool();
    ShadowTargetPool(const ShadowTargetPool&) = delete;
    ShadowTargetPool& operator=(const ShadowTargetPool&) = delete;

    // An entry not yet handed out this frame, made when needed; -1 when none can be had.
    int acquire(bool preferDepth);
    // Makes the entry the render target (with the shared surface of the other kind) and clears
    // it; false when it cannot be drawn into.
    bool select(int index);
    // Depth bits of the entry's format; -1 for no entry.
    int depthBits(int index) const;
    // Draws a texture over the whole pool size into the current target.
    void copyTexture(IDirect3DBaseTexture8* texture);

    // Around a device reset; re-creation also makes missing shared surfaces and textures.
    void releaseDeviceObjects();
    void createDeviceObjects();

    // Rewound by the renderer at the start of every frame.
    UINT colourCursor = 0;
    UINT depthCursor = 0;

    UINT size() const { return edge; }
    D3DFORMAT colourFormat() const { return colourFormat_; }
    D3DFORMAT depthFormat() const { return depthFormat_; }
    const PoolEntry& entry(int index) const { return entries[static_cast<std::size_t>(index)]; }
    std::size_t count() const { return entries.size(); }

private:
    void decideKindsAndSize();
    bool createTexture(PoolEntry& entry);
    void releaseEntry(PoolEntry& entry);

    IDirect3DSurface8* sharedColour = nullptr;
    bool sharedColourNeeded = false;
    IDirect3DSurface8* sharedDepth = nullptr;
    bool sharedDepthNeeded = false;
    // 0: not yet decided; 1: no usable kind.
    UINT edge = 0;
    UINT levels = 0;
    D3DFORMAT colourFormat_ = D3DFMT_UNKNOWN;
    D3DFORMAT depthFormat_ = D3DFMT_UNKNOWN;
    std::vector<PoolEntry> entries;
};
