/*
 * Turns a record's raw argument values into all three forms (text, integer and float) using
 * hand-written parsers that clamp rather than overflow. Text arguments take their numbers from
 * leadingInteger and leadingFloat; numeric ones derive the other form by cast or truncateToInt.
 * argumentAt gives readers a fallback past the list's end.
 */
#include "timeline/command_argument.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipSpace(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isSpace(text[pos])) {
        ++pos;
    }
    return pos;
}

std::size_t skipDigits(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isDigit(text[pos])) {
        ++pos;
    }
    return pos;
}

} // namespace

std::int32_t leadingInteger(std::string_view text)
{
    std::size_t pos = skipSpace(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulated as a magnitude that stops growing once it passes the 32-bit range.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        // Past the limit, further digits are consumed but ignored, so the 64-bit value cannot
        // overflow: '99999999999' stops growing at 9999999999 and clamps to the maximum.
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + (text[pos] - '0');
        }
    }
    if (negative) {
        // limit is one past the maximum, so '-2147483648' reaches exactly limit and gives the
        // minimum, while '2147483648' clamps to the maximum.
        return magnitude >= limit ? std::numeric_limits<std::int32_t>::min()
                                  : static_cast<std::int32_t>(-magnitude);
    }
    return magnitude >= limit ? std::numeric_limits<std::int32_t>::max()
                              : static_cast<std::int32_t>(magnitude);
}

float leadingFloat(std::string_view text)
{
    std::size_t pos = skipSpace(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t numberStart = pos;
    std::size_t end = skipDigits(text, pos);
    // Digits are needed before or after the point: '-.' gives 0, while '.5' and '5.' both read.
    bool anyDigit = end > pos;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fractionEnd = skipDigits(text, end + 1);
        anyDigit = anyDigit || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!anyDigit) {
        return 0.0f;
    }
    // An exponent counts only when digits follow its optional sign.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t exponentEnd = skipDigits(text, exponent);
        if (exponentEnd > exponent) {
            // Otherwise the 'e' stays outside the token: '3e' and '3e+' read as 3.
            end = exponentEnd;
        }
    }
    // The token holds only a sign, digits, a point and an exponent, so the C library's reading
    // of it is plain decimal; it gives an infinity on overflow and zero on underflow.
    const std::string token(text.substr(numberStart, end - numberStart));
    double value = std::strtod(token.c_str(), nullptr);
    // Values past the largest float are made infinite before narrowing, so the cast never receives
    // a finite value that float cannot hold.
    if (value > std::numeric_limits<float>::max()) {
        value = std::numeric_limits<double>::infinity();
    }
    const float result = static_cast<float>(value);
    // The sign was taken off before strtod, so it is applied here: '-1e999' gives negative
    // infinity.
    return negative ? -result : result;
}

std::int32_t truncateToInt(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // 2147483648 is exactly a float while the int32 maximum is not, so both bounds are tested at
    // powers of two.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

CommandArgument textArgument(std::string_view text)
{
    return CommandArgument{std::string(text), leadingInteger(text), leadingFloat(text)};
}

CommandArgument intArgument(std::int32_t value)
{
    return CommandArgument{{}, value, static_cast<float>(value)};
}

CommandArgument floatArgument(float value)
{
    return CommandArgument{{}, truncateToInt(value), value};
}

const CommandArgument& argumentAt(const CommandArguments& arguments, std::size_t index)
{
    static const CommandArgument empty;
    return index < arguments.size() ? arguments[index] : empty;
}
