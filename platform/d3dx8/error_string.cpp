/*
 * Turns a Direct3D 8 or D3DX result code into its symbolic name, written into a caller's buffer.
 * D3DXGetErrorStringA first fills a local buffer with the "Unknown error" text. It then scans the
 * fixed table of code and name pairs. It copies whichever text it ends up with, cut to fit the
 * buffer and always terminated.
 */
#include "platform/d3dx8/error_string.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

// Pairs a result code, as an unsigned 32-bit value, with its name. The comparison in
// D3DXGetErrorStringA casts `hr` to this type.
struct NamedResult {
    std::uint32_t code;
    const char* name;
};

constexpr NamedResult namedResults[] = {
    {0x00000000, "D3D_OK"},
    {0x00000001, "S_FALSE"},
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004003, "E_POINTER"},
    {0x80004004, "E_ABORT"},
    {0x80004005, "E_FAIL"},
    {0x8000FFFF, "E_UNEXPECTED"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
    {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
    {0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
    {0x88760819, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {0x8876081A, "D3DERR_UNSUPPORTEDCOLORARG"},
    {0x8876081B, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {0x8876081C, "D3DERR_UNSUPPORTEDALPHAARG"},
    {0x8876081D, "D3DERR_TOOMANYOPERATIONS"},
    {0x8876081E, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {0x8876081F, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {0x88760821, "D3DERR_CONFLICTINGRENDERSTATE"},
    {0x88760822, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {0x88760826, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {0x88760827, "D3DERR_DRIVERINTERNALERROR"},
    {0x88760866, "D3DERR_NOTFOUND"},
    {0x88760867, "D3DERR_MOREDATA"},
    {0x88760868, "D3DERR_DEVICELOST"},
    {0x88760869, "D3DERR_DEVICENOTRESET"},
    {0x8876086A, "D3DERR_NOTAVAILABLE"},
    {0x8876086B, "D3DERR_INVALIDDEVICE"},
    {0x8876086C, "D3DERR_INVALIDCALL"},
    {0x8876086D, "D3DERR_DRIVERINVALIDCALL"},
    {0x88760B54, "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
    {0x88760B55, "D3DXERR_INVALIDMESH"},
    {0x88760B56, "D3DXERR_CANNOTATTRSORT"},
    {0x88760B57, "D3DXERR_SKINNINGNOTSUPPORTED"},
    {0x88760B58, "D3DXERR_TOOMANYINFLUENCES"},
    {0x88760B59, "D3DXERR_INVALIDDATA"},
    {0x88760B5A, "D3DXERR_LOADEDMESHASNODATA"},
};

// Returned when the caller's buffer cannot hold even the terminating zero.
constexpr HRESULT invalidCall = static_cast<HRESULT>(0x8876086Cu);

} // namespace

HRESULT D3DXGetErrorStringA(HRESULT hr, LPSTR buffer, UINT bufferLength)
{
    if (buffer == nullptr || bufferLength == 0)
        return invalidCall;
    // The longest fallback text is 24 characters plus the terminator, so 32 bytes always hold it.
    char text[32];
    const char* name = text;
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hr));
    // The scan does not stop at a match. Because each code in the table appears once, at most one
    // entry matches.
    for (const NamedResult& named : namedResults) {
        if (named.code == static_cast<std::uint32_t>(hr))
            name = named.name;
    }
    // The terminator needs one byte. For example, "E_FAIL" into a 5-byte buffer copies min(6, 4) =
    // 4 characters and gives "E_FA".
    const std::size_t length = std::min<std::size_t>(std::strlen(name), bufferLength - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
    return S_OK;
}
