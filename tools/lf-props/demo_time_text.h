#pragma once
// Demo times as authors write them: milliseconds ("12000", "-40") or minutes, seconds and
// milliseconds the way log lines show them ("0:12:000", "1:23:456"; seconds below 60).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The time a text names, or none when it is neither form or leaves the signed 32-bit range.
std::optional<std::int32_t> parseDemoTimeText(std::string_view text);
// "m:ss:mmm" for times from 0 on, plain milliseconds below 0.
std::string formatDemoTimeText(std::int32_t ms);
