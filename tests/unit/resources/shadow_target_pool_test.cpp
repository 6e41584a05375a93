/*
 * Checks ShadowTargetPool, which hands out depth or colour shadow entries at a size taken from
 * targets.bin and selects them as the device's render target and depth surface. Requests advance
 * cursors, so rewinding them reuses the entries already made instead of making new ones. A release
 * and create cycle keeps the entries and remakes their textures.
 */
#include "resources/shadow_target_pool.h"

#include "resource_fixture.h"

#include <gtest/gtest.h>

namespace {

using lftest::ResourceFixture;

class ShadowTargetPoolTest : public ResourceFixture {
protected:
    // Each test builds the pool only after the archive and the render-target library exist.
    void openWithShadowSize(std::int32_t code)
    {
        PropertySet targets;
        targets.set("Type", "Targets");
        lftest::setInt(targets, "shadow_map_size", code);
        addFile("targets.bin", targets.write());
        openArchive();
        renderTargetLibrary = new RenderTargetLibrary;
    }
};

TEST_F(ShadowTargetPoolTest, DepthEntriesAtTheDescribedSizeAndRewoundCursors)
{
    display().shadowDepthFormat = D3DFMT_D24S8;
    // Size code 2 gives 1024; the other tests show code 1 giving 512 and code 0 giving 256.
    openWithShadowSize(2);
    ShadowTargetPool pool;

    const int first = pool.acquire(true);
    const int second = pool.acquire(true);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(pool.size(), 1024u);
    EXPECT_EQ(pool.entry(first).kind, PoolEntry::depth);
    EXPECT_EQ(pool.depthBits(first), 24);

    // Rewinding both cursors makes the next requests return the entries already made, so the count
    // stays at 2.
    pool.depthCursor = 0;
    pool.colourCursor = 0;
    EXPECT_EQ(pool.acquire(true), first);
    EXPECT_EQ(pool.acquire(true), second);
    EXPECT_EQ(pool.count(), 2u);

    // Colour requests get colour entries of their own.
    const int colour = pool.acquire(false);
    EXPECT_EQ(pool.entry(colour).kind, PoolEntry::colour);
    EXPECT_EQ(pool.depthBits(colour), 0);
    // depthBits is 24 for a D24S8 depth entry, 0 for a colour entry and −1 for an index past the
    // entries.
    EXPECT_EQ(pool.depthBits(7), -1);
}

TEST_F(ShadowTargetPoolTest, SelectingUsesTheSharedSurfaceOfTheOtherKind)
{
    display().shadowDepthFormat = D3DFMT_D16;
    openWithShadowSize(0);
    ShadowTargetPool pool;
    // Nothing has been acquired yet, so selecting index 0 fails.
    EXPECT_FALSE(pool.select(0));

    const int index = pool.acquire(true);
    device().clearCalls();
    ASSERT_TRUE(pool.select(index));
    // A depth entry supplies its own depth surface; the colour target bound with it is a shared
    // 256-wide surface, and one clear follows.
    EXPECT_EQ(device().depthStencil(), pool.entry(index).surface);
    ASSERT_NE(device().renderTarget(), nullptr);
    D3DSURFACE_DESC desc{};
    device().renderTarget()->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(device().callsTo("Clear").size(), 1u);
}

TEST_F(ShadowTargetPoolTest, FewTextureStagesLeaveOnlyColourEntries)
{
    display().shadowDepthFormat = D3DFMT_D24S8;
    // With only two texture stages a depth request still succeeds, but it is given a colour entry.
    device().caps.MaxSimultaneousTextures = 2;
    display().caps = device().caps;
    openWithShadowSize(1);
    ShadowTargetPool pool;

    const int index = pool.acquire(true);
    ASSERT_GE(index, 0);
    EXPECT_EQ(pool.entry(index).kind, PoolEntry::colour);
    EXPECT_EQ(pool.size(), 512u);
}

TEST_F(ShadowTargetPoolTest, ResetCycleKeepsEntriesAndMakesTheirTexturesAgain)
{
    display().shadowDepthFormat = D3DFMT_D24S8;
    openWithShadowSize(0);
    ShadowTargetPool pool;
    const int depth = pool.acquire(true);
    const int colour = pool.acquire(false);

    // After release the textures are gone and selection fails; createDeviceObjects remakes them
    // for the same indices.
    pool.releaseDeviceObjects();
    EXPECT_EQ(pool.entry(depth).texture, nullptr);
    EXPECT_FALSE(pool.select(colour));

    pool.createDeviceObjects();
    EXPECT_NE(pool.entry(depth).texture, nullptr);
    EXPECT_NE(pool.entry(colour).texture, nullptr);
    EXPECT_TRUE(pool.select(colour));
    EXPECT_TRUE(pool.select(depth));
}

}  // namespace
