/*
 * Checks the virtual clock behind QueryPerformanceCounter, GetTickCount and Sleep. The fixture
 * sets LUMENFORGE_FIXED_FPS and resets the clock before and after each test, so time starts at
 * zero and moves only by whole frames of that rate and by Sleep. The last test uses no fixture and
 * checks only that Sleep advances the tick count.
 */
#include "platform/win32/time.h"
#include "platform/win32/virtual_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class VirtualClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("LUMENFORGE_FIXED_FPS", "50", 1);
        win32::virtualClockResetForTests();
    }
    void TearDown() override
    {
        unsetenv("LUMENFORGE_FIXED_FPS");
        win32::virtualClockResetForTests();
    }
};

TEST_F(VirtualClockTest, MovesOnlyWithFramesAndSleep)
{
    LARGE_INTEGER frequency{}, start{}, later{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&start));
    EXPECT_EQ(GetTickCount(), 0u);

    win32::virtualClockAdvanceFrame();
    win32::virtualClockAdvanceFrame();
    Sleep(5);
    ASSERT_TRUE(QueryPerformanceCounter(&later));
    // At 50 fps each frame is 20 ms: 20 + 20 plus 5 from Sleep gives 45.
    EXPECT_EQ((later.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart, 45);
    EXPECT_EQ(GetTickCount(), 45u);
}

TEST_F(VirtualClockTest, FramesDoNotAccumulateRounding)
{
    setenv("LUMENFORGE_FIXED_FPS", "60", 1);
    win32::virtualClockResetForTests();
    // 6000 frames at 60 fps are exactly 100 s, so the tick count must land on 100000 with no drift
    // from per-frame rounding.
    for (int i = 0; i < 6000; ++i)
        win32::virtualClockAdvanceFrame();
    EXPECT_EQ(GetTickCount(), 100'000u);
}

// Frame ends are rounded up to the nanosecond, never down: a consumer that converts the
// clock to sample frames (44 100 Hz: 735 per frame at 60 fps) sees every frame complete.
TEST_F(VirtualClockTest, FrameEndsRoundUpToTheNanosecond)
{
    setenv("LUMENFORGE_FIXED_FPS", "60", 1);
    win32::virtualClockResetForTests();
    // Frame k ends at ceil(k * 1e9 / 60) ns; for example 33,333,333.3 rounds up to 33,333,334.
    const std::int64_t expected[] = {16'666'667, 33'333'334, 50'000'000, 66'666'667};
    for (const std::int64_t nanoseconds : expected) {
        win32::virtualClockAdvanceFrame();
        EXPECT_EQ(win32::virtualClockNanoseconds(), nanoseconds);
    }
    Sleep(1);
    EXPECT_EQ(win32::virtualClockNanoseconds(), 67'666'667);
}

TEST(MonotonicClock, AdvancesThroughSleep)
{
    const DWORD before = GetTickCount();
    Sleep(20);
    EXPECT_GE(GetTickCount() - before, 19u);
}

}  // namespace
