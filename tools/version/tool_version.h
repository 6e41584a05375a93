#pragma once
// The version each program prints for --version.
#include <string>

extern const char* const projectVersion; // the project's version, e.g. "1.0.0"
extern const char* const gitRevision; // the tree's git revision, "" when built outside git

// "lf-pack 1.0.0 (git 1a356d7e2f)", or without the parenthesis when there is no revision.
std::string versionLine(const char* program);

// Prints versionLine(program) to stdout when an argument is "--version"; true when it did, and
// the program then ends with status 0.
bool printVersionWhenAsked(int argc, char** argv, const char* program);
