/*
 * Provides Direct3D 8 resources whose storage is plain byte vectors, together with a registry that
 * maps each live object's address to its name. Every constructor registers its object and every
 * destructor removes it, so the registry's size is the count of live resources and resourceName
 * can label call lines. Textures and cube textures own one MemorySurface per level (and per face),
 * built in the constructor and reached through bounds-checked accessors that all lock calls go
 * through. Surfaces and buffers allow a single lock at a time: a flag set by a successful lock is
 * cleared only by the matching unlock.
 */
#include "tests/support/memory_resources.h"

#include <cstring>
#include <map>

#include "platform/d3d8/format_info.h"

namespace lftest {
namespace {

// The function-local static is built on first use, so registration works from any constructor
// regardless of initialisation order.
std::map<const void*, std::string>& names()
{
    static std::map<const void*, std::string> registry;
    return registry;
}

// operator[] overwrites, so a new resource placed at a freed address takes the new name.
void registerName(const void* resource, const std::string& name) { names()[resource] = name; }
void forgetName(const void* resource) { names().erase(resource); }

// Hands out the stored device with an added reference. A null device yields null and D3D_OK; only
// a null out-pointer is rejected.
template <class T>
HRESULT handOutDevice(IDirect3DDevice8* device, T** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = device;
    if (device)
        device->AddRef();
    return D3D_OK;
}

// Lock of a rectangle inside a level: the pitch stays the level's, the pointer moves to the
// rectangle's first pixel (or block).
HRESULT lockLevel(std::vector<BYTE>& bytes, const D3DSURFACE_DESC& desc, bool& locked,
                  D3DLOCKED_RECT* out, const RECT* rect)
{
    // A second lock before UnlockRect fails, as does a missing out-pointer.
    if (!out || locked)
        return D3DERR_INVALIDCALL;
    const d3d8::FormatInfo info = d3d8::formatInfo(desc.Format);
    const UINT pitch = d3d8::formatPitch(desc.Format, desc.Width);
    std::size_t offset = 0;
    if (rect) {
        // The rectangle must be non-empty and inside the level; right and bottom are exclusive, so
        // they may equal Width and Height.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
            rect->top >= rect->bottom || UINT(rect->right) > desc.Width ||
            UINT(rect->bottom) > desc.Height)
            return D3DERR_INVALIDCALL;
        // For example, with blockSize 1, bytesPerBlock 4 and a pitch of 256, a rect at left 3, top
        // 2 gives 2*256 + 3*4 = 524 bytes in.
        offset = std::size_t(rect->top / info.blockSize) * pitch +
                 std::size_t(rect->left / info.blockSize) * info.bytesPerBlock;
    }
    out->Pitch = INT(pitch);
    out->pBits = bytes.data() + offset;
    locked = true;
    return D3D_OK;
}

}  // namespace

// Returns "unknown" for an address that is not registered, whether released or never created here.
std::string resourceName(const void* resource)
{
    if (!resource)
        return "null";
    const auto found = names().find(resource);
    return found == names().end() ? "unknown" : found->second;
}

std::size_t liveResources() { return names().size(); }

MemorySurface::MemorySurface(IDirect3DDevice8* device, std::string name, IUnknown* container,
                             UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                             D3DMULTISAMPLE_TYPE multiSample)
    : RefCounted(container), device_(device), name_(std::move(name))
{
    const std::size_t size = d3d8::formatLevelSize(format, width, height);
    // The fields follow D3DSURFACE_DESC's declaration order; Size is the level's byte count, and
    // the bytes start zeroed.
    desc_ = {format, D3DRTYPE_SURFACE, usage, pool, UINT(size), multiSample, width, height};
    bytes_.assign(size, 0);
    registerName(this, name_);
}

MemorySurface::~MemorySurface() { forgetName(this); }

HRESULT MemorySurface::GetDevice(IDirect3DDevice8** device) { return handOutDevice(device_, device); }

HRESULT MemorySurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

HRESULT MemorySurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD)
{
    return lockLevel(bytes_, desc_, locked_, locked, rect);
}

HRESULT MemorySurface::UnlockRect()
{
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

DWORD MemorySurface::pixel(UINT x, UINT y) const
{
    // Reads only formats with 4 bytes per block. Other formats and out-of-range coordinates return
    // 0, which looks the same as a zero pixel.
    if (d3d8::formatInfo(desc_.Format).bytesPerBlock != 4 || x >= desc_.Width || y >= desc_.Height)
        return 0;
    DWORD value = 0;
    // The row stride is Width*4, not the lock pitch, and the value is read in native byte order.
    std::memcpy(&value, bytes_.data() + (std::size_t(y) * desc_.Width + x) * 4, 4);
    return value;
}

MemoryTexture::MemoryTexture(IDirect3DDevice8* device, std::string name, UINT width, UINT height,
                             UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), name_(std::move(name))
{
    // Each level gets the name plus ".levelN" and the texture as its container, and each registers
    // on its own, so a texture with 3 levels adds 4 to liveResources.
    const UINT count = d3d8::mipLevelCount(width, height, levels);
    for (UINT i = 0; i < count; ++i)
        levels_.push_back(std::make_unique<MemorySurface>(
            device, name_ + ".level" + std::to_string(i), this, d3d8::mipExtent(width, i),
            d3d8::mipExtent(height, i), format, usage, pool));
    registerName(this, name_);
}

MemoryTexture::~MemoryTexture() { forgetName(this); }

HRESULT MemoryTexture::GetDevice(IDirect3DDevice8** device) { return handOutDevice(device_, device); }

MemorySurface* MemoryTexture::level(UINT index) const
{
    // Returns null past the last level, and for every index after dropSurfaces, so the callers
    // below then return D3DERR_INVALIDCALL.
    return index < levels_.size() ? levels_[index].get() : nullptr;
}

HRESULT MemoryTexture::GetLevelDesc(UINT index, D3DSURFACE_DESC* desc)
{
    MemorySurface* surface = level(index);
    return surface ? surface->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT MemoryTexture::GetSurfaceLevel(UINT index, IDirect3DSurface8** out)
{
    MemorySurface* surface = level(index);
    if (!surface || !out)
        return D3DERR_INVALIDCALL;
    // The surface handed out gets an extra reference that the caller is expected to release.
    surface->AddRef();
    *out = surface;
    return D3D_OK;
}

HRESULT MemoryTexture::LockRect(UINT index, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    MemorySurface* surface = level(index);
    return surface ? surface->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT MemoryTexture::UnlockRect(UINT index)
{
    MemorySurface* surface = level(index);
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

MemoryCubeTexture::MemoryCubeTexture(IDirect3DDevice8* device, std::string name, UINT edge,
                                     UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), name_(std::move(name)), levelCount_(d3d8::mipLevelCount(edge, edge, levels))
{
    // Stored face-major: all levels of face 0, then all of face 1, and so on.
    for (UINT face = 0; face < 6; ++face)
        for (UINT i = 0; i < levelCount_; ++i)
            surfaces_.push_back(std::make_unique<MemorySurface>(
                device, name_ + ".face" + std::to_string(face) + ".level" + std::to_string(i),
                this, d3d8::mipExtent(edge, i), d3d8::mipExtent(edge, i), format, usage, pool));
    registerName(this, name_);
}

MemoryCubeTexture::~MemoryCubeTexture() { forgetName(this); }

HRESULT MemoryCubeTexture::GetDevice(IDirect3DDevice8** device)
{
    return handOutDevice(device_, device);
}

MemorySurface* MemoryCubeTexture::surface(D3DCUBEMAP_FACES face, UINT level) const
{
    if (DWORD(face) >= 6 || level >= levelCount_)
        return nullptr;
    // For example, with 3 levels, face 2 level 1 is at 2*3+1 = 7.
    return surfaces_[face * levelCount_ + level].get();
}

HRESULT MemoryCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    // All faces are built with the same edge, so the +X face's level describes every face at that
    // level.
    MemorySurface* found = surface(D3DCUBEMAP_FACE_POSITIVE_X, level);
    return found ? found->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT MemoryCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                             IDirect3DSurface8** out)
{
    MemorySurface* found = surface(face, level);
    if (!found || !out)
        return D3DERR_INVALIDCALL;
    found->AddRef();
    *out = found;
    return D3D_OK;
}

HRESULT MemoryCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                                    const RECT* rect, DWORD flags)
{
    MemorySurface* found = surface(face, level);
    return found ? found->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT MemoryCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    MemorySurface* found = surface(face, level);
    return found ? found->UnlockRect() : D3DERR_INVALIDCALL;
}

template <class Interface, class Desc>
MemoryBuffer<Interface, Desc>::MemoryBuffer(IDirect3DDevice8* device, std::string name,
                                            const Desc& desc)
    : device_(device), name_(std::move(name)), desc_(desc), bytes_(desc.Size, 0)
{
    registerName(this, name_);
}

template <class Interface, class Desc>
MemoryBuffer<Interface, Desc>::~MemoryBuffer()
{
    forgetName(this);
}

template <class Interface, class Desc>
HRESULT MemoryBuffer<Interface, Desc>::GetDevice(IDirect3DDevice8** device)
{
    return handOutDevice(device_, device);
}

// A size of 0 locks from the offset to the end of the buffer.
template <class Interface, class Desc>
HRESULT MemoryBuffer<Interface, Desc>::Lock(UINT offset, UINT size, BYTE** data, DWORD)
{
    // The checks avoid overflow by testing offset first and then comparing size against the
    // remaining bytes. In a 64-byte buffer, offset 60 with size 8 fails (8 > 4), while offset 64
    // with size 0 passes, leaving the pointer at the end.
    if (!data || locked_ || offset > bytes_.size() || size > bytes_.size() - offset)
        return D3DERR_INVALIDCALL;
    *data = bytes_.data() + offset;
    locked_ = true;
    return D3D_OK;
}

template <class Interface, class Desc>
HRESULT MemoryBuffer<Interface, Desc>::Unlock()
{
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

template <class Interface, class Desc>
HRESULT MemoryBuffer<Interface, Desc>::GetDesc(Desc* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

// Explicit instantiation emits the template's out-of-line members here, so other files can use
// both buffer types.
template class MemoryBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
template class MemoryBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

}  // namespace lftest
