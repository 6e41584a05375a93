/*
 * Tests CommandArgument's three builders and argumentAt. textArgument keeps the text and reads its
 * leading number twice: as an integer that stops at the first non-digit and clamps to the int32
 * range, and as a float that accepts a fraction and exponent. Text that does not start with a
 * number gives zeros. floatArgument and intArgument leave the text empty and derive the other
 * number form. argumentAt returns an empty argument for a position past the end.
 */
#include "timeline/command_argument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TextCase {
    const char* text;
    std::int32_t intValue;
    float floatValue;
};

TEST(CommandArgument, TextGivesItsLeadingNumbers)
{
    constexpr std::int32_t intMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
    // " \t-7.5e1z" skips the whitespace; the integer stops at the point (-7) while the float reads
    // -7.5e1 = -75. ".5" has no integer digits, so it gives 0. An exponent with no digits, as in
    // "1e" and "2e+", is ignored. "0x1A" reads as 0 in both forms. "1e-50" is too small for a
    // float and gives 0, while its integer is 1.
    const TextCase cases[] = {
        {"12abc", 12, 12.0f},
        {"x", 0, 0.0f},
        {"", 0, 0.0f},
        {" \t-7.5e1z", -7, -75.0f},
        {"+3", 3, 3.0f},
        {".5", 0, 0.5f},
        {"5.", 5, 5.0f},
        {"1e", 1, 1.0f},
        {"2e+", 2, 2.0f},
        {"-", 0, 0.0f},
        {"-.", 0, 0.0f},
        {"0x1A", 0, 0.0f},
        {"99999999999", intMax, 99999999999.0f},
        {"-99999999999", intMin, -99999999999.0f},
        {"2147483647", intMax, 2147483647.0f},
        {"-2147483648", intMin, -2147483648.0f},
        {"1e-50", 1, 0.0f},
    };
    for (const TextCase& c : cases) {
        const CommandArgument argument = textArgument(c.text);
        EXPECT_EQ(argument.text, c.text);
        EXPECT_EQ(argument.intValue, c.intValue) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(argument.floatValue, c.floatValue) << '"' << c.text << '"';
    }
}

TEST(CommandArgument, HugeTextNumbersBecomeInfinities)
{
    // Magnitudes beyond the float range give infinity with the text's sign.
    EXPECT_EQ(textArgument("1e39").floatValue, std::numeric_limits<float>::infinity());
    EXPECT_EQ(textArgument("-1e400").floatValue, -std::numeric_limits<float>::infinity());
}

TEST(CommandArgument, NumericFormsOfNumbers)
{
    const CommandArgument negative = floatArgument(-2.7f);
    // The integer form cuts toward zero, so -2.7 gives -2 and 2.99 gives 2.
    EXPECT_EQ(negative.intValue, -2);
    EXPECT_FLOAT_EQ(negative.floatValue, -2.7f);
    EXPECT_TRUE(negative.text.empty());

    EXPECT_EQ(floatArgument(2.99f).intValue, 2);
    // NaN becomes 0, and values beyond the int32 range clamp to its ends.
    EXPECT_EQ(floatArgument(std::nanf("")).intValue, 0);
    EXPECT_EQ(floatArgument(3e9f).intValue, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(floatArgument(-3e9f).intValue, std::numeric_limits<std::int32_t>::min());

    const CommandArgument integer = intArgument(-16777217);
    EXPECT_EQ(integer.intValue, -16777217);
    // -16777217 is -(2^24 + 1), which a float cannot hold, so the float form rounds to -16777216.
    EXPECT_EQ(integer.floatValue, -16777216.0f);
    EXPECT_TRUE(integer.text.empty());
}

TEST(CommandArgument, MissingPositionsReadAsEmpty)
{
    const CommandArguments arguments{intArgument(4)};
    EXPECT_EQ(argumentAt(arguments, 0).intValue, 4);
    // Index 1 is past the one-element list, so an argument with empty text and zero numbers comes
    // back.
    const CommandArgument& missing = argumentAt(arguments, 1);
    EXPECT_TRUE(missing.text.empty());
    EXPECT_EQ(missing.intValue, 0);
    EXPECT_EQ(missing.floatValue, 0.0f);
}

} // namespace
