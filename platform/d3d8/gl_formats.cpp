/*
 * Picks, for a Direct3D format and GL flavour, the internal format, the upload format/type pair
 * and the sampling swizzle. On ES, the formats esWidens accepts skip the table and become 8-bit
 * RGBA, signed for V8U8, with widened set so texels are converted on upload and read-back. The
 * switch covers the desktop layouts; formats absent from it keep internalFormat 0.
 */
#include "platform/d3d8/gl_formats.h"

#include "platform/d3d8/es_texels.h"

namespace d3d8 {

GlFormat glFormat(D3DFORMAT format, GlApi api)
{
    GlFormat f;
    // On ES the widened path returns before the swizzle can be set, so these textures sample with
    // the default identity swizzle.
    if (api == GlApi::Es30 && esWidens(format)) {
        const bool signedTexels = format == D3DFMT_V8U8;
        f.internalFormat = signedTexels ? GL_RGBA8_SNORM : GL_RGBA8;
        f.format = GL_RGBA;
        f.type = signedTexels ? GL_BYTE : GL_UNSIGNED_BYTE;
        f.widened = true;
        return f;
    }
    auto set = [&f](GLenum internal, GLenum fmt, GLenum type) {
        f.internalFormat = internal;
        f.format = fmt;
        f.type = type;
    };
    auto swizzle = [&f](GLint r, GLint g, GLint b, GLint a) {
        f.swizzle[0] = r;
        f.swizzle[1] = g;
        f.swizzle[2] = b;
        f.swizzle[3] = a;
    };
    switch (format) {
    case D3DFMT_A8R8G8B8:
        set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);
        break;
    case D3DFMT_X8R8G8B8:
        set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);
        // The X byte is stored but ignored: the swizzle forces alpha to 1 when sampled.
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case D3DFMT_R5G6B5:
        set(GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        break;
    case D3DFMT_X1R5G5B5:
        set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case D3DFMT_A1R5G5B5:
        set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        break;
    case D3DFMT_A4R4G4B4:
        set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
        break;
    case D3DFMT_L8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        // One red channel serves as luminance: sampled as (L, L, L, 1).
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case D3DFMT_A8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        break;
    case D3DFMT_A8L8:
        set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
        // Low byte is luminance in red, high byte alpha in green.
        swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN);
        break;
    case D3DFMT_V8U8:
        // Signed du (low byte) and dv; the missing channels read as 1.
        set(GL_RG8_SNORM, GL_RG, GL_BYTE);
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case D3DFMT_DXT1:
        // Compressed formats set no format/type pair, which stay 0.
        f.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        f.compressed = true;
        break;
    case D3DFMT_DXT3:
        f.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        f.compressed = true;
        break;
    case D3DFMT_DXT5:
        f.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        f.compressed = true;
        break;
    case D3DFMT_D24S8:
        // Depth in the high 24 bits, stencil in the low 8: the same word in both APIs.
        set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
        break;
    case D3DFMT_D24X8:
        set(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
        break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        break;
    // Unlisted formats leave internalFormat at 0, the "not representable" mark.
    default:
        break;
    }
    return f;
}

}  // namespace d3d8
