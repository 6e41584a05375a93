/*
 * Parses plain millisecond counts (with an optional minus) and the "m:ss:mmm" form into a signed
 * 32-bit millisecond time, and formats one back.
 */
#include "demo_time_text.h"

#include "services/demo_clock.h"

#include <charconv>
#include <cstdint>

namespace {

bool allDigits(std::string_view text)
{
    // Empty text is no number, so "" and a lone "-" are refused.
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::optional<std::int64_t> readNumber(std::string_view digits)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must fill the whole view; anything left over or out of range gives none.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::int32_t> parseDemoTimeText(std::string_view text)
{
    const std::size_t firstColon = text.find(':');
    std::int64_t total = 0;
    if (firstColon == std::string_view::npos) {
        const bool negative = !text.empty() && text[0] == '-';
        const std::string_view digits = negative ? text.substr(1) : text;
        // At most 12 digits keeps the value far inside 64 bits, so the dereference below cannot
        // fail; the 32-bit range is checked at the end.
        if (!allDigits(digits) || digits.size() > 12) {
            return std::nullopt;
        }
        total = *readNumber(digits);
        total = negative ? -total : total;
    } else {
        const std::size_t secondColon = text.find(':', firstColon + 1);
        if (secondColon == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view minutes = text.substr(0, firstColon);
        const std::string_view seconds = text.substr(firstColon + 1, secondColon - firstColon - 1);
        const std::string_view millis = text.substr(secondColon + 1);
        // Minutes take 1 to 8 digits, seconds exactly 2, milliseconds exactly 3: "1:23:456"
        // passes, "1:5:000" does not.
        if (!allDigits(minutes) || minutes.size() > 8 || seconds.size() != 2 || !allDigits(seconds)
            || millis.size() != 3 || !allDigits(millis)) {
            return std::nullopt;
        }
        const std::int64_t secondValue = *readNumber(seconds);
        if (secondValue >= 60) {
            return std::nullopt;
        }
        // E.g. "1:23:456" gives 1*60000 + 23*1000 + 456 = 83456.
        total = *readNumber(minutes) * 60000 + secondValue * 1000 + *readNumber(millis);
    }
    // E.g. "99999999:00:000" gives 5999999940000 ms, beyond INT32_MAX, and is refused.
    if (total < INT32_MIN || total > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(total);
}

std::string formatDemoTimeText(std::int32_t ms)
{
    // Negative times skip formatDemoTime, so -40 prints as "-40".
    if (ms < 0) {
        return std::to_string(ms);
    }
    return formatDemoTime(ms);
}
