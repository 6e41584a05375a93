#pragma once
// The GDI subset the settings dialog's picture needs: bitmaps from the executable's resources,
// memory device contexts, and stretched copies into a window's surface. Pixels are 24-bit
// colour held as 0x00RRGGBB words, rows from the top.
#include "platform/win32/win32_types.h"

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;

// Bitmaps of the executable's own resources: a module handle (the executable's) and a number.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
// A device context drawing into the window's surface; give it back with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rasterOperation);
// 0x00BBGGRR like Win32's COLORREF; CLR_INVALID (0xFFFFFFFF) outside the surface.
DWORD GetPixel(HDC dc, int x, int y);

constexpr DWORD CLR_INVALID = 0xFFFFFFFF;
