/*
 * Tests that buildCommandLine quotes a program path and its arguments so they can be read back,
 * and that GetCommandLineA starts with the running executable's resolved path. The helper
 * firstToken applies the same rule used to read the program path from a command line. The build
 * rule and the read rule are then checked against each other: a path with spaces is quoted by one
 * and unquoted by the other.
 */
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// The program path as the archive reader takes it from the command line.
std::string firstToken(const std::string& line)
{
    // Leading blanks are skipped. An empty or all-blank line yields an empty string.
    std::size_t start = line.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return {};
    // A quoted token runs to the next quote, with no escape handling. An unclosed quote takes the
    // rest of the line, so "\"/a b\" x" gives "/a b" and "\"/a b" also gives "/a b".
    if (line[start] == '"') {
        const std::size_t end = line.find('"', start + 1);
        return line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    // An unquoted token ends at the first blank or at the end of the line.
    const std::size_t end = line.find_first_of(" \t\r\n", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(CommandLine, QuotesTokensThatNeedIt)
{
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        std::string expected;
    };
    // Spaces or tabs force quotes, and an empty argument becomes a pair of quotes. Inner quotes
    // get a backslash. Backslashes before a closing quote are doubled so they do not escape it,
    // while backslashes elsewhere stay single.
    const Case cases[] = {
        {"/usr/bin/lumenforge", {}, "/usr/bin/lumenforge"},
        {"/home/a b/demo", {}, "\"/home/a b/demo\""},
        {"/opt/tab\there", {}, "\"/opt/tab\there\""},
        {"/p", {"one", "two words"}, "/p one \"two words\""},
        {"/p", {""}, "/p \"\""},
        {"/p", {"say \"hi\""}, "/p \"say \\\"hi\\\"\""},
        {"/p", {"dir\\ end\\"}, "/p \"dir\\ end\\\\\""},
        {"/p", {"no\\space"}, "/p no\\space"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::buildCommandLine(c.program, c.arguments), c.expected) << c.program;
}

TEST(CommandLine, FirstTokenIsTheRunningExecutablesRealPath)
{
    char resolved[PATH_MAX];
    // realpath follows the /proc/self/exe link, so the expected value is the executable's
    // canonical path.
    ASSERT_NE(realpath("/proc/self/exe", resolved), nullptr);
    const std::string line = GetCommandLineA();
    EXPECT_EQ(firstToken(line), resolved);
    // The same buffer every time, as callers may keep the pointer.
    EXPECT_EQ(GetCommandLineA(), GetCommandLineA());
}

TEST(CommandLine, PathWithSpacesSurvivesTheReadersRule)
{
    const std::string path = "/tmp/a folder/with spaces/player";
    EXPECT_EQ(firstToken(win32::buildCommandLine(path, {"x y"})), path);
}

}  // namespace
