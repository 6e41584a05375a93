#pragma once
// One decoded argument of a timeline record. Every argument carries all three forms of its
// value (text, integer, float), whatever tag it was stored with, so that a command kind or an
// effect reads each position in the form it needs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CommandArgument {
    // The argument's bytes as stored; empty for numeric arguments.
    std::string text;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
};

// The arguments of one record, in record order; read by position.
using CommandArguments = std::vector<CommandArgument>;

// A text argument with the numeric forms its own bytes give.
CommandArgument textArgument(std::string_view text);
// An integer argument: floatValue is the value converted to float.
CommandArgument intArgument(std::int32_t value);
// A float argument: intValue is the value truncated toward zero.
CommandArgument floatArgument(float value);

// The text's leading decimal integer: optional white space, optional sign, then digits up to
// the first non-digit; 0 when there are no digits. Values beyond the signed 32-bit range are
// clamped to it.
std::int32_t leadingInteger(std::string_view text);
// The text's leading decimal floating-point number: optional white space, optional sign,
// digits, optional fraction and exponent; 0 when the text does not begin with a number. A
// magnitude beyond the float range gives an infinity of that sign.
float leadingFloat(std::string_view text);
// Truncation toward zero that never leaves the signed 32-bit range: NaN gives 0 and values
// beyond the range are clamped.
std::int32_t truncateToInt(float value);

// The argument at a position, or a shared empty argument (text empty, 0, 0.0) past the end of
// the list: effect kinds read their parameters by position without a count check.
const CommandArgument& argumentAt(const CommandArguments& arguments, std::size_t index);
