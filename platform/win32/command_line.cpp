#include "platform/win32/command_line.h"

#include <fstream>
#include <iterator>
#include <limits.h>
#include <unistd.h>

namespace win32 {
namespace {

bool needsQuotes(const std::string& token)
{
    return token.empty() || token.find_first_of(" \t\n\r\"") != std::string::npos;
}

// The program token follows the Win32 rule for the first token: quoted as a whole, no
// escapes (a path holding a double quote cannot be written otherwise).
std::string quoteProgram(const std::string& program)
{
    if (!needsQuotes(program))
        return program;
    std::string quoted = "\"";
    quoted += program;
    quoted += '"';
    return quoted;
}

// Arguments follow the usual convention: backslashes before a quote are doubled and the quote
// is escaped.
std::string quoteArgument(const std::string& argument)
{
    if (!needsQuotes(argument))
        return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string executablePath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::string(path, static_cast<std::size_t>(length));
}

// The arguments after the program name, from the kernel's copy of argv.
std::vector<std::string> processArguments()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return arguments;
}

}  // namespace

std::string buildCommandLine(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string line = quoteProgram(program);
    for (const std::string& argument : arguments) {
        line += ' ';
        line += quoteArgument(argument);
    }
    return line;
}

}  // namespace win32

LPSTR GetCommandLineA()
{
    // Built once; the pointer stays valid for the life of the process, as in Win32.
    static std::string line = win32::buildCommandLine(win32::executablePath(), win32::processArguments());
    return line.data();
}
