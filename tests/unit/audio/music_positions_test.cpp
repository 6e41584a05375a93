#include "audio/music_positions.h"

#include <gtest/gtest.h>

namespace {

TEST(MusicPositions, BassBytesAndMillisecondsConvertWithIntegerArithmetic)
{
    const struct {
        std::int32_t ms;
        std::uint64_t bytes;
    } cases[] = {{0, 0}, {10, 1764}, {5000, 882000}, {12345, 2177658}, {600000, 105840000}};
    for (const auto& c : cases) {
        EXPECT_EQ(bassBytesFromMs(c.ms), c.bytes) << c.ms;
        EXPECT_EQ(msFromBassBytes(c.bytes), c.ms) << c.ms;
    }
    // Bytes inside a millisecond belong to it.
    EXPECT_EQ(msFromBassBytes(2177658 + 176), 12345);
}

TEST(MusicPositions, FmodSyncPointsLieAtEvery5000MsBelowTheLength)
{
    EXPECT_TRUE(fmodSyncPointTimes(0).empty());
    EXPECT_TRUE(fmodSyncPointTimes(4999).empty());
    EXPECT_TRUE(fmodSyncPointTimes(5000).empty());
    EXPECT_EQ(fmodSyncPointTimes(5001), (std::vector<std::int32_t>{5000}));
    EXPECT_EQ(fmodSyncPointTimes(30000), (std::vector<std::int32_t>{5000, 10000, 15000, 20000, 25000}));
    EXPECT_EQ(fmodSyncPointTimes(INT32_MAX).back(), 2147480000);
    EXPECT_EQ(fmodSampleFromMs(5000), 220500u);
    EXPECT_EQ(fmodSampleFromMs(12345), 544414u);
}

TEST(MusicPositions, FmodReportsTheFixedPointThatFiresNext)
{
    // armed = where playback continues from + 5000
    const struct {
        std::int32_t armed;
        std::int32_t next;
    } cases[] = {
        {5000, 5000},    // play from the start
        {10000, 10000},  // re-armed by the callback at 5000
        {17345, 15000},  // resumed at 12 345
        {15000, 15000},  // resumed exactly at 10 000: that point does not fire again
        {5001, 5000},    // resumed at 1 ms
        {0, 5000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmodNextSyncPointMs(c.armed), c.next) << c.armed;
}

}  // namespace
