// The process entry, run as a separate program.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// Exit status and standard output of one probe run.
struct ProbeRun {
    int status;
    std::string output;
};

ProbeRun runProbe(const std::string& arguments)
{
    // Arguments are passed through the shell unquoted, so shell quoting applies: 'two words'
    // arrives as one argument and reappears quoted. Display variables are removed to keep boxes
    // headless, and stderr is dropped.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY \"" LF_ENTRY_PROBE "\" " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ProbeRun run{-1, {}};
    if (!pipe)
        return run;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        run.output += buffer.data();
    const int status = pclose(pipe);
    // A popen failure or a run killed by a signal both give -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Entry, ExitStatusFollowsTheHeadlessContract)
{
    struct Case {
        std::string arguments;
        int status;
        std::string output;
    };
    // "error" exits with 1 because of its error box, although WinMain returns 0.
    const Case cases[] = {
        {"", 0, "[] 1 1 1\n"},
        {"error", 1, "[error] 1 1 1\n"},
        {"window", 0, "[window] 1 1 1\n"},
        {"code", 7, "[code] 1 1 1\n"},
        {"'two words' x", 0, "[\"two words\" x] 1 1 1\n"},
    };
    for (const Case& c : cases) {
        const ProbeRun run = runProbe(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
}

}  // namespace
