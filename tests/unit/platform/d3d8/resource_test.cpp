// Textures, surfaces and buffers of the GL device: formats, locking, levels, pools.
#include <cstring>
#include <vector>

#include "tests/unit/platform/d3d8/gl_device_fixture.h"

namespace d3d8test {
namespace {

// Adds nothing to GlDeviceTest; every test here uses the fixture's device and its helpers such as
// solidTexture and pixel.
class ResourceTest : public GlDeviceTest {};

TEST_F(ResourceTest, EveryFormatKeepsItsBytesThroughLockAndUnlock)
{
    // One format under test, with the pitch and row count expected from locking an 8 by 8 level.
    struct Case {
        D3DFORMAT format;
        DWORD usage;
        D3DPOOL pool;
        UINT bytesPerRow;  // of an 8 pixel wide level
        UINT rows;         // of an 8 pixel high level
    };
    // Uncompressed rows are 8 texels times the texel size, so 4-byte formats give 32 and L8 gives
    // 8. DXT rows are rows of 4 by 4 blocks: 8 pixels make 2 blocks across and 2 block rows. DXT1
    // blocks are 8 bytes, giving 16 per row; DXT3 and DXT5 blocks are 16 bytes, giving 32.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, 32, 8}, {D3DFMT_X8R8G8B8, 0, D3DPOOL_MANAGED, 32, 8},
        {D3DFMT_R5G6B5, 0, D3DPOOL_MANAGED, 16, 8},   {D3DFMT_A4R4G4B4, 0, D3DPOOL_MANAGED, 16, 8},
        {D3DFMT_L8, 0, D3DPOOL_MANAGED, 8, 8},        {D3DFMT_A8L8, 0, D3DPOOL_MANAGED, 16, 8},
        {D3DFMT_V8U8, 0, D3DPOOL_MANAGED, 16, 8},     {D3DFMT_DXT1, 0, D3DPOOL_MANAGED, 16, 2},
        {D3DFMT_DXT3, 0, D3DPOOL_MANAGED, 32, 2},     {D3DFMT_DXT5, 0, D3DPOOL_MANAGED, 32, 2},
        {D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 32, 8},
        {D3DFMT_D16, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 16, 8},
    };
    // Each case gets a fresh single-level texture. The test writes a pattern, unlocks, relocks
    // read-only and compares the bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DTexture8* texture = nullptr;
        // Depth formats need D3DUSAGE_DEPTHSTENCIL and D3DPOOL_DEFAULT, as
        // CreationRefusesWhatCannotExist checks.
        ASSERT_EQ(device->CreateTexture(8, 8, 1, c.usage, c.format, c.pool, &texture), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // The pitch must equal the tight row width, because the memcpy below writes the whole
        // level as one block with no per-row stride.
        EXPECT_EQ(UINT(locked.Pitch), c.bytesPerRow);
        // The pattern covers exactly the level's bytes: for example 32 times 8 gives 256 for
        // A8R8G8B8, and 16 times 2 gives 32 for DXT1.
        std::vector<BYTE> pattern(std::size_t(c.bytesPerRow) * c.rows);
        // i * 7 + 3 truncated to a byte gives 3, 10, 17, and so on. Because 7 is odd, no value
        // repeats within 256 bytes, so a swapped or shifted byte changes the comparison.
        for (std::size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = BYTE(i * 7 + 3);
        // Only 0x81 is written for that value, so the byte read back is the byte that was stored.
        if (c.format == D3DFMT_V8U8)  // -128 and -127 are the same signed value
            for (BYTE& b : pattern)
                b = b == 0x80 ? 0x81 : b;
        // For X8R8G8B8, byte 3 of each 4-byte texel is the unused X channel. The expected pattern
        // puts 0xFF there instead of the counter value.
        if (c.format == D3DFMT_X8R8G8B8 || c.format == D3DFMT_D24S8)
            for (std::size_t i = 3; i < pattern.size(); i += 4)
                pattern[i] = c.format == D3DFMT_X8R8G8B8 ? 0xFF : pattern[i];
        // A single copy is enough because the pitch check above guarantees the rows are
        // contiguous.
        std::memcpy(locked.pBits, pattern.data(), pattern.size());
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        // Relocking read-only shows what the unlock kept, not the mapped memory that was just
        // written.
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(std::memcmp(locked.pBits, pattern.data(), pattern.size()), 0);
        texture->UnlockRect(0);
        texture->Release();
    }
}

// Texture A8R8G8B8 16 by 4 with a full chain halves each side down to 1: 16x4, 8x2, 4x1, 2x1, 1x1,
// which is five levels.
TEST_F(ResourceTest, MipChainsAndLevelDescriptions)
{
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks for the full chain.
    ASSERT_EQ(device->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(3, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // Index 5 is one past the last level, 4, so it is refused.
    EXPECT_EQ(texture->GetLevelDesc(5, &desc), D3DERR_INVALIDCALL);
    IDirect3DSurface8* level = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(5, &level), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->GetSurfaceLevel(4, &level), D3D_OK);
    IDirect3DDevice8* owner = nullptr;
    // GetDevice hands out a reference, which is dropped on the next line.
    ASSERT_EQ(level->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    owner->Release();
    texture->Release();
    // The texture is released first, so the level's release is the last one and must bring the
    // count to 0.
    EXPECT_EQ(level->Release(), 0u);  // the level held the texture
}

TEST_F(ResourceTest, LockRectanglesAreChecked)
{
    // The fill colour is 0xFF102030 and the size is 8, so the rectangles below test against an 8
    // by 8 level.
    IDirect3DTexture8* texture = solidTexture(0xFF102030, 8);
    D3DLOCKED_RECT locked{};
    // RECT is left, top, right, bottom. The cases are: right 9 is past width 8, left is negative,
    // the third has zero width, and the fourth has right and bottom before left and top.
    const RECT bad[] = {{0, 0, 9, 8}, {-1, 0, 2, 2}, {3, 3, 3, 4}, {5, 5, 2, 2}};
    for (const RECT& r : bad)
        EXPECT_EQ(texture->LockRect(0, &locked, &r, 0), D3DERR_INVALIDCALL);
    // Covers columns 2 to 3 and rows 3 to 4.
    const RECT inner{2, 3, 4, 5};
    ASSERT_EQ(texture->LockRect(0, &locked, &inner, 0), D3D_OK);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    const DWORD white = 0xFFFFFFFF;
    // pBits points at the rectangle's top-left texel (2, 3), so these 4 bytes whiten only that
    // texel.
    std::memcpy(locked.pBits, &white, 4);
    texture->UnlockRect(0);
    // A second unlock of a level that is not locked is refused.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* rows = static_cast<const BYTE*>(locked.pBits);
    // Row 3 times the pitch, plus column 2 times 4 bytes, is texel (2, 3). Its left neighbour
    // keeps the fill colour, which shows the write landed at the rectangle's origin and not the
    // level's.
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(rows + 3 * locked.Pitch + 2 * 4), white);
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(rows + 3 * locked.Pitch + 1 * 4), 0xFF102030u);
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(ResourceTest, CreationRefusesWhatCannotExist)
{
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);  // render targets live in the default pool
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_D24S8, D3DPOOL_DEFAULT, &texture),
              D3DERR_INVALIDCALL);  // depth formats need the depth-stencil usage
    // A width of 1 << 20, which is 1048576 texels, is refused.
    EXPECT_EQ(device->CreateTexture(1u << 20, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    // No failed call above put an object into the out pointer.
    EXPECT_EQ(texture, nullptr);
    IDirect3DSurface8* surface = nullptr;
    // A colour format is refused as a depth-stencil format.
    EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE,
                                                &surface),
              D3DERR_INVALIDCALL);
    // L8 is refused as a render target format.
    EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_L8, D3DMULTISAMPLE_NONE, FALSE, &surface),
              D3DERR_INVALIDCALL);
    IDirect3DIndexBuffer8* indices = nullptr;
    // An index buffer takes only index formats, so a colour format is refused.
    EXPECT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &indices),
              D3DERR_INVALIDCALL);
}

TEST_F(ResourceTest, BuffersLockInsideTheirBytes)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, kQuadFvf, D3DPOOL_MANAGED, &buffer),
              D3D_OK);
    BYTE* data = nullptr;
    // Offset 90 plus 16 bytes reaches 106, which is past the 96-byte buffer.
    EXPECT_EQ(buffer->Lock(90, 16, &data, 0), D3DERR_INVALIDCALL);
    // Offset 0 with size 0 locks the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    // Locking a buffer that is already locked is refused.
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    D3DVERTEXBUFFER_DESC desc{};
    // The description reports the size and FVF given at creation.
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 96u);
    EXPECT_EQ(desc.FVF, kQuadFvf);
    buffer->Release();
}

TEST_F(ResourceTest, DepthTexturesSampleAsComparisons)
{
    IDirect3DTexture8* shadow = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT,
                                    &shadow),
              D3D_OK);
    IDirect3DSurface8* depth = nullptr;
    // Level 0 of the depth texture serves as the depth buffer for the clear.
    shadow->GetSurfaceLevel(0, &depth);
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* autoDepth = nullptr;
    // The device's own targets are kept so they can be restored before the texture is sampled.
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->GetDepthStencilSurface(&autoDepth);
    IDirect3DSurface8* colour = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &colour),
              D3D_OK);
    // Clearing only the depth buffer to 0.5 fills the whole shadow texture with that depth.
    ASSERT_EQ(device->SetRenderTarget(colour, depth), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    // The device's own targets go back before sampling, so the shadow texture is not bound as
    // depth while it is read.
    ASSERT_EQ(device->SetRenderTarget(back, autoDepth), D3D_OK);

    // Texture coordinates (u, v, z, 1) with z in units of 2^24 - 1: lit where z <= depth.
    struct ShadowVertex {
        float x, y, z, rhw;
        // r carries the depth to compare, and q is the divisor of the projected coordinates, here
        // 1.
        float u, v, r, q;
    };
    // TEXCOORDSIZE4 makes stage 0 read all four coordinates of set 0.
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0));
    device->SetTexture(0, shadow);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // D3DTTFF_PROJECTED divides u, v and r by q, which leaves them unchanged because q is 1.
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
    // 16777215 is 2^24 - 1, the scale named in the comment above.
    const float scale = 16777215.0f;
    // 0.25 times the scale is about 4194304, which is below the stored 0.5 depth, so the pixel is
    // lit (white). 0.75 is above it, so the pixel is black.
    for (const auto& [z, lit] : {std::pair{0.25f, true}, std::pair{0.75f, false}}) {
        // The -0.5 offsets put the edges on pixel borders, so the quad covers exactly the 8 by 8
        // target. Every vertex has the same r, so the whole quad compares against the same depth.
        const ShadowVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0, z * scale, 1},
                                      {7.5f, -0.5f, 0.5f, 1, 1, 0, z * scale, 1},
                                      {-0.5f, 7.5f, 0.5f, 1, 0, 1, z * scale, 1},
                                      {7.5f, 7.5f, 0.5f, 1, 1, 1, z * scale, 1}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ShadowVertex));
        EXPECT_EQ(pixel(4, 4) & 0xFFFFFF, lit ? 0xFFFFFFu : 0u) << z;
    }
    // The texture is unbound before the objects it uses are released.
    device->SetTexture(0, nullptr);
    colour->Release();
    back->Release();
    autoDepth->Release();
    depth->Release();
    shadow->Release();
}

}  // namespace
}  // namespace d3d8test
