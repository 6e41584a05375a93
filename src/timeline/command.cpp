/*
 * Stores a command's fire time and prebuilt log text, and builds the shared log-line prefix.
 */
#include "timeline/command.h"

#include "services/demo_clock.h"

#include <utility>

Command::Command(std::int32_t time, std::string text)
    : time_(time)
    , text_(std::move(text))
{
}

Command::~Command() = default;

std::string commandLogPrefix(std::int32_t time)
{
    return "   Command: @" + formatDemoTime(time) + " ";
}
