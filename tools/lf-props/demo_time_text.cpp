#include "demo_time_text.h"

#include "services/demo_clock.h"

#include <charconv>
#include <cstdint>

const char* const demoTimeForms
    = "milliseconds (12500), m:ss:mmm (0:12:500) or seconds with their unit (12.5s)";

namespace {

bool allDigits(std::string_view text)
{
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

std::int64_t readNumber(std::string_view digits)
{
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "12000" or "12000ms" (the sign is taken off before).
std::optional<std::int64_t> milliseconds(std::string_view text)
{
    if (endsWith(text, "ms")) {
        text.remove_suffix(2);
    }
    if (!allDigits(text) || text.size() > 12) {
        return std::nullopt;
    }
    return readNumber(text);
}

// "12s", "12.5s", "0.125s".
std::optional<std::int64_t> secondsWithUnit(std::string_view text)
{
    text.remove_suffix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (!allDigits(whole) || whole.size() > 9) {
        return std::nullopt;
    }
    std::int64_t total = readNumber(whole) * 1000;
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (!allDigits(fraction) || fraction.size() > 3) {
            return std::nullopt;
        }
        std::int64_t scale = 100;
        for (char digit : fraction) {
            total += (digit - '0') * scale;
            scale /= 10;
        }
    }
    return total;
}

// "m:ss:mmm".
std::optional<std::int64_t> clockTime(std::string_view text)
{
    const std::size_t firstColon = text.find(':');
    const std::size_t secondColon = text.find(':', firstColon + 1);
    if (secondColon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view minutes = text.substr(0, firstColon);
    const std::string_view seconds = text.substr(firstColon + 1, secondColon - firstColon - 1);
    const std::string_view millis = text.substr(secondColon + 1);
    if (!allDigits(minutes) || minutes.size() > 8 || seconds.size() != 2 || !allDigits(seconds)
        || millis.size() != 3 || !allDigits(millis)) {
        return std::nullopt;
    }
    const std::int64_t secondValue = readNumber(seconds);
    if (secondValue >= 60) {
        return std::nullopt;
    }
    return readNumber(minutes) * 60000 + secondValue * 1000 + readNumber(millis);
}

} // namespace

std::optional<std::int32_t> parseDemoTimeText(std::string_view text)
{
    std::optional<std::int64_t> total;
    if (text.find(':') != std::string_view::npos) {
        total = clockTime(text);
    } else {
        const bool negative = !text.empty() && text[0] == '-';
        const std::string_view number = negative ? text.substr(1) : text;
        total = endsWith(number, "s") && !endsWith(number, "ms") ? secondsWithUnit(number)
                                                                 : milliseconds(number);
        if (total && negative) {
            *total = -*total;
        }
    }
    if (!total || *total < INT32_MIN || *total > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*total);
}

std::string formatDemoTimeText(std::int32_t ms)
{
    if (ms < 0) {
        return std::to_string(ms);
    }
    return formatDemoTime(ms);
}
