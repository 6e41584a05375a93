/*
 * Backs Direct3D surfaces with GL storage or plain memory, and moves bytes between the two. A
 * standalone surface gets either a single-level GL texture or a multisampled renderbuffer, unless
 * its pool keeps it in memory only. A texture level reuses its container's texture name, image
 * target and level. LockRect fills bytes_ through readBack, which uses glGetTexImage on desktop GL
 * and a temporary read framebuffer on ES. UnlockRect writes bytes_ back through upload unless the
 * lock was read-only, then frees them.
 */
#include "platform/d3d8/surface.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d8/es_texels.h"
#include "platform/d3d8/format_info.h"
#include "platform/d3d8/gl_formats.h"
#include "platform/d3d8/gl_object_count.h"

namespace d3d8 {
namespace {

// Resource work binds on a unit of its own, so the stages' bindings stay as drawing left them.
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 15;

// Any target other than GL_TEXTURE_2D is treated as a cube face, such as
// GL_TEXTURE_CUBE_MAP_POSITIVE_X, and binds as GL_TEXTURE_CUBE_MAP.
GLenum bindingTarget(GLenum imageTarget)
{
    return imageTarget == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
}

// ES reads a level back through a framebuffer: it has no glGetTexImage. Only the widened
// colour formats can be read that way; depth and compressed levels cannot.
bool readLevelEs(GLenum imageTarget, GLint level, GLuint texture, D3DFORMAT format, UINT width,
                 UINT height, BYTE* out)
{
    if (!esReadsBack(format))
        return false;
    // The caller's read framebuffer binding is restored before returning, so the temporary
    // framebuffer leaves the bindings as it found them.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, imageTarget, texture, level);
    // The read always comes back as 4 bytes per pixel RGBA, which narrowTexels converts to the
    // surface format; for example, a 64x32 level reads 8192 bytes.
    std::vector<BYTE> rgba(std::size_t(width) * height * 4);
    // When the framebuffer is incomplete, no read happens and false is returned with out
    // untouched, so readBack falls back to its stored bytes.
    const bool complete =
        glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &framebuffer);
    if (complete)
        narrowTexels(format, rgba.data(), std::size_t(width) * height, out);
    return complete;
}

}  // namespace

// Compressed formats are given a zero-filled buffer of exactly formatLevelSize bytes. Uncompressed
// formats pass nullptr and get storage with no defined contents.
void allocateLevel(GlApi api, GLenum imageTarget, GLint level, D3DFORMAT format, UINT width,
                   UINT height)
{
    const GlFormat f = glFormat(format, api);
    if (f.compressed) {
        std::vector<BYTE> zeros(formatLevelSize(format, width, height), 0);
        glCompressedTexImage2D(imageTarget, level, f.internalFormat, GLsizei(width),
                               GLsizei(height), 0, GLsizei(zeros.size()), zeros.data());
    } else {
        glTexImage2D(imageTarget, level, GLint(f.internalFormat), GLsizei(width), GLsizei(height),
                     0, f.format, f.type, nullptr);
    }
}

Surface::Surface(std::shared_ptr<GlContext> gl, IUnknown* container, const D3DSURFACE_DESC& desc,
                 GLuint texture, GLenum imageTarget, GLint level)
    : RefCounted(container), gl_(std::move(gl)), desc_(desc), texture_(texture),
      imageTarget_(imageTarget), level_(level)
{
}

Surface::Surface(std::shared_ptr<GlContext> gl, const D3DSURFACE_DESC& desc)
    : gl_(std::move(gl)), desc_(desc)
{
    // System-memory and scratch surfaces never create GL objects. Their whole level lives in
    // bytes_ for the surface's lifetime, and the destructor returns early for them.
    if (desc_.Pool == D3DPOOL_SYSTEMMEM || desc_.Pool == D3DPOOL_SCRATCH) {
        memoryOnly_ = true;
        bytes_.assign(formatLevelSize(desc_.Format, desc_.Width, desc_.Height), 0);
        return;
    }
    gl_->makeCurrent();
    // Only default-pool surfaces add to liveDefaultResources. The destructor subtracts under the
    // same flag, so the count stays balanced.
    countsAsDefault_ = desc_.Pool == D3DPOOL_DEFAULT;
    if (countsAsDefault_)
        ++gl_->liveDefaultResources;
    const GlFormat f = glFormat(desc_.Format, gl_->api);
    // Pending GL errors are drained first, so the single glGetError at the end, which sets valid_,
    // reflects only this constructor's calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (desc_.MultiSampleType != D3DMULTISAMPLE_NONE) {
        glGenRenderbuffers(1, &renderbuffer_);
        countGlObjects(1);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        // The D3DMULTISAMPLE_TYPE value is passed straight through as the sample count.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(desc_.MultiSampleType),
                                         f.internalFormat, GLsizei(desc_.Width),
                                         GLsizei(desc_.Height));
    } else {
        ownsTexture_ = true;
        glGenTextures(1, &texture_);
        countGlObjects(1);
        glActiveTexture(kScratchUnit);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // A maximum level of 0 with nearest filtering lets the single-level texture be complete
        // without a mip chain.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        allocateLevel(gl_->api, GL_TEXTURE_2D, 0, desc_.Format, desc_.Width, desc_.Height);
    }
    valid_ = glGetError() == GL_NO_ERROR;
}

// Texture levels have ownsTexture_ false and delete nothing here; the shared texture is deleted by
// the GlTexture destructor of their container.
Surface::~Surface()
{
    if (memoryOnly_)
        return;
    gl_->makeCurrent();
    if (countsAsDefault_)
        --gl_->liveDefaultResources;
    if (ownsTexture_) {
        glDeleteTextures(1, &texture_);
        countGlObjects(-1);
    }
    if (renderbuffer_) {
        glDeleteRenderbuffers(1, &renderbuffer_);
        countGlObjects(-1);
    }
}

HRESULT Surface::GetDevice(IDirect3DDevice8** device) { return deviceOf(*gl_, device); }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

void Surface::attach(GLenum attachment) const
{
    if (renderbuffer_)
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer_);
    else
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, imageTarget_, texture_, level_);
}

// out is always sized to the full level first. Multisampled renderbuffers return false because
// they cannot be read this way.
bool Surface::readBack(std::vector<BYTE>& out) const
{
    out.resize(formatLevelSize(desc_.Format, desc_.Width, desc_.Height));
    if (memoryOnly_) {
        out = bytes_;
        return true;
    }
    if (renderbuffer_)
        return false;
    gl_->makeCurrent();
    // The ES branch returns true in every case, so reading a depth or compressed level still
    // succeeds, with stored or zero bytes.
    if (gl_->api == GlApi::Es30) {
        if (readLevelEs(imageTarget_, level_, texture_, desc_.Format, desc_.Width, desc_.Height,
                        out.data()))
            return true;
        // What ES cannot read back reads as it was last written through a lock.
        if (!unreadableBytes_.empty())
            out = unreadableBytes_;
        else
            std::fill(out.begin(), out.end(), BYTE(0));
        return true;
    }
    const GlFormat f = glFormat(desc_.Format, gl_->api);
    glActiveTexture(kScratchUnit);
    glBindTexture(bindingTarget(imageTarget_), texture_);
    if (f.compressed)
        glGetCompressedTexImage(imageTarget_, level_, out.data());
    else
        glGetTexImage(imageTarget_, level_, f.format, f.type, out.data());
    return true;
}

void Surface::upload(const BYTE* data) const
{
    if (memoryOnly_ || renderbuffer_)
        return;
    gl_->makeCurrent();
    const GlFormat f = glFormat(desc_.Format, gl_->api);
    // Only levels that ES cannot read back keep a copy of the uploaded bytes, all formatLevelSize
    // of them, for readBack to return later.
    if (gl_->api == GlApi::Es30 && !esReadsBack(desc_.Format))
        unreadableBytes_.assign(data, data + formatLevelSize(desc_.Format, desc_.Width, desc_.Height));
    glActiveTexture(kScratchUnit);
    glBindTexture(bindingTarget(imageTarget_), texture_);
    // Widened formats are converted into a temporary buffer before upload. Compressed formats
    // upload their formatLevelSize bytes unchanged, and all other formats upload straight from
    // data.
    if (f.widened)
        glTexSubImage2D(imageTarget_, level_, 0, 0, GLsizei(desc_.Width), GLsizei(desc_.Height),
                        f.format, f.type,
                        widenTexels(desc_.Format, data, std::size_t(desc_.Width) * desc_.Height)
                            .data());
    else if (f.compressed)
        glCompressedTexSubImage2D(imageTarget_, level_, 0, 0, GLsizei(desc_.Width),
                                  GLsizei(desc_.Height), f.internalFormat,
                                  GLsizei(formatLevelSize(desc_.Format, desc_.Width, desc_.Height)),
                                  data);
    else
        glTexSubImage2D(imageTarget_, level_, 0, 0, GLsizei(desc_.Width), GLsizei(desc_.Height),
                        f.format, f.type, data);
}

// A rectangle lock returns the level's pitch and a pointer to the rectangle's first pixel (or
// 4x4 block); multisampled surfaces cannot be locked.
HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // A second lock before UnlockRect is rejected, since both locks would share bytes_.
    if (!locked || locked_ || renderbuffer_)
        return D3DERR_INVALIDCALL;
    const FormatInfo info = formatInfo(desc_.Format);
    const UINT pitch = formatPitch(desc_.Format, desc_.Width);
    std::size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
            rect->top >= rect->bottom || UINT(rect->right) > desc_.Width ||
            UINT(rect->bottom) > desc_.Height)
            return D3DERR_INVALIDCALL;
        // The offset is counted in blocks. With 4x4 blocks of 8 bytes and a pitch of 128, a rect
        // at left 8, top 4 starts at 1*128 + 2*8 = 144 bytes.
        offset = std::size_t(rect->top / info.blockSize) * pitch +
                 std::size_t(rect->left / info.blockSize) * info.bytesPerBlock;
    }
    // The whole level is read even for a sub-rectangle, so pBits points into a full copy and the
    // level's pitch applies.
    if (!memoryOnly_ && !readBack(bytes_))
        return D3DERR_INVALIDCALL;
    locked->Pitch = INT(pitch);
    locked->pBits = bytes_.data() + offset;
    locked_ = true;
    readOnlyLock_ = (flags & D3DLOCK_READONLY) != 0;
    return D3D_OK;
}

HRESULT Surface::UnlockRect()
{
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    // For GL-backed surfaces the copy is uploaded unless the lock was read-only, then freed so no
    // memory is held between locks. Memory-only surfaces keep bytes_ as their storage.
    if (!memoryOnly_) {
        if (!readOnlyLock_)
            upload(bytes_.data());
        bytes_.clear();
        bytes_.shrink_to_fit();
    }
    return D3D_OK;
}

}  // namespace d3d8
