#pragma once
// D3DX fonts: text drawn into the device's current render target as pre-transformed textured
// quads, glyphs rendered with FreeType from the installed face that fontconfig finds closest to
// the LOGFONT, and cached in a managed-pool texture atlas, so a font survives a device Reset.
#include "platform/d3d8/d3d8.h"

constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
using LOGFONT = LOGFONTA;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE EASTEUROPE_CHARSET = 238;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr DWORD DT_TOP = 0x000;
constexpr DWORD DT_LEFT = 0x000;
constexpr DWORD DT_CENTER = 0x001;
constexpr DWORD DT_RIGHT = 0x002;
constexpr DWORD DT_VCENTER = 0x004;
constexpr DWORD DT_BOTTOM = 0x008;
constexpr DWORD DT_SINGLELINE = 0x020;
constexpr DWORD DT_NOCLIP = 0x100;
constexpr DWORD DT_CALCRECT = 0x400;

struct ID3DXFont : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT GetLogFont(LOGFONT* logFont) = 0;
    // Begin and End may bracket several DrawTextA calls; each call also works on its own.
    virtual HRESULT Begin() = 0;
    // Text of `count` bytes (-1, or fewer before a zero byte: up to the terminating zero) in the
    // LOGFONT's character set.
    // DT_CALCRECT only measures: the rectangle keeps its left and top and gets the text's
    // width and height. Otherwise the text is drawn in `color` into the rectangle (clipped to
    // it unless DT_NOCLIP), the device states it touches are put back afterwards, and the result
    // is the text's height (with DT_VCENTER or DT_BOTTOM: from the rectangle's top to the text's
    // bottom). 0 on failure.
    virtual INT DrawTextA(LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) = 0;
    virtual HRESULT End() = 0;
    // The font holds nothing in the default pool; these exist for callers that pair them
    // with Reset.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
using LPD3DXFONT = ID3DXFont*;

// D3DERR_INVALIDCALL for missing arguments, E_FAIL when no installed face can be used.
HRESULT D3DXCreateFontIndirect(IDirect3DDevice8* device, const LOGFONT* logFont, ID3DXFont** font);
