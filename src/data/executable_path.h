#pragma once
// The executable's path as the first token of a process command line.
#include <string>

// Leading tabs, line feeds, carriage returns and spaces are skipped; a token that opens with
// a double quote runs to the next double quote (or the end), any other to the next of those
// white-space characters (or the end).
std::string executablePath(const char* commandLine);
