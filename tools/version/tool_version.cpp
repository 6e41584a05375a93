/*
 * Builds the --version text and prints it when the arguments ask for it.
 */
#include "tool_version.h"

#include <cstdio>
#include <string_view>

std::string versionLine(const char* program)
{
    std::string line = std::string(program) + " " + projectVersion;
    if (*gitRevision)
        line += std::string(" (git ") + gitRevision + ")";
    return line;
}

bool printVersionWhenAsked(int argc, char** argv, const char* program)
{
    for (int i = 1; i < argc; ++i) {
        // Only an exact "--version" counts, at any position after the program name.
        if (std::string_view(argv[i]) == "--version") {
            std::printf("%s\n", versionLine(program).c_str());
            return true;
        }
    }
    return false;
}
