/*
 * Checks D3DXGetErrorStringA: known HRESULTs come back as their constant names, any other code as
 * "Unknown error 0x" plus eight uppercase hex digits, and the text is cut to fit the caller's
 * buffer. The nameOf helper makes each call into a 256-byte buffer and expects S_OK.
 */
#include "platform/d3dx8/error_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nameOf(HRESULT hr)
{
    char buffer[256];
    // The buffer is far longer than any name expected here, so tests that use this helper see
    // whole names.
    EXPECT_EQ(D3DXGetErrorStringA(hr, buffer, sizeof buffer), S_OK);
    return buffer;
}

TEST(D3DXGetErrorStringA, NamesDirect3DAndD3DXCodes)
{
    const struct {
        std::uint32_t code;
        const char* name;
    } cases[] = {
        {0x00000000, "D3D_OK"},
        {0x88760868, "D3DERR_DEVICELOST"},
        {0x88760869, "D3DERR_DEVICENOTRESET"},
        {0x8876086C, "D3DERR_INVALIDCALL"},
        {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
        {0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
        {0x88760B59, "D3DXERR_INVALIDDATA"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x80004005, "E_FAIL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(static_cast<HRESULT>(c.code)), c.name);
    // Ties the header's constant to the table entry 0x88760B59 so the two cannot drift apart.
    EXPECT_EQ(nameOf(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA");
}

TEST(D3DXGetErrorStringA, GivesUnknownCodesInHexadecimal)
{
    EXPECT_EQ(nameOf(static_cast<HRESULT>(0x8899AABBu)), "Unknown error 0x8899AABB");
    // A small positive code is zero-padded to eight digits, so 0x1234 prints as 00001234.
    EXPECT_EQ(nameOf(0x1234), "Unknown error 0x00001234");
}

TEST(D3DXGetErrorStringA, CutsTheNameToTheBuffer)
{
    char small[8] = "xxxxxxx";
    // A length of 6 leaves room for five characters plus the terminator, hence "D3DER".
    EXPECT_EQ(D3DXGetErrorStringA(static_cast<HRESULT>(0x88760868u), small, 6), S_OK);
    EXPECT_STREQ(small, "D3DER");
    EXPECT_EQ(small[6], 'x') << "nothing written past the given length";
    // A zero length and a null buffer both fail with a negative HRESULT.
    EXPECT_LT(D3DXGetErrorStringA(0, small, 0), 0);
    EXPECT_LT(D3DXGetErrorStringA(0, nullptr, 8), 0);
}

} // namespace
