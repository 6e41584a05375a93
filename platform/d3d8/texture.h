#pragma once
// IDirect3DTexture8 and IDirect3DCubeTexture8 on OpenGL: one GL texture with a full or
// partial mip chain, in Direct3D orientation (row 0 of every level is its first row in GL
// memory, so texture coordinates pass through unchanged). Each level is a Surface that shares
// the texture's reference count.
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "platform/d3d8/gl_context.h"
#include "platform/d3d8/ref_counted.h"
#include "platform/d3d8/surface.h"

namespace d3d8 {

// What the device needs to bind any texture this layer made.
class GlTexture {
public:
    GLuint glName() const { return name_; }
    GLenum glTarget() const { return target_; }
    D3DFORMAT format() const { return format_; }

protected:
    GlTexture(std::shared_ptr<GlContext> gl, GLenum target, D3DFORMAT format, D3DPOOL pool,
              UINT levels);
    ~GlTexture();

    std::shared_ptr<GlContext> gl_;
    GLuint name_ = 0;
    GLenum target_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    bool valid_ = true;
};

// The GL texture behind a Direct3D texture this layer made; null for any other object.
const GlTexture* glTextureOf(IDirect3DBaseTexture8* texture);

class Texture final : public RefCounted<IDirect3DTexture8>, public GlTexture {
public:
    Texture(std::shared_ptr<GlContext> gl, UINT width, UINT height, UINT levels, DWORD usage,
            D3DFORMAT format, D3DPOOL pool);

    bool valid() const { return valid_; }

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return DWORD(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    Surface* level(UINT index) const;

private:
    std::vector<std::unique_ptr<Surface>> levels_;
};

class CubeTexture final : public RefCounted<IDirect3DCubeTexture8>, public GlTexture {
public:
    CubeTexture(std::shared_ptr<GlContext> gl, UINT edge, UINT levels, DWORD usage,
                D3DFORMAT format, D3DPOOL pool);

    bool valid() const { return valid_; }

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return levelCount_; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                              IDirect3DSurface8** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

    Surface* surface(D3DCUBEMAP_FACES face, UINT level) const;

private:
    UINT levelCount_;
    std::vector<std::unique_ptr<Surface>> surfaces_;  // face-major
};

}  // namespace d3d8
