#pragma once
// Direct3D texel layouts on OpenGL ES 3.0, which uploads neither BGRA orders nor packed
// reversed words, and (as WebGL 2) has no texture swizzles: every uncompressed colour format
// is stored as 8-bit RGBA (V8U8 as signed RGBA) holding what the format samples as, widened
// on upload and narrowed again for a lock that reads. Pure code over bytes.
#include <cstddef>
#include <vector>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8 {

// Whether ES stores `format` widened to four bytes a texel.
bool esWidens(D3DFORMAT format);

// Whether ES can read a level of `format` back (glReadPixels of an 8-bit RGBA attachment): the
// widened formats but V8U8, whose signed texels no framebuffer holds.
bool esReadsBack(D3DFORMAT format);

// `texels` texels of `format` at `data` as RGBA bytes: each channel as the format samples it
// (missing colour channels of L8 repeat the luminance, A8 reads black, an X channel and a
// missing alpha read as opaque), 5- and 6-bit channels rounded to the nearest 8-bit value; V8U8
// as signed (du, dv, 1, 1).
std::vector<BYTE> widenTexels(D3DFORMAT format, const BYTE* data, std::size_t texels);

// The inverse: RGBA bytes back into `format`'s layout at `out`.
void narrowTexels(D3DFORMAT format, const BYTE* rgba, std::size_t texels, BYTE* out);

}  // namespace d3d8
