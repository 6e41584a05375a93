// The OpenGL ES side of the device without a context: texel layouts widened to RGBA and back,
// and generated GLSL as ES compiles it. The device's pixel tests run on an ES context too
// (the "es." tests).
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d8/es_texels.h"
#include "platform/d3d8/gl_profile.h"

namespace d3d8 {
namespace {

struct TexelCase {
    D3DFORMAT format;
    std::vector<BYTE> texel;           // one texel in the Direct3D layout
    std::array<BYTE, 4> rgba;          // what it samples as
    std::vector<BYTE> narrowed;        // what a lock reads back from that RGBA
};

const TexelCase kTexelCases[] = {
    {D3DFMT_A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, {0x30, 0x20, 0x10, 0x40}, {0x10, 0x20, 0x30, 0x40}},
    // The X byte reads as opaque; a lock reads back the stored alpha, as on the desktop.
    {D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, {0x30, 0x20, 0x10, 0xFF}, {0x10, 0x20, 0x30, 0xFF}},
    // 5- and 6-bit channels to the nearest 8-bit value: 31 -> 255, 1 -> 8, 32 of 63 -> 130.
    {D3DFMT_R5G6B5, {0x01, 0xFC}, {0xFF, 0x82, 0x08, 0xFF}, {0x01, 0xFC}},
    {D3DFMT_A1R5G5B5, {0x1F, 0x00}, {0x00, 0x00, 0xFF, 0x00}, {0x1F, 0x00}},
    {D3DFMT_A1R5G5B5, {0x00, 0xFC}, {0xFF, 0x00, 0x00, 0xFF}, {0x00, 0xFC}},
    {D3DFMT_X1R5G5B5, {0xE0, 0x03}, {0x00, 0xFF, 0x00, 0xFF}, {0xE0, 0x83}},
    {D3DFMT_A4R4G4B4, {0x5A, 0xC3}, {0x33, 0x55, 0xAA, 0xCC}, {0x5A, 0xC3}},
    {D3DFMT_L8, {0x7F}, {0x7F, 0x7F, 0x7F, 0xFF}, {0x7F}},
    {D3DFMT_A8, {0x7F}, {0x00, 0x00, 0x00, 0x7F}, {0x7F}},
    {D3DFMT_A8L8, {0x11, 0x99}, {0x11, 0x11, 0x11, 0x99}, {0x11, 0x99}},
    // Signed du, dv; the missing channels read as 1 (127 as a signed byte).
    {D3DFMT_V8U8, {0x81, 0x7F}, {0x81, 0x7F, 0x7F, 0x7F}, {0x81, 0x7F}},
};

TEST(EsTexelsTest, FormatsWidenToWhatTheySampleAsAndNarrowBack)
{
    for (const TexelCase& c : kTexelCases) {
        SCOPED_TRACE(testing::Message() << "format " << unsigned(c.format));
        ASSERT_TRUE(esWidens(c.format));
        // Two texels, so a stride slip shows in the second.
        std::vector<BYTE> two = c.texel;
        two.insert(two.end(), c.texel.begin(), c.texel.end());
        const std::vector<BYTE> rgba = widenTexels(c.format, two.data(), 2);
        ASSERT_EQ(rgba.size(), 8u);
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(rgba[t * 4 + k], c.rgba[k]) << "texel " << t << " channel " << k;
        std::vector<BYTE> back(two.size(), 0xEE);
        narrowTexels(c.format, rgba.data(), 2, back.data());
        for (int t = 0; t < 2; ++t)
            EXPECT_EQ(std::vector<BYTE>(back.begin() + t * c.texel.size(),
                                        back.begin() + (t + 1) * c.texel.size()),
                      c.narrowed)
                << "texel " << t;
    }
}

TEST(EsTexelsTest, EveryFiveAndSixBitValueSurvivesTheRoundTrip)
{
    for (unsigned w = 0; w < 0x10000; ++w) {
        const BYTE texel[2] = {BYTE(w & 0xFF), BYTE(w >> 8)};
        for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4}) {
            BYTE back[2] = {};
            narrowTexels(format, widenTexels(format, texel, 1).data(), 1, back);
            ASSERT_EQ(back[0] | back[1] << 8, int(w)) << "format " << unsigned(format);
        }
    }
}

TEST(EsTexelsTest, DepthAndCompressedFormatsStayAsTheyAre)
{
    for (D3DFORMAT format : {D3DFMT_D24S8, D3DFMT_D16, D3DFMT_DXT1, D3DFMT_DXT5}) {
        EXPECT_FALSE(esWidens(format));
        EXPECT_FALSE(esReadsBack(format));
    }
    EXPECT_TRUE(esReadsBack(D3DFMT_X8R8G8B8));
    EXPECT_FALSE(esReadsBack(D3DFMT_V8U8));  // no framebuffer holds signed texels
}

constexpr const char kVertexHalf[] =
    "#version 330 core\n"
    "layout(location = 0) in vec4 inPosition;\n"
    "layout(location = 1) in vec4 inDiffuse;\n"
    "layout(location = 12) in vec4 v12;\n"
    "void main() { gl_Position = inPosition + inDiffuse + v12; }\n";

TEST(GlProfileTest, DesktopTextIsCompiledUnchanged)
{
    EXPECT_EQ(glslFor(GlApi::Desktop33, kVertexHalf, ~0u), kVertexHalf);
}

TEST(GlProfileTest, EsTextGetsItsVersionPrecisionsAndExchangedColourInputs)
{
    const std::string es = glslFor(GlApi::Es30, kVertexHalf, (1u << 1) | (1u << 12));
    EXPECT_EQ(es.rfind("#version 300 es\nprecision highp float;\n", 0), 0u) << es;
    EXPECT_NE(es.find("precision highp sampler2DShadow;\n"), std::string::npos);
    EXPECT_EQ(es.find("#version 330"), std::string::npos);
    // Position is no colour; diffuse and register 12 are read as (R, G, B, A) from BGRA bytes.
    EXPECT_NE(es.find("layout(location = 0) in vec4 inPosition;\n"), std::string::npos);
    EXPECT_NE(es.find("layout(location = 1) in vec4 inDiffuse_bgra;\n"
                      "#define inDiffuse (inDiffuse_bgra.bgra)\n"),
              std::string::npos)
        << es;
    EXPECT_NE(es.find("layout(location = 12) in vec4 v12_bgra;\n#define v12 (v12_bgra.bgra)\n"),
              std::string::npos)
        << es;
    EXPECT_NE(es.find("void main() { gl_Position = inPosition + inDiffuse + v12; }"),
              std::string::npos);
}

TEST(GlProfileTest, EsCapsLeaveOutWhatEsLacks)
{
    EXPECT_TRUE(hasBaseVertex(GlApi::Desktop33));
    EXPECT_FALSE(hasBaseVertex(GlApi::Es30));
    EXPECT_FALSE(countsFragments(GlApi::Es30));
    EXPECT_EQ(addressMode(GlApi::Desktop33, D3DTADDRESS_BORDER), GL_CLAMP_TO_BORDER);
    EXPECT_EQ(addressMode(GlApi::Es30, D3DTADDRESS_BORDER), GL_CLAMP_TO_EDGE);
    EXPECT_TRUE(keepsOpaqueAlpha(GlApi::Es30, D3DFMT_X8R8G8B8));
    EXPECT_FALSE(keepsOpaqueAlpha(GlApi::Es30, D3DFMT_A8R8G8B8));
    EXPECT_FALSE(keepsOpaqueAlpha(GlApi::Desktop33, D3DFMT_X8R8G8B8));
}

}  // namespace
}  // namespace d3d8
