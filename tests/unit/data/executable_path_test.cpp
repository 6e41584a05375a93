/*
 * Checks that executablePath returns the first token of a command line, with a quoted token taken
 * without its quotes.
 */
#include "data/executable_path.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* commandLine;
    const char* path;
};

TEST(ExecutablePath, FirstTokenOfTheCommandLine)
{
    // An unquoted token ends at the first space, tab, CR or LF, so an unquoted path with a space
    // is cut. Leading blanks are skipped. A quoted token ends at its closing quote, dropping any
    // text glued after it, or runs to the end when the quote is never closed.
    const Case cases[] = {
        {"/opt/show/demo", "/opt/show/demo"},
        {"/opt/show/demo arg1 arg2", "/opt/show/demo"},
        {"\"/opt/my show/demo\" arg", "/opt/my show/demo"},
        {"\"/opt/my show/demo\"", "/opt/my show/demo"},
        {"/opt/my show/demo", "/opt/my"},
        {" \t\r\n/opt/demo\targ", "/opt/demo"},
        {"  \"/opt/a b\"tail", "/opt/a b"},
        {"\"/opt/unterminated path", "/opt/unterminated path"},
        {"/opt/demo\nnext", "/opt/demo"},
        {"", ""},
        {"   ", ""},
        {"\"\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(executablePath(c.commandLine), c.path) << "command line: [" << c.commandLine << "]";
}

} // namespace
