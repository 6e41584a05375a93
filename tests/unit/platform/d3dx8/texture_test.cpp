/*
 * Tests texture creation from image files held in memory, the texture requirement checks and mip
 * filtering, all against a TraceDevice. The TraceDevice records calls and hands out MemoryTextures
 * whose level bytes the test can read directly. The helpers build a device with chosen texture
 * caps and load a file through the Ex entry point with the managed pool and default filters. They
 * also decode a level back into an Image with readPixels, so the checks compare ARGB values rather
 * than format bytes. Expected texels come either from converting the same source picture with
 * writePixels or from averages worked out by hand for box-filtered levels.
 */
#include "platform/d3dx8/texture.h"

#include "image_fixtures.h"
#include "platform/d3dx8/error_string.h"
#include "platform/d3dx8/pixel_format.h"
#include "tests/support/trace_device.h"

#include <gtest/gtest.h>

#include <memory>

namespace lf::d3dx {
namespace {

using lftest::MemoryTexture;
using lftest::TraceDevice;

// Deleter that drops one COM reference through Release instead of deleting, so one smart pointer
// type serves both the device and its textures.
struct Released {
    void operator()(IUnknown* object) const { object->Release(); }
};
using DevicePtr = std::unique_ptr<TraceDevice, Released>;
using TexturePtr = std::unique_ptr<IDirect3DTexture8, Released>;

// Only the texture caps are chosen here; the tests pass 0 to refuse mip maps and add POW2,
// SQUAREONLY or cube bits where a case needs them.
DevicePtr makeDevice(DWORD textureCaps = D3DPTEXTURECAPS_MIPMAP)
{
    DevicePtr device(new TraceDevice());
    device->caps.TextureCaps = textureCaps;
    return device;
}

// The picture of one level of an in-memory texture, read back through its own format.
Image levelImage(IDirect3DTexture8* texture, UINT level)
{
    // The static_cast is only valid because every texture in these tests comes from TraceDevice.
    auto* surface = static_cast<MemoryTexture*>(texture)->level(level);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    // The pitch is recomputed from format and width, so this relies on the level being packed the
    // way rowPitchOf lays it out.
    return readPixels(surface->bytes().data(), rowPitchOf(PixelFormat(desc.Format), desc.Width),
                      PixelFormat(desc.Format), desc.Width, desc.Height);
}

D3DSURFACE_DESC levelDesc(IDirect3DTexture8* texture, UINT level)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    return desc;
}

// D3DX_DEFAULT width and height take the size from the file. The texture is wrapped even when null
// so callers can assert on it, and the result is checked with EXPECT so a wrong code does not stop
// the caller.
TexturePtr load(IDirect3DDevice8* device, const std::vector<std::uint8_t>& file, UINT mipLevels, D3DFORMAT format,
                D3DCOLOR colorKey = 0, D3DXIMAGE_INFO* info = nullptr, HRESULT expected = D3D_OK)
{
    IDirect3DTexture8* texture = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, mipLevels, 0, format, D3DPOOL_MANAGED,
        D3DX_DEFAULT, D3DX_DEFAULT, colorKey, info, nullptr, &texture);
    EXPECT_EQ(hr, expected);
    return TexturePtr(texture);
}

// 4x2 picture: opaque greys 0, 40, ..., 280 clamped, with one magenta texel at (1, 0).
Image picture()
{
    Image image(4, 2);
    for (std::uint32_t i = 0; i < 8; ++i)
        image.argb[i] = 0xFF000000u | std::min(255u, i * 40) * 0x010101u;
    image.at(1, 0) = 0xFFFF00FF;
    return image;
}

TEST(CreateTextureFromFile, TakesSizeFromTheFileAndConvertsToTheRequestedFormat)
{
    const Image source = picture();
    const auto png = test::writeStbFile(test::StbFile::Png, source, 4);
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_L8,
                                 D3DFMT_A8L8,     D3DFMT_V8U8,     D3DFMT_DXT1,   D3DFMT_DXT3,     D3DFMT_DXT5};
    for (const D3DFORMAT format : formats) {
        SCOPED_TRACE(int(format));
        auto device = makeDevice();
        D3DXIMAGE_INFO info{};
        auto texture = load(device.get(), png, 1, format, 0, &info);
        ASSERT_TRUE(texture);
        const D3DSURFACE_DESC desc = levelDesc(texture.get(), 0);
        EXPECT_EQ(desc.Format, format);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(texture->GetLevelCount(), 1u);
        const bool dxt = isBlockCompressed(PixelFormat(format));
        EXPECT_EQ(desc.Width, 4u);
        // A 4x2 picture gives a 4x4 DXT level because each block is 4x4; the level's height is
        // rounded up, not the picture stretched.
        EXPECT_EQ(desc.Height, dxt ? 4u : 2u) << "DXT textures cover whole blocks";

        // The texels are what converting the picture to the format gives.
        if (!dxt) {
            const std::size_t pitch = rowPitchOf(PixelFormat(format), 4);
            std::vector<std::uint8_t> expected(pitch * 2);
            writePixels(source, PixelFormat(format), expected.data(), pitch);
            EXPECT_EQ(static_cast<MemoryTexture*>(texture.get())->level(0)->bytes(), expected);
        }
        EXPECT_EQ(info.Width, 4u);
        EXPECT_EQ(info.Height, 2u);
        EXPECT_EQ(info.MipLevels, 1u);
        // The info describes the file as decoded, so its format stays A8R8G8B8 whatever format the
        // texture was asked for.
        EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    }
}

TEST(CreateTextureFromFile, ColorKeyMakesMatchingTexelsTransparentBlack)
{
    const auto bmp = test::writeStbFile(test::StbFile::Bmp, picture(), 3);
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_DXT1}) {
        SCOPED_TRACE(int(format));
        auto device = makeDevice();
        auto texture = load(device.get(), bmp, 1, format, 0xFFFF00FF);
        ASSERT_TRUE(texture);
        const Image level = levelImage(texture.get(), 0);
        // The keyed texel becomes 0, alpha included, even in DXT1, which has only 1-bit alpha. The
        // texels around it keep full alpha.
        EXPECT_EQ(level.at(1, 0), 0u);
        EXPECT_EQ(level.at(0, 0) >> 24, 0xFFu);
        EXPECT_EQ(level.at(2, 1) >> 24, 0xFFu);
    }
    auto device = makeDevice();
    auto unkeyed = load(device.get(), bmp, 1, D3DFMT_A8R8G8B8, 0);
    EXPECT_EQ(levelImage(unkeyed.get(), 0).at(1, 0), 0xFFFF00FFu) << "key 0 is no key";
}

TEST(CreateTextureFromFile, BuildsTheFullMipChainWithTheBoxFilter)
{
    const auto png = test::writeStbFile(test::StbFile::Png, picture(), 4);
    auto device = makeDevice();
    auto texture = load(device.get(), png, D3DX_DEFAULT, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->GetLevelCount(), 3u); // 4x2, 2x1, 1x1
    const Image top = levelImage(texture.get(), 0), middle = levelImage(texture.get(), 1);
    EXPECT_EQ(middle.width, 2u);
    EXPECT_EQ(middle.height, 1u);
    // Rounds the mean half up: (sum * 2 + n) / (2n). For blue in the first 2x2 block, 0 + 255 +
    // 160 + 200 = 615 gives 1234 / 8 = 154, where the true mean is 153.75.
    auto mean = [](std::initializer_list<std::uint32_t> texels, int shift) {
        std::uint32_t sum = 0;
        for (std::uint32_t t : texels)
            sum += t >> shift & 0xFF;
        return (sum * 2 + std::uint32_t(texels.size())) / (2 * std::uint32_t(texels.size()));
    };
    // Each byte of the ARGB word is checked on its own, alpha included.
    for (int shift : {0, 8, 16, 24}) {
        EXPECT_EQ(middle.at(0, 0) >> shift & 0xFF, mean({top.at(0, 0), top.at(1, 0), top.at(0, 1), top.at(1, 1)}, shift));
        EXPECT_EQ(levelImage(texture.get(), 2).at(0, 0) >> shift & 0xFF, mean({middle.at(0, 0), middle.at(1, 0)}, shift));
    }

    // Caps of 0 lack D3DPTEXTURECAPS_MIPMAP, so D3DX_DEFAULT levels collapses to one.
    auto noMips = makeDevice(0);
    auto single = load(noMips.get(), png, D3DX_DEFAULT, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->GetLevelCount(), 1u) << "a device without mip maps gets one level";
}

TEST(CreateTextureFromFile, KeepsTheLevelsADdsFileHolds)
{
    std::vector<std::uint8_t> payload;
    const std::uint32_t shades[] = {0xFF102030, 0xFFA0A0A0, 0xFF00FF00};
    for (std::uint32_t level = 0; level < 3; ++level) {
        // Level n is (4 >> n) square and filled with one shade, so 4x4, 2x2 and 1x1 are packed
        // back to back as the DDS payload.
        const auto bytes = test::surfaceBytes(Image(4 >> level, 4 >> level, shades[level]), PixelFormat::A8R8G8B8);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    const auto dds = test::makeDds(4, 4, 3, false, test::ddsArgb, payload);
    auto device = makeDevice();
    D3DXIMAGE_INFO info{};
    auto texture = load(device.get(), dds, D3DX_DEFAULT, D3DFMT_UNKNOWN, 0, &info);
    ASSERT_TRUE(texture);
    EXPECT_EQ(info.MipLevels, 3u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    EXPECT_EQ(levelDesc(texture.get(), 0).Format, D3DFMT_A8R8G8B8) << "D3DFMT_UNKNOWN takes the file's format";
    for (UINT level = 0; level < 3; ++level)
        EXPECT_EQ(levelImage(texture.get(), level).at(0, 0), shades[level]) << level;
}

TEST(CreateTextureFromFile, ResizesToWhatTheDeviceNeeds)
{
    Image source(5, 3, 0xFF336699);
    const auto tga = test::writeStbFile(test::StbFile::Tga, source, 4);
    auto device = makeDevice(D3DPTEXTURECAPS_POW2);
    // A 5x3 picture grows to 8x4 on a POW2 device. The colour is uniform, so every texel matches
    // whatever filter resizes it.
    auto texture = load(device.get(), tga, 1, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(texture);
    EXPECT_EQ(levelDesc(texture.get(), 0).Width, 8u);
    EXPECT_EQ(levelDesc(texture.get(), 0).Height, 4u);
    EXPECT_EQ(levelImage(texture.get(), 0).argb, std::vector<std::uint32_t>(32, 0xFF336699));
}

TEST(CreateTextureFromFile, RefusesUndecodableDataWithoutCreatingAnything)
{
    auto png = test::writeStbFile(test::StbFile::Png, picture(), 4);
    // The first 40 bytes of the PNG are kept, which cuts it off before any pixel data the decoder
    // could use.
    const std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
    const std::vector<std::uint8_t> garbage(64, 0x5A);
    for (const auto* bytes : {&truncated, &garbage}) {
        auto device = makeDevice();
        auto texture = load(device.get(), *bytes, 1, D3DFMT_A8R8G8B8, 0, nullptr, D3DXERR_INVALIDDATA);
        EXPECT_FALSE(texture);
        // The file is decoded before any texture is made, so bad data never reaches CreateTexture.
        EXPECT_TRUE(device->callsTo("CreateTexture").empty());
    }
    auto device = makeDevice();
    // The out pointer starts as a non-null sentinel that is never dereferenced, so the test can
    // see it reset after a zero-length call.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(&png); // must be cleared
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device.get(), png.data(), 0, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
}

TEST(CreateTextureFromFile, ShortFormUsesTheManagedPoolAndTheFileFormat)
{
    const auto jpg = test::writeStbFile(test::StbFile::Jpg, Image(8, 8, 0xFF808080), 3);
    auto device = makeDevice();
    IDirect3DTexture8* raw = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device.get(), jpg.data(), UINT(jpg.size()), &raw), D3D_OK);
    TexturePtr texture(raw);
    const D3DSURFACE_DESC desc = levelDesc(texture.get(), 0);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // JPEG carries no alpha, so the file format maps to X8R8G8B8. An 8x8 picture gets the full
    // chain 8, 4, 2, 1 by default.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
}

TEST(CheckTextureRequirements, AdjustsSizeLevelsAndFormatToTheDevice)
{
    const struct {
        const char* name;
        DWORD textureCaps;
        DWORD maxSize, maxAspect;
        UINT width, height, levels;
        D3DFORMAT format;
        UINT expectWidth, expectHeight, expectLevels;
        D3DFORMAT expectFormat;
    } cases[] = {
        {"kept", D3DPTEXTURECAPS_MIPMAP, 4096, 0, 640, 480, 1, D3DFMT_X8R8G8B8, 640, 480, 1, D3DFMT_X8R8G8B8},
        {"powers of two", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_MIPMAP, 4096, 0, 640, 480, 0, D3DFMT_A8R8G8B8, 1024, 512, 11, D3DFMT_A8R8G8B8},
        {"square only", D3DPTEXTURECAPS_SQUAREONLY, 4096, 0, 64, 16, 1, D3DFMT_A8R8G8B8, 64, 64, 1, D3DFMT_A8R8G8B8},
        {"largest size", D3DPTEXTURECAPS_MIPMAP, 256, 0, 1024, 100, D3DX_DEFAULT, D3DFMT_A8R8G8B8, 256, 100, 9, D3DFMT_A8R8G8B8},
        {"aspect ratio", 0, 4096, 4, 256, 16, 1, D3DFMT_A8R8G8B8, 256, 64, 1, D3DFMT_A8R8G8B8},
        {"levels cut to the chain", D3DPTEXTURECAPS_MIPMAP, 4096, 0, 16, 4, 9, D3DFMT_A8R8G8B8, 16, 4, 5, D3DFMT_A8R8G8B8},
        {"no mip maps", 0, 4096, 0, 16, 16, 0, D3DFMT_A8R8G8B8, 16, 16, 1, D3DFMT_A8R8G8B8},
        {"defaults", D3DPTEXTURECAPS_MIPMAP, 4096, 0, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, 256, 256, 9, D3DFMT_A8R8G8B8},
        {"DXT whole blocks", 0, 4096, 0, 6, 2, 1, D3DFMT_DXT1, 8, 4, 1, D3DFMT_DXT1},
        {"unstored 24-bit", 0, 4096, 0, 8, 8, 1, D3DFMT_R8G8B8, 8, 8, 1, D3DFMT_X8R8G8B8},
        {"unstored DXT2", 0, 4096, 0, 8, 8, 1, D3DFMT_DXT2, 8, 8, 1, D3DFMT_A8R8G8B8},
        {"zero size", 0, 4096, 0, 0, 0, 1, D3DFMT_A8R8G8B8, 1, 1, 1, D3DFMT_A8R8G8B8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = makeDevice(c.textureCaps);
        // One value caps both the width and the height.
        device->caps.MaxTextureWidth = device->caps.MaxTextureHeight = c.maxSize;
        device->caps.MaxTextureAspectRatio = c.maxAspect;
        UINT width = c.width, height = c.height, levels = c.levels;
        D3DFORMAT format = c.format;
        // Usage 0 and the managed pool.
        ASSERT_EQ(D3DXCheckTextureRequirements(device.get(), &width, &height, &levels, 0, &format, D3DPOOL_MANAGED),
                  D3D_OK);
        EXPECT_EQ(width, c.expectWidth);
        EXPECT_EQ(height, c.expectHeight);
        EXPECT_EQ(levels, c.expectLevels);
        EXPECT_EQ(format, c.expectFormat);
    }
}

TEST(CheckTextureRequirements, FailsWhenNoFormatWillDo)
{
    auto device = makeDevice();
    D3DFORMAT format = D3DFMT_Q8W8V8U8; // signed: nothing stands in for it
    // Null size and level pointers are accepted when only the format is checked.
    EXPECT_EQ(D3DXCheckTextureRequirements(device.get(), nullptr, nullptr, nullptr, 0, &format, D3DPOOL_MANAGED),
              D3DERR_NOTAVAILABLE);
    D3DFORMAT depth = D3DFMT_D32; // not stored by this layer: the closest depth format
    UINT size = 512;
    EXPECT_EQ(D3DXCheckTextureRequirements(device.get(), &size, &size, nullptr, D3DUSAGE_DEPTHSTENCIL, &depth,
                                           D3DPOOL_DEFAULT),
              D3D_OK);
    // With depth-stencil usage in the default pool, the unstored D32 becomes D24S8.
    EXPECT_EQ(depth, D3DFMT_D24S8);
    EXPECT_EQ(D3DXCheckTextureRequirements(nullptr, &size, &size, nullptr, 0, &format, D3DPOOL_DEFAULT),
              D3DERR_INVALIDCALL);
}

TEST(CheckCubeTextureRequirements, NeedsCubeMapsAndHonoursTheirCaps)
{
    auto none = makeDevice(D3DPTEXTURECAPS_MIPMAP);
    UINT size = 100, levels = 0;
    D3DFORMAT format = D3DFMT_X8R8G8B8;
    // A device without D3DPTEXTURECAPS_CUBEMAP gets D3DERR_NOTAVAILABLE.
    EXPECT_EQ(D3DXCheckCubeTextureRequirements(none.get(), &size, &levels, D3DUSAGE_RENDERTARGET, &format,
                                               D3DPOOL_DEFAULT),
              D3DERR_NOTAVAILABLE);

    auto cubes = makeDevice(D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_MIPCUBEMAP);
    ASSERT_EQ(D3DXCheckCubeTextureRequirements(cubes.get(), &size, &levels, D3DUSAGE_RENDERTARGET, &format,
                                               D3DPOOL_DEFAULT),
              D3D_OK);
    // CUBEMAP_POW2 rounds 100 up to 128, and MIPCUBEMAP lets 0 levels become the whole chain of 8:
    // 128 down to 1.
    EXPECT_EQ(size, 128u);
    EXPECT_EQ(levels, 8u);
    EXPECT_EQ(format, D3DFMT_X8R8G8B8);
}

TEST(FilterTexture, FillsLowerLevelsOfTexturesAndCubeFaces)
{
    auto device = makeDevice();
    IDirect3DTexture8* raw = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw), D3D_OK);
    TexturePtr texture(raw);
    Image top(4, 4);
    for (std::uint32_t i = 0; i < 16; ++i)
        top.argb[i] = 0xFF000000u | (i * 16) << 16 | (255 - i * 16);
    auto& bytes = static_cast<MemoryTexture*>(raw)->level(0)->bytes();
    // 16 bytes per row is four 32-bit texels.
    writePixels(top, PixelFormat::A8R8G8B8, bytes.data(), 16);

    ASSERT_EQ(D3DXFilterTexture(raw, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
    const Image middle = levelImage(raw, 1);
    // Texel (0,0) of level 1 averages indices 0, 1, 4, 5: red 16 x 2.5 = 40, blue 255 - 40.
    EXPECT_EQ(middle.at(0, 0), 0xFF2800D7u);
    EXPECT_EQ(middle.at(1, 1), 0xFFC80037u); // indices 10, 11, 14, 15: red 200
    EXPECT_EQ(levelImage(raw, 2).at(0, 0), 0xFF780087u); // red 120, the mean of 40, 72, 168 and 200

    // Filtering from level 1 leaves level 0 alone.
    writePixels(Image(4, 4, 0xFF000000), PixelFormat::A8R8G8B8, bytes.data(), 16);
    // Source level 1 regenerates only level 2.
    ASSERT_EQ(D3DXFilterTexture(raw, nullptr, 1, D3DX_FILTER_BOX), D3D_OK);
    EXPECT_EQ(levelImage(raw, 0).at(0, 0), 0xFF000000u);
    // A three-level texture has levels 0 to 2, so source level 3 is out of range.
    EXPECT_EQ(D3DXFilterTexture(raw, nullptr, 3, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);

    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    for (DWORD face = 0; face < 6; ++face) {
        auto& faceBytes = static_cast<lftest::MemoryCubeTexture*>(cube)->surface(D3DCUBEMAP_FACES(face), 0)->bytes();
        // Each face is one flat colour, with blue 10 * face, and the 2x2 level is 8 bytes a row.
        writePixels(Image(2, 2, 0xFF000000u | face * 10), PixelFormat::X8R8G8B8, faceBytes.data(), 8);
    }
    ASSERT_EQ(D3DXFilterTexture(cube, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
    // Each 1x1 level keeps its face's colour, which shows every face is filtered from itself
    // alone.
    for (DWORD face = 0; face < 6; ++face)
        EXPECT_EQ(static_cast<lftest::MemoryCubeTexture*>(cube)->surface(D3DCUBEMAP_FACES(face), 1)->pixel(0, 0),
                  0xFF000000u | face * 10);
    // This cube is a raw pointer, not a TexturePtr, so it is released by hand.
    cube->Release();
}

} // namespace
} // namespace lf::d3dx
