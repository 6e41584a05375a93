#pragma once
// Moving whole pictures in and out of Direct3D surfaces through LockRect, in the surface's own
// format. Platform-internal.
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/image.h"

namespace lf::d3dx {

// Writes the picture, which must have the surface's size. D3DERR_INVALIDCALL for formats that
// cannot be converted; the lock's own failure when the surface cannot be locked.
HRESULT writeSurface(IDirect3DSurface8* surface, const Image& image);
HRESULT readSurface(IDirect3DSurface8* surface, Image& image);

} // namespace lf::d3dx
