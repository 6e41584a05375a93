// The adapter object: creation, identifier, modes, format checks and caps.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/d3d8/caps.h"
#include "platform/d3d8/d3d8.h"

namespace {

// Fixture owning one adapter object made with the accepted SDK version. SetUp fails the test when
// creation returned null, and TearDown releases the object only if it exists.
class Direct3DTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(d3d, nullptr); }
    void TearDown() override
    {
        if (d3d)
            d3d->Release();
    }
    // Made in the member initialiser, which runs before SetUp, so SetUp can check it.
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
};

TEST(Direct3DCreate, OnlySdkVersion220IsAccepted)
{
    // Zero, older versions and both neighbours of 220 all get null.
    for (UINT version : {0u, 120u, 219u, 221u})
        EXPECT_EQ(Direct3DCreate8(version), nullptr) << version;
}

TEST_F(Direct3DTest, OneAdapterNamedAfterTheGlRenderer)
{
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);
    // rfind starting at position 0 only tests for a prefix: the driver string must begin with
    // "OpenGL ".
    EXPECT_EQ(std::string(id.Driver).rfind("OpenGL ", 0), 0u);
    // The top 16 bits of HighPart carry the GL major version.
    EXPECT_GE(id.DriverVersion.u.HighPart >> 16, 3) << "GL major version, at least 3.3";
    // Adapter 1 is past the single adapter, and a null identifier pointer is refused as well.
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Direct3DTest, ModesComeInBothDisplayFormats)
{
    const UINT count = d3d->GetAdapterModeCount(0);
    ASSERT_GT(count, 0u);
    std::set<D3DFORMAT> formats;
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(d3d->EnumAdapterModes(0, i, &mode), D3D_OK);
        EXPECT_GE(mode.Width, 640u);
        EXPECT_GE(mode.Height, 480u);
        formats.insert(mode.Format);
        // Each mode's format must pass as both the display and the back-buffer format.
        EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, mode.Format, mode.Format, FALSE), D3D_OK);
    }
    // Across all modes exactly these two formats appear, no more and no fewer.
    EXPECT_EQ(formats, (std::set<D3DFORMAT>{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}));
    D3DDISPLAYMODE mode{};
    // An index equal to the count is one past the last mode.
    EXPECT_EQ(d3d->EnumAdapterModes(0, count, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterModeCount(1), 0u);
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    // The current display mode reports the 32-bit format.
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

TEST_F(Direct3DTest, FormatChecksAnswerForWhatTheDeviceCanDo)
{
    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    };
    // Answers asked against an X8R8G8B8 display. Plain, compressed, bump, luminance and cube
    // textures are accepted, and so are 24- and 16-bit depth formats and an X8R8G8B8 render
    // target. Palettes, depth as a plain texture, volume textures, packed 4- or 1-bit stencil
    // depth and L8 render targets are refused.
    const Case cases[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_V8U8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_L8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8L8, D3D_OK},
        {0, D3DRTYPE_CUBETEXTURE, D3DFMT_A4R4G4B4, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24X8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_L8, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type,
                                         c.format),
                  c.expected)
            << "format " << c.format << " usage " << c.usage;
    // With a palettised display format the check fails even for an otherwise accepted texture
    // format.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_P8, 0, D3DRTYPE_TEXTURE,
                                     D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
    // D24S8 depth matches an X8R8G8B8 target, while D32 in the next check does not.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                          D3DFMT_D24S8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                          D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    // Full-screen with a display format differing from the back-buffer format is refused.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE),
              D3DERR_NOTAVAILABLE);
    // A software device type is an invalid call rather than merely unavailable.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE),
              D3DERR_INVALIDCALL);
}

TEST_F(Direct3DTest, MultisampleCountsUpToTheOfferedLimit)
{
    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // Every GL 3.3 implementation offers 4; software rasterisers are offered none.
    const bool offered = d3d8::offeredSamples(id.Description, 4) == 4;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                              D3DMULTISAMPLE_NONE),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                              D3DMULTISAMPLE_4_SAMPLES),
              offered ? D3D_OK : D3DERR_NOTAVAILABLE);
    // 64 samples is above every limit in the cases of OfferedSamples below.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                              D3DMULTISAMPLE_TYPE(64)),
              D3DERR_NOTAVAILABLE);
}

TEST(OfferedSamples, SoftwareRasterisersOfferNoMultisamplingNorAnisotropy)
{
    const struct {
        const char* renderer;
        DWORD glMax;
        DWORD samples, anisotropy;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 16, 0, 1},
        {"softpipe", 4, 0, 1},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 16, 16, 16},
        {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", 8, 8, 8},
        {"", 4, 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d3d8::offeredSamples(c.renderer, c.glMax), c.samples) << c.renderer;
        EXPECT_EQ(d3d8::offeredAnisotropy(c.renderer, c.glMax), c.anisotropy) << c.renderer;
    }
    // A GL maximum of 0 still gives anisotropy 1.
    EXPECT_EQ(d3d8::offeredAnisotropy("Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 0), 1u);
}

TEST_F(Direct3DTest, CapsDescribeHalAndReferenceDevices)
{
    D3DCAPS8 hal{}, ref{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &hal), D3D_OK);
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &ref), D3D_OK);
    EXPECT_EQ(hal.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(ref.DeviceType, D3DDEVTYPE_REF);
    EXPECT_TRUE(hal.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(hal.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_FALSE(ref.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_GE(hal.MaxTextureBlendStages, 3u);
    EXPECT_TRUE(hal.PresentationIntervals & D3DPRESENT_INTERVAL_ONE);
    EXPECT_TRUE(hal.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
    EXPECT_FALSE(hal.TextureOpCaps & D3DTEXOPCAPS_PREMODULATE);
    // All eight low stencil cap bits are set, and no others.
    EXPECT_EQ(hal.StencilCaps, 0xFFu);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_SW, &hal), D3DERR_INVALIDCALL);
    // Checks at compile time that the caps struct is 212 bytes.
    static_assert(sizeof(D3DCAPS8) == 53 * 4, "53 four-byte members");
}

TEST_F(Direct3DTest, CreateDeviceRefusesBadParameters)
{
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 64;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice8* device = nullptr;
    // No window made by the window layer.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &params, &device),
              D3DERR_INVALIDCALL);
    // A refused creation leaves the output pointer null.
    EXPECT_EQ(device, nullptr);
    // Null present parameters are refused too.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                nullptr, &device),
              D3DERR_INVALIDCALL);
    // Pure devices need hardware vertex processing; the reference device has none.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                &params, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &params, &device),
              D3DERR_INVALIDCALL);
}

}  // namespace
