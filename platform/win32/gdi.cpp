/*
 * Emulates a small part of GDI over in-memory bitmaps of 0x00RRGGBB pixels. Bitmaps and device
 * contexts share one table keyed by handles that are handed out in sequence. A window DC draws
 * into that window's surface bitmap, which is made or resized to the client area each time it is
 * used. A memory DC draws into its selected bitmap, starting with a shared 1 x 1 stock bitmap.
 * LoadBitmapA decodes image resources with stb_image, StretchBlt copies between DC targets with
 * optional averaging, and windowSurfacePixels exposes a window's surface.
 */
#include "platform/win32/gdi.h"

#include "platform/win32/gdi_objects.h"
#include "platform/win32/resources.h"
#include "platform/win32/window.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <variant>
#include <vector>

namespace win32 {
namespace {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows from the top
};

// targetOf checks window first, so a DC with a window ignores selected.
struct DeviceContext {
    HWND window = nullptr;        // window DCs draw into the window's surface
    HGDIOBJ selected = nullptr;   // memory DCs draw into their selected bitmap
    int stretchMode = BLACKONWHITE;
};

using GdiObject = std::variant<Bitmap, DeviceContext>;

// Handles start at nextHandle and advance by 4 each time, so a handle number is never handed out
// twice. windowSurfaces maps each window to the handle of its surface bitmap.
struct GdiTable {
    std::map<std::uintptr_t, GdiObject> objects;
    std::map<HWND, HGDIOBJ> windowSurfaces;
    std::uintptr_t nextHandle = 0x4000000;
    HGDIOBJ stockBitmap = nullptr;  // the 1 x 1 bitmap a new memory DC holds
};

GdiTable& gdi()
{
    static GdiTable table;
    return table;
}

HGDIOBJ addObject(GdiObject object)
{
    GdiTable& table = gdi();
    const std::uintptr_t key = table.nextHandle;
    table.nextHandle += 4;
    table.objects.emplace(key, std::move(object));
    return reinterpret_cast<HGDIOBJ>(key);
}

// Returns null both for unknown handles and for handles of the other kind, so a DC passed where a
// bitmap is expected is rejected.
template <typename T>
T* findObject(const void* handle)
{
    auto& objects = gdi().objects;
    const auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == objects.end())
        return nullptr;
    return std::get_if<T>(&found->second);
}

HGDIOBJ newBitmap(int width, int height)
{
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    // New bitmaps start all zero, which is black.
    bitmap.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return addObject(std::move(bitmap));
}

// The stock bitmap is created on first use and shared by every memory DC.
HGDIOBJ stockBitmap()
{
    GdiTable& table = gdi();
    if (!table.stockBitmap)
        table.stockBitmap = newBitmap(1, 1);
    return table.stockBitmap;
}

// The window's surface at its client size, made or resized on use.
Bitmap* windowSurface(HWND window)
{
    RECT client{};
    if (!GetClientRect(window, &client))
        return nullptr;
    // Each side is at least 1, so a 0 x 0 client area gets a 1 x 1 surface.
    const int width = std::max<LONG>(client.right, 1);
    const int height = std::max<LONG>(client.bottom, 1);
    GdiTable& table = gdi();
    // The reference inserts a null entry for a window seen for the first time.
    HGDIOBJ& surface = table.windowSurfaces[window];
    Bitmap* bitmap = findObject<Bitmap>(surface);
    // A size change replaces the surface with a new black bitmap, so earlier drawing is lost.
    if (!bitmap || bitmap->width != width || bitmap->height != height) {
        if (surface)
            table.objects.erase(reinterpret_cast<std::uintptr_t>(surface));
        surface = newBitmap(width, height);
        bitmap = findObject<Bitmap>(surface);
    }
    return bitmap;
}

// A window DC resolves its surface on each call, so a resize between calls is picked up.
Bitmap* targetOf(const DeviceContext& dc)
{
    if (dc.window)
        return windowSurface(dc.window);
    return findObject<Bitmap>(dc.selected);
}

bool selectedAnywhere(HGDIOBJ bitmap)
{
    for (const auto& [key, object] : gdi().objects) {
        const DeviceContext* dc = std::get_if<DeviceContext>(&object);
        if (dc && dc->selected == bitmap)
            return true;
    }
    return false;
}

// Averages each channel separately with truncating division. For example, 0x0000FF and 0x000000
// give blue 255 / 2 = 127, that is 0x00007F. An empty area gives 0.
std::uint32_t averageOf(const Bitmap& source, int x0, int y0, int x1, int y1)
{
    std::uint64_t red = 0;
    std::uint64_t green = 0;
    std::uint64_t blue = 0;
    std::uint64_t count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t pixel = source.pixels[static_cast<std::size_t>(y) * source.width + x];
            red += (pixel >> 16) & 0xFF;
            green += (pixel >> 8) & 0xFF;
            blue += pixel & 0xFF;
            ++count;
        }
    }
    if (count == 0)
        return 0;
    return static_cast<std::uint32_t>(((red / count) << 16) | ((green / count) << 8) | (blue / count));
}

}  // namespace

// Each call makes a new handle, so several DCs may target one window.
HDC createWindowDc(HWND window)
{
    DeviceContext dc;
    dc.window = window;
    return static_cast<HDC>(addObject(dc));
}

void releaseWindowDc(HDC dc)
{
    if (findObject<DeviceContext>(dc))
        gdi().objects.erase(reinterpret_cast<std::uintptr_t>(dc));
}

void releaseWindowSurface(HWND window)
{
    GdiTable& table = gdi();
    const auto found = table.windowSurfaces.find(window);
    if (found == table.windowSurfaces.end())
        return;
    table.objects.erase(reinterpret_cast<std::uintptr_t>(found->second));
    table.windowSurfaces.erase(found);
}

std::optional<SurfacePixels> windowSurfacePixels(HWND window)
{
    const GdiTable& table = gdi();
    // A window that has never been drawn to has no surface yet and gives nullopt.
    const auto found = table.windowSurfaces.find(window);
    const Bitmap* surface = found == table.windowSurfaces.end() ? nullptr : findObject<Bitmap>(found->second);
    if (!surface)
        return std::nullopt;
    return SurfacePixels{surface->width, surface->height, surface->pixels};
}

std::optional<DecodedImage> decodeResource(ResourceKind kind, WORD id)
{
    const std::span<const BYTE> file = findResource(kind, id);
    // stb_image takes an int length, hence the upper bound.
    if (file.empty() || file.size() > static_cast<std::size_t>(INT32_MAX))
        return std::nullopt;
    DecodedImage image;
    int channels = 0;
    stbi_uc* decoded =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &image.width, &image.height, &channels, 4);
    if (!decoded)
        return std::nullopt;
    image.rgba.assign(decoded, decoded + static_cast<std::size_t>(image.width) * image.height * 4);
    stbi_image_free(decoded);
    return image;
}

}  // namespace win32

using win32::Bitmap;
using win32::DeviceContext;

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    // Only integer resource ids are accepted. String names give null.
    if (!instance || !name || !IS_INTRESOURCE(name))
        return nullptr;
    const std::optional<win32::DecodedImage> image =
        win32::decodeResource(win32::ResourceKind::bitmap, LOWORD(reinterpret_cast<std::uintptr_t>(name)));
    if (!image)
        return nullptr;
    Bitmap bitmap;
    bitmap.width = image->width;
    bitmap.height = image->height;
    bitmap.pixels.resize(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        const std::uint8_t* rgba = image->rgba.data() + i * 4;
        // Alpha is dropped, and RGBA bytes become 0x00RRGGBB.
        bitmap.pixels[i] = (std::uint32_t{rgba[0]} << 16) | (std::uint32_t{rgba[1]} << 8) | rgba[2];
    }
    return static_cast<HBITMAP>(win32::addObject(std::move(bitmap)));
}

HDC GetDC(HWND window)
{
    return IsWindow(window) ? win32::createWindowDc(window) : nullptr;
}

int ReleaseDC(HWND, HDC dc)
{
    const DeviceContext* context = win32::findObject<DeviceContext>(dc);
    // Only window DCs are released here. A memory DC gives 0 and stays until DeleteDC.
    if (!context || !context->window)
        return 0;
    win32::releaseWindowDc(dc);
    return 1;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    // The DC only has to exist. Each side must be from 1 to 16384.
    if (!win32::findObject<DeviceContext>(dc) || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    return static_cast<HBITMAP>(win32::newBitmap(width, height));
}

HDC CreateCompatibleDC(HDC dc)
{
    // A null DC means "compatible with the screen", which every DC here is.
    if (dc && !win32::findObject<DeviceContext>(dc))
        return nullptr;
    DeviceContext memory;
    memory.selected = win32::stockBitmap();
    return static_cast<HDC>(win32::addObject(memory));
}

BOOL DeleteDC(HDC dc)
{
    if (!win32::findObject<DeviceContext>(dc))
        return FALSE;
    // Any DC is erased, but the bitmap it selected is not deleted.
    win32::gdi().objects.erase(reinterpret_cast<std::uintptr_t>(dc));
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* context = win32::findObject<DeviceContext>(dc);
    // Only bitmaps are selectable here, and only into memory DCs.
    if (!context || context->window || !win32::findObject<Bitmap>(object))
        return nullptr;
    // The previous bitmap is returned so the caller can select it back. DeleteObject refuses a
    // bitmap while any DC holds it.
    const HGDIOBJ previous = context->selected;
    context->selected = object;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    // The stock bitmap and a bitmap still selected into a DC are not deleted, as in Win32.
    if (!win32::findObject<Bitmap>(object) || object == win32::gdi().stockBitmap || win32::selectedAnywhere(object))
        return FALSE;
    win32::gdi().objects.erase(reinterpret_cast<std::uintptr_t>(object));
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    const Bitmap* bitmap = win32::findObject<Bitmap>(object);
    if (!bitmap)
        return 0;
    // A null buffer asks for the needed size.
    if (!buffer)
        return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    // Reports 32 bits per pixel, a row stride of width × 4 and no bits pointer.
    const BITMAP description{0, bitmap->width, bitmap->height, bitmap->width * 4, 1, 32, nullptr};
    std::memcpy(buffer, &description, sizeof description);
    return sizeof(BITMAP);
}

int SetStretchBltMode(HDC dc, int mode)
{
    DeviceContext* context = win32::findObject<DeviceContext>(dc);
    // Returns the previous mode, or 0 for an unknown DC or a mode outside BLACKONWHITE to
    // HALFTONE.
    if (!context || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int previous = context->stretchMode;
    context->stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC dc)
{
    const DeviceContext* context = win32::findObject<DeviceContext>(dc);
    return context ? context->stretchMode : 0;
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rasterOperation)
{
    DeviceContext* target = win32::findObject<DeviceContext>(destination);
    DeviceContext* origin = win32::findObject<DeviceContext>(source);
    // Only SRCCOPY with positive extents is drawn, so negative sizes cannot mirror.
    if (!target || !origin || rasterOperation != SRCCOPY || width <= 0 || height <= 0 || sourceWidth <= 0 ||
        sourceHeight <= 0)
        return FALSE;
    Bitmap* to = win32::targetOf(*target);
    const Bitmap* from = win32::targetOf(*origin);
    if (!to || !from)
        return FALSE;
    // Every destination pixel inside the surface maps back to a source rectangle; the parts of
    // that rectangle outside the source bitmap are left out. 64-bit arithmetic keeps extreme
    // coordinates from overflowing.
    const long long firstRow = std::max(0LL, -static_cast<long long>(y));
    const long long lastRow = std::min<long long>(height, static_cast<long long>(to->height) - y);
    const long long firstColumn = std::max(0LL, -static_cast<long long>(x));
    const long long lastColumn = std::min<long long>(width, static_cast<long long>(to->width) - x);
    for (long long row = firstRow; row < lastRow; ++row) {
        // Each destination row covers source rows from row × sourceHeight / height up to the next
        // row's start. Scaling 4 rows down to 2 maps row 1 to source rows 2 to 4.
        const long long top = sourceY + row * sourceHeight / height;
        const long long bottom = sourceY + (row + 1) * sourceHeight / height;
        for (long long column = firstColumn; column < lastColumn; ++column) {
            const long long left = sourceX + column * sourceWidth / width;
            const long long right = sourceX + (column + 1) * sourceWidth / width;
            const int x0 = static_cast<int>(std::clamp<long long>(left, 0, from->width));
            const int y0 = static_cast<int>(std::clamp<long long>(top, 0, from->height));
            // Enlarging can make an empty span. Scaling 2 rows up to 4, row 0 gives top 0 and
            // bottom 0, widened to 1, so at least one source pixel is read.
            int x1 = static_cast<int>(std::clamp<long long>(std::max(right, left + 1), 0, from->width));
            int y1 = static_cast<int>(std::clamp<long long>(std::max(bottom, top + 1), 0, from->height));
            if (x0 >= x1 || y0 >= y1)
                continue;
            // HALFTONE averages the source area; the other modes take its first pixel.
            if (target->stretchMode != HALFTONE) {
                x1 = x0 + 1;
                y1 = y0 + 1;
            }
            to->pixels[static_cast<std::size_t>(y + row) * to->width + static_cast<std::size_t>(x + column)] =
                win32::averageOf(*from, x0, y0, x1, y1);
        }
    }
    return TRUE;
}

DWORD GetPixel(HDC dc, int x, int y)
{
    const DeviceContext* context = win32::findObject<DeviceContext>(dc);
    const Bitmap* bitmap = context ? win32::targetOf(*context) : nullptr;
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return CLR_INVALID;
    const std::uint32_t pixel = bitmap->pixels[static_cast<std::size_t>(y) * bitmap->width + x];
    // Stored 0x00RRGGBB is swapped into COLORREF order, so 0x00112233 becomes 0x00332211.
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}
