#pragma once
// IDirect3DSurface8 on OpenGL. A surface is one of: a level (or cube face level) of a GL
// texture owned by its container; a standalone render target or depth surface with its own
// GL texture, or its own multisampled renderbuffer; or an image surface held only in memory.
// Locking reads the level back into memory in Direct3D's byte layout (row 0 on top, as every
// surface is stored) and unlocking writes it back unless the lock was read-only.
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "platform/d3d8/gl_context.h"
#include "platform/d3d8/ref_counted.h"

namespace d3d8 {

class Surface final : public RefCounted<IDirect3DSurface8> {
public:
    // A level of a texture: counting is forwarded to the container.
    Surface(std::shared_ptr<GlContext> gl, IUnknown* container, const D3DSURFACE_DESC& desc,
            GLuint texture, GLenum imageTarget, GLint level);
    // A standalone surface: a render target, a depth-stencil surface or an image surface.
    // False from valid() when GL refused the storage.
    Surface(std::shared_ptr<GlContext> gl, const D3DSURFACE_DESC& desc);
    ~Surface() override;

    bool valid() const { return valid_; }

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    const D3DSURFACE_DESC& desc() const { return desc_; }
    // A level of a texture, which draws can sample.
    bool textureLevel() const { return texture_ && !ownsTexture_; }
    bool inMemoryOnly() const { return memoryOnly_; }
    bool multisampled() const { return renderbuffer_ != 0; }
    // Attaches the surface to the bound draw framebuffer at `attachment`.
    void attach(GLenum attachment) const;
    // References held by anyone (for Reset's check of the device's own surfaces).
    ULONG referenceCount() const { return references(); }

    // Reads the whole level into `out` (Direct3D layout); false when it cannot be read.
    bool readBack(std::vector<BYTE>& out) const;
    // Writes a whole level from Direct3D layout.
    void upload(const BYTE* data) const;

private:
    std::shared_ptr<GlContext> gl_;
    D3DSURFACE_DESC desc_;
    GLuint texture_ = 0;
    GLenum imageTarget_ = GL_TEXTURE_2D;
    GLint level_ = 0;
    GLuint renderbuffer_ = 0;
    bool ownsTexture_ = false;
    bool memoryOnly_ = false;
    bool countsAsDefault_ = false;
    bool valid_ = true;
    std::vector<BYTE> bytes_;
    // ES: the last bytes written through a lock into a level ES cannot read back.
    mutable std::vector<BYTE> unreadableBytes_;
    bool locked_ = false;
    bool readOnlyLock_ = false;
};

// Allocates level `level` of the bound texture at `imageTarget` with no contents.
void allocateLevel(GlApi api, GLenum imageTarget, GLint level, D3DFORMAT format, UINT width,
                   UINT height);

}  // namespace d3d8
