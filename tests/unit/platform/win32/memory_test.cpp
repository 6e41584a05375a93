/*
 * Checks that PrefetchVirtualMemory leaves every range's bytes unchanged, including read-only
 * storage and a zero-length entry. It must also fail with the matching last-error code for a bad
 * process handle, nonzero flags, a null range array or an unmapped range.
 */
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// Lives in read-only storage; its text is compared again after the prefetch to show that the call
// only reads it.
const char readOnlyText[] = "constant bytes in a read-only mapping";

TEST(Memory, PrefetchKeepsTheContentsOfWritableAndReadOnlyRanges)
{
    // An odd start and length inside a buffer of several pages, plus a read-only range.
    std::vector<std::uint8_t> buffer(5 * 4096 + 123);
    // Values start at 7 and wrap past 255 because the elements are uint8_t, so any moved or zeroed
    // byte breaks the equality below.
    std::iota(buffer.begin(), buffer.end(), std::uint8_t{7});
    const std::vector<std::uint8_t> expected = buffer;
    WIN32_MEMORY_RANGE_ENTRY ranges[] = {
        {buffer.data() + 3, buffer.size() - 3},
        {const_cast<char*>(readOnlyText), sizeof readOnlyText},
        {buffer.data(), 0},
    };
    ASSERT_TRUE(PrefetchVirtualMemory(GetCurrentProcess(), 3, ranges, 0));
    EXPECT_EQ(buffer, expected);
    EXPECT_STREQ(readOnlyText, "constant bytes in a read-only mapping");
}

TEST(Memory, PrefetchRefusesBadArguments)
{
    std::vector<std::uint8_t> buffer(4096);
    WIN32_MEMORY_RANGE_ENTRY range{buffer.data(), buffer.size()};
    struct Case {
        HANDLE process;
        WIN32_MEMORY_RANGE_ENTRY* ranges;
        ULONG flags;
        DWORD error;
    } cases[] = {
        {reinterpret_cast<HANDLE>(LONG_PTR{1234}), &range, 0, ERROR_INVALID_HANDLE},
        {GetCurrentProcess(), &range, 1, ERROR_INVALID_PARAMETER},
        {GetCurrentProcess(), nullptr, 0, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(PrefetchVirtualMemory(c.process, 1, c.ranges, c.flags));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(Memory, PrefetchOfAnUnmappedRangeFails)
{
    // The lowest page of the address space is never mapped.
    WIN32_MEMORY_RANGE_ENTRY range{nullptr, 4096};
    SetLastError(0);
    EXPECT_FALSE(PrefetchVirtualMemory(GetCurrentProcess(), 1, &range, 0));
    EXPECT_NE(GetLastError(), 0u);
}

} // namespace
