#pragma once
// The process command line. Its first token is the running executable's real path (resolved
// through symbolic links), in double quotes when it contains white space; the arguments follow,
// each quoted the same way when needed.
#include "platform/win32/win32_types.h"

#include <string>
#include <vector>

LPSTR GetCommandLineA();

namespace win32 {

// Joins a program path and its arguments into one command line (exposed for tests).
std::string buildCommandLine(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace win32
