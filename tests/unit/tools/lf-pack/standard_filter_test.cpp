#include "standard_filter.h"

#include "data/crc32.h"

#include <gtest/gtest.h>

namespace {

// The unpacker selects its built-in filter when a program has the kind's length and CRC-32
// and its first byte is the XOR of the others.
TEST(StandardFilter, ProgramsCarryTheSignatureTheUnpackerLooksFor)
{
    const struct {
        FilterKind kind;
        std::size_t length;
        std::uint32_t crc;
    } cases[] = {{FilterKind::delta, 29, 0x0E06077Du},
                 {FilterKind::rgb, 149, 0x1C2C5DC8u},
                 {FilterKind::x86, 57, 0x3CD7E57Eu},
                 {FilterKind::audio, 216, 0xBC85E701u}};
    for (const auto& c : cases) {
        const auto& program = filterProgram(c.kind);
        ASSERT_EQ(program.size(), c.length);
        EXPECT_EQ(crc32Update(0, program.data(), program.size()), c.crc);
        std::uint8_t check = 0;
        for (std::size_t i = 1; i < program.size(); ++i)
            check ^= program[i];
        EXPECT_EQ(program[0], check);
    }
}

TEST(StandardFilter, DeltaStoresEachChannelAsNegatedDifferences)
{
    const std::vector<std::uint8_t> in = {10, 100, 12, 90, 15, 80};
    std::vector<std::uint8_t> out(in.size());
    deltaEncode(in, 2, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{246, 254, 253, 156, 10, 10}));
}

} // namespace
