/*
 * Plain value types with no behaviour, plus two constexpr colour packers.
 */
#pragma once
// The plain value types of Direct3D 8 that math and drawing code share.
#include "platform/win32/win32_types.h"

using D3DCOLOR = DWORD;

struct D3DVECTOR {
    float x, y, z;
};

struct D3DCOLORVALUE {
    float r, g, b, a;
};

// _11 to _44 and m[row][col] alias the same sixteen floats row by row, so _23 is m[1][2].
struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

// Each channel is masked to 8 bits first, so 0x1FF becomes 0xFF. D3DCOLOR_ARGB(0x80, 1, 2, 3) is
// 0x80010203.
constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b)
{
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

constexpr D3DCOLOR D3DCOLOR_XRGB(DWORD r, DWORD g, DWORD b)
{
    return D3DCOLOR_ARGB(0xFF, r, g, b);
}
