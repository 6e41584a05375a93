/*
 * Returns the first token of a command line, skipping leading white space and honouring one pair
 * of double quotes.
 */
#include "data/executable_path.h"

#include <cstring>

namespace {

bool isSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

} // namespace

std::string executablePath(const char* commandLine)
{
    const char* p = commandLine;
    while (isSeparator(*p))
        ++p;
    if (*p == '"') {
        const char* start = p + 1;
        const char* end = std::strchr(start, '"');
        // An unclosed quote takes the whole rest of the line.
        return end ? std::string(start, end) : std::string(start);
    }
    const char* end = p;
    while (*end != '\0' && !isSeparator(*end))
        ++end;
    return std::string(p, end);
}
