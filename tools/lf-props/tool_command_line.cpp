/*
 * Splits a tool's arguments into a command, an input file and an optional -o output, or ends early
 * with an exit status. Arguments are read left to right, and the first one that settles the
 * outcome wins: --help returns 0 at once, and malformed returns 2 after printing a message. Once
 * every argument is read, the command is checked against the allowed list and the input is
 * required.
 */
#include "tool_command_line.h"

#include <iostream>

namespace {

// Prints "tool: message (see tool --help)" to standard error and returns 2, so callers can return
// its result as the exit status.
int malformed(const char* tool, const std::string& message)
{
    std::cerr << tool << ": " << message << " (see " << tool << " --help)\n";
    return 2;
}

} // namespace

std::optional<int> readToolCommandLine(int argc, char** argv, const char* tool,
                                       std::initializer_list<const char*> commands, const char* usage,
                                       ToolCommandLine& line)
{
    // An unexpected argument placed before --help returns 2 without printing the usage, because
    // the loop stops at the first decisive argument.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return 0;
        }
        if (argument == "-o") {
            if (i + 1 == argc) {
                return malformed(tool, "-o needs a file name");
            }
            // The pre-increment consumes the file name so it is not taken as the command or input;
            // a repeated -o keeps the last name.
            line.output = argv[++i];
        } else if (line.command.empty()) {
            line.command = argument;
        } else if (line.input.empty()) {
            line.input = argument;
        } else {
            return malformed(tool, "unexpected argument \"" + argument + "\"");
        }
    }
    bool known = false;
    for (const char* command : commands) {
        known = known || line.command == command;
    }
    // An empty command is not reported here; it falls through to the check below.
    if (!line.command.empty() && !known) {
        return malformed(tool, "unknown command \"" + line.command + "\"");
    }
    // With no free arguments at all, the message is "missing input file" rather than one about the
    // command.
    if (line.command.empty() || line.input.empty()) {
        return malformed(tool, "missing input file");
    }
    return std::nullopt;
}
