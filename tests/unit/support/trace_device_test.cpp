/*
 * Tests the tracing device double that the other tests draw through. It writes each call as a
 * readable line, with textures as texture#n, and keeps render and texture stage state for reading
 * back. It holds textures in memory with mip levels, locking and reference counts, and records
 * state blocks that replay what was set during recording. It copies the vertices of user-pointer
 * draws. Its public result fields let a test choose what TestCooperativeLevel, Reset and resource
 * creation return.
 */
#include "tests/support/trace_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using lftest::TraceDevice;

// Gives up the test's reference to the device when the holder goes out of scope.
struct DeviceHolder {
    TraceDevice* device = new TraceDevice(64, 32);
    ~DeviceHolder() { device->Release(); }
};

TEST(TraceDevice, RecordsCallsAsReadableLines)
{
    DeviceHolder holder;
    TraceDevice& device = *holder.device;
    IDirect3DTexture8* texture = nullptr;
    // The texture gets the name texture#1 in later call lines, since it is the first made.
    ASSERT_EQ(device.CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    device.SetRenderState(D3DRS_ZENABLE, FALSE);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device.SetTexture(0, texture);
    D3DRECT rect{1, 2, 3, 4};
    device.Clear(1, &rect, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    device.SetTexture(0, nullptr);
    texture->Release();

    // Enums print as numbers: 21 is D3DFMT_A8R8G8B8 and 1 is D3DPOOL_MANAGED. The clear colour
    // prints in hex and the rectangles in braces.
    const std::vector<std::string> expected = {
        "CreateTexture(16, 8, 1, 0, 21, 1) -> texture#1",
        "SetRenderState(7, 0)",
        "SetTextureStageState(0, 1, 4)",
        "SetTexture(0, texture#1)",
        "Clear(1, {{1 2 3 4}}, 1, 0xFF102030, 1, 0)",
        "SetTexture(0, null)",
    };
    EXPECT_EQ(device.calls(), expected);
    EXPECT_EQ(device.callsTo("SetTexture").size(), 2u);
    EXPECT_EQ(device.renderState(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(device.textureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
}

TEST(TraceDevice, TexturesLockAndKeepTheirLevelsAlive)
{
    DeviceHolder holder;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(holder.device->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    // A level count of 0 asks for the full chain, halving down to 1x1.
    EXPECT_EQ(texture->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1

    D3DLOCKED_RECT locked{};
    const RECT rect{2, 1, 4, 3};
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
    // The pitch is a whole level-0 row, 8 pixels × 4 bytes, even though only part of the level is
    // locked. pBits points at the rectangle's corner, (2, 1).
    EXPECT_EQ(locked.Pitch, 32);
    const DWORD red = 0xFFFF0000;
    std::memcpy(locked.pBits, &red, 4);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    // The level's reference is the one that keeps the texture's memory alive.
    texture->Release();  // the level's reference keeps the texture
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(static_cast<lftest::MemorySurface*>(level)->pixel(2, 1), red);
    // Releasing the level drops the last reference, so the count reaches 0.
    EXPECT_EQ(level->Release(), 0u);
}

TEST(TraceDevice, BadLockRectanglesAndArgumentsAreRefused)
{
    DeviceHolder holder;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(holder.device->CreateTexture(8, 8, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    // Past the right edge, a negative left, zero width, and right and bottom before left and top,
    // in that order.
    const RECT cases[] = {{0, 0, 9, 8}, {-1, 0, 4, 4}, {4, 4, 4, 5}, {5, 5, 2, 2}};
    for (const RECT& rect : cases)
        EXPECT_EQ(texture->LockRect(0, &locked, &rect, 0), D3DERR_INVALIDCALL);
    // The texture has a single level, so level 1 does not exist.
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    texture->Release();
    // A format the device does not know is refused at creation.
    EXPECT_EQ(holder.device->CreateTexture(8, 8, 1, 0, D3DFORMAT(12345), D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
}

TEST(TraceDevice, StateBlocksReplayWhatWasSetWhileRecording)
{
    DeviceHolder holder;
    TraceDevice& device = *holder.device;
    IDirect3DTexture8* texture = nullptr;
    device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);

    ASSERT_EQ(device.BeginStateBlock(), D3D_OK);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device.SetTexture(1, texture);
    DWORD token = 0;
    ASSERT_EQ(device.EndStateBlock(&token), D3D_OK);
    // Releasing the caller's reference leaves the texture alive, so the pointer compared below
    // still names it.
    texture->Release();  // the block holds its own reference
    // Recording left the device's state alone.
    EXPECT_EQ(device.renderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(device.texture(1), nullptr);

    device.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device.SetTexture(1, nullptr);
    // Applying the block sets both recorded values again over the ones set just above.
    ASSERT_EQ(device.ApplyStateBlock(token), D3D_OK);
    EXPECT_EQ(device.renderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(device.texture(1), texture);

    EXPECT_EQ(device.DeleteStateBlock(token), D3D_OK);
    EXPECT_EQ(device.ApplyStateBlock(token), D3DERR_INVALIDCALL);
    // Drops the reference the applied block gave stage 1, before the holder releases the device.
    device.SetTexture(1, nullptr);
}

TEST(TraceDevice, KeepsCopiesOfDrawnVertices)
{
    DeviceHolder holder;
    struct Vertex {
        float x, y, z, rhw;
        DWORD colour;
    };
    // Five values per vertex: a 20-byte stride of position, rhw and colour.
    const Vertex quad[4] = {{-0.5f, -0.5f, 1, 1, 1}, {9.5f, -0.5f, 1, 1, 2},
                            {-0.5f, 9.5f, 1, 1, 3}, {9.5f, 9.5f, 1, 1, 4}};
    holder.device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    holder.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    ASSERT_EQ(holder.device->draws().size(), 1u);
    const lftest::TraceDraw& draw = holder.device->draws()[0];
    EXPECT_EQ(draw.vertexShader, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(draw.vertices.size(), sizeof quad);
    // The draw keeps a byte-for-byte copy of the vertices, not a pointer to the caller's array.
    EXPECT_EQ(std::memcmp(draw.vertices.data(), quad, sizeof quad), 0);
}

TEST(TraceDevice, ChosenResultsReachTheCaller)
{
    DeviceHolder holder;
    TraceDevice& device = *holder.device;
    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_EQ(device.TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS params{};
    EXPECT_EQ(device.Reset(&params), D3D_OK);
    EXPECT_EQ(device.TestCooperativeLevel(), D3D_OK);

    device.createResult = E_OUTOFMEMORY;
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device.CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &surface),
              E_OUTOFMEMORY);
    // A failed creation leaves the output pointer null.
    EXPECT_EQ(surface, nullptr);
}

}  // namespace
