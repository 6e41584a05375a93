#pragma once
// A timed step of the show. The main loop writes the command's log text to the debug output
// when demo time reaches its time, then fires it. The text is built completely when the
// command is created and may be empty (no line).
#include <cstdint>
#include <string>

class Command {
public:
    Command(std::int32_t time, std::string text);
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    virtual void fire() = 0;

    std::int32_t time() const { return time_; }
    const std::string& text() const { return text_; }

private:
    std::int32_t time_;
    std::string text_;
};

// The opening of every command's log line: three spaces, "Command: @", the time as the demo
// clock formats it, and one space.
std::string commandLogPrefix(std::int32_t time);
