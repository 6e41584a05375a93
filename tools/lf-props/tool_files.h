#pragma once
// Whole-file reads and writes for the authoring tools; failures throw ToolError with a message
// that names the file and the system's reason.
#include <stdexcept>
#include <string>

class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& bytes);
// A command's text output: to the file `path`, or to standard output when it is empty.
void writeOutput(const std::string& path, const std::string& text);
