#pragma once
// Demo times as authors write them, the same in every tool, option and source file:
// milliseconds ("12000", "-40", "12000ms"), minutes, seconds and milliseconds the way log lines
// show them ("0:12:000", "1:23:456"; seconds below 60), or seconds with their unit ("12.5s",
// at most three decimals). A number without a unit is always milliseconds, so a bare decimal
// ("12.5") is refused rather than read as seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The accepted forms, for messages that refuse a time.
extern const char* const demoTimeForms;

// The time a text names, or none when it is no accepted form or leaves the signed 32-bit range.
std::optional<std::int32_t> parseDemoTimeText(std::string_view text);
// "m:ss:mmm" for times from 0 on, plain milliseconds below 0.
std::string formatDemoTimeText(std::int32_t ms);
