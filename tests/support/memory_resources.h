#pragma once
// In-memory Direct3D 8 resources for tests: surfaces, textures, cube textures and buffers that
// hold their bytes in plain vectors and can be locked, read and written. They carry a name
// ("texture#3") by which the TraceDevice's call lines refer to them.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/ref_counted.h"

namespace lftest {

// The name a call line uses for a resource; "null" for none.
std::string resourceName(const void* resource);
// How many in-memory resources exist now (a texture and each of its levels count apart):
// what a test compares before and after to find resources nobody released.
std::size_t liveResources();

class MemorySurface final : public d3d8::RefCounted<IDirect3DSurface8> {
public:
    MemorySurface(IDirect3DDevice8* device, std::string name, IUnknown* container, UINT width,
                  UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                  D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE);
    ~MemorySurface() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    const std::string& name() const { return name_; }
    bool locked() const { return locked_; }
    std::vector<BYTE>& bytes() { return bytes_; }
    // A 32-bit pixel of an A8R8G8B8/X8R8G8B8 surface (0 for other formats or outside).
    DWORD pixel(UINT x, UINT y) const;

private:
    IDirect3DDevice8* device_;
    std::string name_;
    D3DSURFACE_DESC desc_;
    std::vector<BYTE> bytes_;
    bool locked_ = false;
};

class MemoryTexture final : public d3d8::RefCounted<IDirect3DTexture8> {
public:
    MemoryTexture(IDirect3DDevice8* device, std::string name, UINT width, UINT height, UINT levels,
                  DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~MemoryTexture() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return DWORD(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    const std::string& name() const { return name_; }
    MemorySurface* level(UINT index) const;
    // Leaves the texture without levels, as a test's broken texture.
    void dropSurfaces() { levels_.clear(); }

private:
    IDirect3DDevice8* device_;
    std::string name_;
    std::vector<std::unique_ptr<MemorySurface>> levels_;
};

class MemoryCubeTexture final : public d3d8::RefCounted<IDirect3DCubeTexture8> {
public:
    MemoryCubeTexture(IDirect3DDevice8* device, std::string name, UINT edge, UINT levels,
                      DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~MemoryCubeTexture() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return levelCount_; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                              IDirect3DSurface8** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

    MemorySurface* surface(D3DCUBEMAP_FACES face, UINT level) const;

private:
    IDirect3DDevice8* device_;
    std::string name_;
    DWORD levelCount_;
    std::vector<std::unique_ptr<MemorySurface>> surfaces_;  // face-major
};

// Vertex and index buffers share their storage and locking rules.
template <class Interface, class Desc>
class MemoryBuffer final : public d3d8::RefCounted<Interface> {
public:
    MemoryBuffer(IDirect3DDevice8* device, std::string name, const Desc& desc);
    ~MemoryBuffer() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return desc_.Type; }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(Desc* desc) override;

    const std::string& name() const { return name_; }
    const std::vector<BYTE>& bytes() const { return bytes_; }

private:
    IDirect3DDevice8* device_;
    std::string name_;
    Desc desc_;
    std::vector<BYTE> bytes_;
    bool locked_ = false;
};

using MemoryVertexBuffer = MemoryBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using MemoryIndexBuffer = MemoryBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

}  // namespace lftest
