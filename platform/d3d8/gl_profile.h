#pragma once
// The two OpenGL flavours the device renders with: OpenGL 3.3 core, the reference, and OpenGL
// ES 3.0, the flavour of a browser's WebGL 2 (asked for with LUMENFORGE_GLES=1). Every
// difference between them that the device meets is decided here, so the rest of the device is
// written once: the GLSL preamble and how vertex colours reach a vertex half, the calls ES
// spells otherwise or lacks, and how a Direct3D texel layout is stored (gl_formats.h,
// es_texels.h).
//
// What ES 3.0 cannot do is left out there: border colours (BORDER addressing clamps to the
// edge) and MIRRORONCE, which the caps then do not offer; mip LOD bias; wireframe and point
// fill (drawn solid); fragment counting (LUMENFORGE_FRAME_STATS); and flat shading takes a
// triangle's last vertex instead of its first.
#include <cstdint>
#include <string>

#include <epoxy/gl.h>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8 {

enum class GlApi : std::uint8_t {
    Desktop33,  // OpenGL 3.3 core: the reference, whose pixels the tests pin
    Es30,       // OpenGL ES 3.0 / WebGL 2
};

// The flavour a new context asks for: ES 3.0 when LUMENFORGE_GLES is set to a value other than
// "0", the desktop otherwise.
GlApi requestedGlApi();

// A generated shader text (GLSL 3.30 within the subset GLSL ES 3.00 shares, starting with its
// "#version 330 core" line) as `api` compiles it. On ES the preamble also sets default
// precisions, and each vertex input at a location in `colourInputs` (bit n: location n) is
// read with red and blue exchanged: ES fetches a D3DCOLOR's bytes in memory order (B, G, R, A).
std::string glslFor(GlApi api, const std::string& source, std::uint32_t colourInputs = 0);

// The component count of a D3DCOLOR vertex attribute: GL_BGRA on the desktop, 4 on ES (whose
// vertex halves exchange the channels, see glslFor).
GLint colourAttributeSize(GlApi api);

// GL_TEXTURE_WRAP_* for a D3DTADDRESS mode.
GLint addressMode(GlApi api, DWORD mode);

// Rasteriser state ES spells otherwise or lacks.
void setDepthRange(GlApi api, float nearZ, float farZ);
void setClearDepth(GlApi api, float z);
void setFillMode(GlApi api, DWORD fillMode);
void setMultisample(GlApi api, bool on);
void setLodBias(GlApi api, GLuint sampler, float bias);
void setBorderColour(GlApi api, GLuint sampler, const float rgba[4]);
// Context-wide state set once when a device is made.
void setDeviceDefaults(GlApi api);

// Whether a texture render target of `format` must keep its alpha at 1 by itself: ES stores the
// formats without alpha as RGBA (es_texels.h), so their alpha is cleared to 1 and never
// written, and the texture samples as opaque as on the desktop. (Surfaces that are never
// sampled, such as the back buffer, keep what is drawn, as on the desktop.)
bool keepsOpaqueAlpha(GlApi api, D3DFORMAT format);

// Whether indexed draws can add a base vertex to every index (glDrawElementsBaseVertex); on ES
// the attribute pointers are moved to the first vertex instead.
bool hasBaseVertex(GlApi api);

// Whether occlusion queries count the fragments that passed (GL_SAMPLES_PASSED).
bool countsFragments(GlApi api);

}  // namespace d3d8
