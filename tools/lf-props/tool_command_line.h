#pragma once
// The command line both authoring tools share: TOOL COMMAND INPUT [-o OUTPUT], and --help.
#include <initializer_list>
#include <optional>
#include <string>

struct ToolCommandLine {
    std::string command;
    std::string input;
    // Empty when -o was not given.
    std::string output;
};

// Reads the arguments into `line`. Returns the exit status the tool ends with at once: 0 after
// printing `usage` for --help, 2 after a message for a malformed line; none when it goes on.
std::optional<int> readToolCommandLine(int argc, char** argv, const char* tool,
                                       std::initializer_list<const char*> commands, const char* usage,
                                       ToolCommandLine& line);
