#pragma once
// How each Direct3D format this layer stores lives in OpenGL: the texture's internal format,
// the format/type pair that uploads and reads back the Direct3D byte layout unchanged, and
// the swizzle that makes the channels sample as Direct3D defines them (L8 as LLL1, X8R8G8B8
// with alpha 1...). On ES the colour formats are stored widened to RGBA (es_texels.h).
#include <epoxy/gl.h>

#include "platform/d3d8/d3d8_types.h"
#include "platform/d3d8/gl_profile.h"

namespace d3d8 {

struct GlFormat {
    GLenum internalFormat = 0;  // 0: not representable
    GLenum format = 0;          // upload/read-back format (0 for compressed)
    GLenum type = 0;
    bool compressed = false;
    bool widened = false;  // ES: stored as RGBA bytes, converted by widenTexels/narrowTexels
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

GlFormat glFormat(D3DFORMAT format, GlApi api);

}  // namespace d3d8
