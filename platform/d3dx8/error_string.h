#pragma once
// Result codes of D3DX and the symbolic names of every Direct3D 8 and D3DX result code.
#include "platform/win32/win32_types.h"

constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = static_cast<HRESULT>(0x88760B54u);
constexpr HRESULT D3DXERR_INVALIDMESH = static_cast<HRESULT>(0x88760B55u);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = static_cast<HRESULT>(0x88760B56u);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = static_cast<HRESULT>(0x88760B57u);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = static_cast<HRESULT>(0x88760B58u);
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = static_cast<HRESULT>(0x88760B5Au);

// Copies the name of `hr` into `buffer` (at most `bufferLength` bytes with the terminating
// zero, cut short when longer). A code without a name gives "Unknown error 0x%08X".
// D3DERR_INVALIDCALL when there is no room for even the terminator.
HRESULT D3DXGetErrorStringA(HRESULT hr, LPSTR buffer, UINT bufferLength);
