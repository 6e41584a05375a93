#pragma once
// The executable's own resources (icons and bitmaps, by number). The executable registers them
// from image files (BMP, PNG, ...) before it needs them, typically from a static initialiser
// in a generated source file; LoadIconA and LoadBitmapA then find them.
#include "platform/win32/win32_types.h"

#include <span>

namespace win32 {

enum class ResourceKind { icon, bitmap };

// Copies the image file's bytes; a later registration of the same kind and id replaces it.
void registerResource(ResourceKind kind, WORD id, std::span<const BYTE> imageFile);
// The registered bytes, or an empty span.
std::span<const BYTE> findResource(ResourceKind kind, WORD id);

}  // namespace win32
