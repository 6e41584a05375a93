/*
 * Creates the GL texture behind 2D and cube textures and exposes each of its levels as a Surface.
 * GlTexture's constructor creates the name, binds it on the scratch unit and sets its level range.
 * The derived constructors then allocate every level into that bound texture and wrap each one as
 * a Surface that points back at the container. The Direct3D level calls look up the Surface and
 * forward to it, returning D3DERR_INVALIDCALL when the index is out of range.
 */
#include "platform/d3d8/texture.h"

#include "platform/d3d8/format_info.h"
#include "platform/d3d8/gl_formats.h"
#include "platform/d3d8/gl_object_count.h"

namespace d3d8 {
namespace {

constexpr GLenum kScratchUnit = GL_TEXTURE0 + 15;

// Capping the level range at the levels actually allocated lets a partial chain be complete for
// sampling; for example, 3 levels give a maximum level of 2.
void setupTexture(GlApi api, GLenum target, D3DFORMAT format, UINT levels)
{
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(levels) - 1);
    // ES stores the channels as they sample (es_texels.h) and has no swizzle.
    if (api == GlApi::Desktop33)
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, glFormat(format, api).swizzle);
}

}  // namespace

GlTexture::GlTexture(std::shared_ptr<GlContext> gl, GLenum target, D3DFORMAT format, D3DPOOL pool,
                     UINT levels)
    : gl_(std::move(gl)), target_(target), format_(format), pool_(pool)
{
    gl_->makeCurrent();
    if (pool_ == D3DPOOL_DEFAULT)
        ++gl_->liveDefaultResources;
    // Pending errors are drained so the derived constructor's single glGetError covers only this
    // texture's creation.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &name_);
    countGlObjects(1);
    glActiveTexture(kScratchUnit);
    // The texture stays bound on the scratch unit, and the derived constructors' allocateLevel
    // calls depend on that binding.
    glBindTexture(target_, name_);
    setupTexture(gl_->api, target_, format_, levels);
}

GlTexture::~GlTexture()
{
    gl_->makeCurrent();
    if (pool_ == D3DPOOL_DEFAULT)
        --gl_->liveDefaultResources;
    glDeleteTextures(1, &name_);
    countGlObjects(-1);
}

const GlTexture* glTextureOf(IDirect3DBaseTexture8* texture)
{
    // For any base texture not derived from GlTexture, the dynamic_cast yields null.
    return dynamic_cast<const GlTexture*>(texture);
}

Texture::Texture(std::shared_ptr<GlContext> gl, UINT width, UINT height, UINT levels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool)
    : GlTexture(std::move(gl), GL_TEXTURE_2D, format, pool, mipLevelCount(width, height, levels))
{
    // Each level is allocated at its mipExtent size and gets a Surface sharing this texture's name
    // and target, with its index as the GL level.
    const UINT count = mipLevelCount(width, height, levels);
    for (UINT i = 0; i < count; ++i) {
        const UINT w = mipExtent(width, i), h = mipExtent(height, i);
        allocateLevel(gl_->api, GL_TEXTURE_2D, GLint(i), format, w, h);
        const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool,
                                   UINT(formatLevelSize(format, w, h)), D3DMULTISAMPLE_NONE, w, h};
        // The Surface receives this texture as its container, so AddRef and Release on a level
        // count on the texture.
        levels_.push_back(std::make_unique<Surface>(gl_, this, desc, name_, GL_TEXTURE_2D, GLint(i)));
    }
    valid_ = glGetError() == GL_NO_ERROR;
}

HRESULT Texture::GetDevice(IDirect3DDevice8** device) { return deviceOf(*gl_, device); }

Surface* Texture::level(UINT index) const
{
    // An out-of-range index yields null, which every caller here turns into D3DERR_INVALIDCALL.
    return index < levels_.size() ? levels_[index].get() : nullptr;
}

HRESULT Texture::GetLevelDesc(UINT index, D3DSURFACE_DESC* desc)
{
    Surface* found = level(index);
    return found ? found->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT Texture::GetSurfaceLevel(UINT index, IDirect3DSurface8** out)
{
    Surface* found = level(index);
    if (!found || !out)
        return D3DERR_INVALIDCALL;
    // The returned surface carries a new reference, which the caller must release.
    found->AddRef();
    *out = found;
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT index, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    Surface* found = level(index);
    return found ? found->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT Texture::UnlockRect(UINT index)
{
    Surface* found = level(index);
    return found ? found->UnlockRect() : D3DERR_INVALIDCALL;
}

CubeTexture::CubeTexture(std::shared_ptr<GlContext> gl, UINT edge, UINT levels, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool)
    : GlTexture(std::move(gl), GL_TEXTURE_CUBE_MAP, format, pool, mipLevelCount(edge, edge, levels)),
      levelCount_(mipLevelCount(edge, edge, levels))
{
    // Surfaces are stored face-major. surface(face, level) therefore finds face 2, level 1 of a
    // 4-level cube at index 2*4+1 = 9.
    for (UINT face = 0; face < 6; ++face) {
        // The six face targets are consecutive GL enums, so adding face walks +X, -X, +Y, -Y, +Z,
        // -Z in turn.
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        for (UINT i = 0; i < levelCount_; ++i) {
            const UINT e = mipExtent(edge, i);
            allocateLevel(gl_->api, target, GLint(i), format, e, e);
            const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool,
                                       UINT(formatLevelSize(format, e, e)), D3DMULTISAMPLE_NONE, e, e};
            surfaces_.push_back(std::make_unique<Surface>(gl_, this, desc, name_, target, GLint(i)));
        }
    }
    valid_ = glGetError() == GL_NO_ERROR;
}

HRESULT CubeTexture::GetDevice(IDirect3DDevice8** device) { return deviceOf(*gl_, device); }

Surface* CubeTexture::surface(D3DCUBEMAP_FACES face, UINT level) const
{
    // Face values of 6 or more, and levels at or past levelCount_, are rejected before indexing.
    if (DWORD(face) >= 6 || level >= levelCount_)
        return nullptr;
    return surfaces_[face * levelCount_ + level].get();
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    // Every face has the same size at a given level, so the +X face answers for the whole cube.
    Surface* found = surface(D3DCUBEMAP_FACE_POSITIVE_X, level);
    return found ? found->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** out)
{
    Surface* found = surface(face, level);
    if (!found || !out)
        return D3DERR_INVALIDCALL;
    found->AddRef();
    *out = found;
    return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                              const RECT* rect, DWORD flags)
{
    Surface* found = surface(face, level);
    return found ? found->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    Surface* found = surface(face, level);
    return found ? found->UnlockRect() : D3DERR_INVALIDCALL;
}

}  // namespace d3d8
