#pragma once
// Device contexts of windows (platform-internal): BeginPaint and the dialog host draw through
// them into the window's own surface.
#include "platform/win32/resources.h"
#include "platform/win32/win32_types.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace win32 {

// A device context that draws into the window's surface; released by releaseWindowDc.
HDC createWindowDc(HWND window);
void releaseWindowDc(HDC dc);
// Frees the surface a window's drawing has used (DestroyWindow).
void releaseWindowSurface(HWND window);

// A copy of what has been drawn into a window's surface (the graphical dialog host shows it).
struct SurfacePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows from the top
};
// Nothing when the window has never been drawn into.
std::optional<SurfacePixels> windowSurfacePixels(HWND window);

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows from the top
};

// The icon resource number behind a handle from LoadIconA; nothing for standard icons.
std::optional<WORD> resourceIconId(HICON icon);

// The registered image of a resource, decoded; nothing when absent or undecodable.
std::optional<DecodedImage> decodeResource(ResourceKind kind, WORD id);

}  // namespace win32
