/*
 * Tests StateBlockCache against the tracing device that InstalledDevice puts in place, where every
 * device call shows up as a line of text. A subclass's record() wraps device state calls in
 * beginBlock/endBlock pairs, and each pair becomes one block, numbered in recording order.
 * apply(i) records every block the first time it runs and then applies block i. StateBlockRegistry
 * tracks every live cache: releaseAll deletes each cache's blocks, and the next apply records them
 * again. StateBlockHandle owns one device block and hands that ownership on when it is moved.
 */
#include "services/state_block_cache.h"

#include "platform/d3d8/d3d8.h"
#include "tests/support/installed_device.h"

#include <gtest/gtest.h>

namespace {

using lftest::InstalledDevice;

// Two blocks: the dither state, then the lighting state.
class TwoBlocks : public StateBlockCache {
public:
    // The base class's destruction takes this cache out of the registry and deletes its blocks, as
    // the registry test below shows.
    ~TwoBlocks() = default;
    // Counts calls to record(). The tests use it to show that recording happens once per release,
    // not once per apply.
    int recordings = 0;

private:
    // Dither becomes block 0 and lighting becomes block 1. The device hands out handles 1 and 2,
    // so apply(1) ends in ApplyStateBlock(2).
    void record() override
    {
        ++recordings;
        beginBlock();
        d3dDevice->SetRenderState(D3DRS_DITHERENABLE, TRUE);
        endBlock();
        beginBlock();
        d3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        endBlock();
    }
};

// Its one block's recording is cut short, so EndStateBlock fails.
class BrokenBlock : public StateBlockCache {
private:
    // Ending the recording inside the block leaves no recording open. The cache's own
    // EndStateBlock in endBlock is then the call that fails.
    void record() override
    {
        beginBlock();
        // Receives the handle the device gives out here; the cache never sees it.
        DWORD stolen = 0;
        d3dDevice->EndStateBlock(&stolen);
        endBlock();
    }
};

// Building a cache touches the device not at all. The first apply records both blocks in order,
// and later applies only replay.
TEST(StateBlockCache, RecordsNothingUntilFirstApplyThenRecordsAllBlocksInOrder)
{
    InstalledDevice installed;
    TwoBlocks cache;
    EXPECT_TRUE(installed.device->calls().empty());
    EXPECT_EQ(cache.blockCount(), 0u);

    cache.apply(1);
    EXPECT_EQ(installed.device->calls(),
              (std::vector<std::string>{"BeginStateBlock()", "SetRenderState(26, 1)",
                                        "EndStateBlock() -> 1", "BeginStateBlock()",
                                        "SetRenderState(137, 0)", "EndStateBlock() -> 2",
                                        "ApplyStateBlock(2)"}));

    installed.device->clearCalls();
    cache.apply(0);
    EXPECT_EQ(installed.device->calls(), (std::vector<std::string>{"ApplyStateBlock(1)"}));
    // A second apply did not call record() again.
    EXPECT_EQ(cache.recordings, 1);
}

TEST(StateBlockCache, ReleaseAllDeletesEveryBlockAndTheNextApplyRecordsAgain)
{
    InstalledDevice installed;
    TwoBlocks first, second;
    first.apply(0);
    second.apply(0);
    // Two caches of two blocks each make four live device blocks.
    ASSERT_EQ(installed.device->liveStateBlocks(), 4);

    installed.device->clearCalls();
    StateBlockRegistry::instance().releaseAll();
    EXPECT_EQ(installed.device->liveStateBlocks(), 0);
    EXPECT_EQ(installed.device->callsTo("DeleteStateBlock").size(), 4u);
    // A released cache reports no blocks until it records again.
    EXPECT_EQ(first.blockCount(), 0u);

    // A second release finds every cache empty.
    installed.device->clearCalls();
    StateBlockRegistry::instance().releaseAll();
    EXPECT_TRUE(installed.device->calls().empty());

    // Only `first` records again, so only its two blocks are live. `second` stays empty until its
    // own next apply.
    first.apply(1);
    EXPECT_EQ(first.recordings, 2);
    EXPECT_EQ(installed.device->liveStateBlocks(), 2);
}

// A failed EndStateBlock writes a message to stderr and is not retried: BeginStateBlock appears
// once across two applies. Each apply still passes the stored handle, 4294967295, to
// ApplyStateBlock.
TEST(StateBlockCache, FailedEndStateBlockLeavesAnInvalidBlockThatIsNotRecordedAgain)
{
    InstalledDevice installed;
    BrokenBlock cache;
    ::testing::internal::CaptureStderr();
    cache.apply(0);
    cache.apply(0);
    const std::string debugOutput = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(debugOutput.find("EndStateBlock failed with error "), std::string::npos);
    EXPECT_EQ(installed.device->callsTo("BeginStateBlock").size(), 1u);
    EXPECT_EQ(installed.device->callsTo("ApplyStateBlock"),
              (std::vector<std::string>{"ApplyStateBlock(4294967295)",
                                        "ApplyStateBlock(4294967295)"}));
    // Releasing an invalid block deletes nothing.
    installed.device->clearCalls();
    // releaseBlocks skips the block marked invalid, so no DeleteStateBlock call reaches the
    // device.
    cache.releaseBlocks();
    EXPECT_TRUE(installed.device->callsTo("DeleteStateBlock").empty());
}

// Each cache adds one registry entry when it is built, and its destruction removes that entry
// only.
TEST(StateBlockRegistry, DestroyingACacheRemovesExactlyItsEntry)
{
    InstalledDevice installed;
    const std::size_t before = StateBlockRegistry::instance().size();
    TwoBlocks kept;
    {
        TwoBlocks dropped;
        // `kept` and `dropped` add one entry each.
        EXPECT_EQ(StateBlockRegistry::instance().size(), before + 2);
        dropped.apply(0);
    }
    EXPECT_EQ(StateBlockRegistry::instance().size(), before + 1);
    // The dropped cache deleted its own blocks; the kept one is still reached by releaseAll.
    EXPECT_EQ(installed.device->liveStateBlocks(), 0);
    kept.apply(0);
    StateBlockRegistry::instance().releaseAll();
    EXPECT_EQ(installed.device->liveStateBlocks(), 0);
}

// Moving leaves the source empty, with handle none and valid false. Move-assigning onto a handle
// that owns a block deletes that block before taking the new one.
TEST(StateBlockHandle, MovingTransfersOwnershipAndOverwritingDeletesTheOldBlock)
{
    InstalledDevice installed;
    DWORD a = 0, b = 0;
    // Makes two real device blocks by hand so the handles below refer to something that can be
    // deleted.
    installed.device->BeginStateBlock();
    installed.device->EndStateBlock(&a);
    installed.device->BeginStateBlock();
    installed.device->EndStateBlock(&b);

    StateBlockHandle first;
    first.handle = a;
    first.valid = true;
    StateBlockHandle second(std::move(first));
    EXPECT_EQ(first.handle, StateBlockHandle::none);
    EXPECT_FALSE(first.valid);
    EXPECT_EQ(second.handle, a);

    StateBlockHandle third;
    third.handle = b;
    third.valid = true;
    installed.device->clearCalls();
    third = std::move(second);
    EXPECT_EQ(installed.device->calls(),
              (std::vector<std::string>{"DeleteStateBlock(" + std::to_string(b) + ")"}));
    EXPECT_EQ(third.handle, a);
}

}  // namespace
