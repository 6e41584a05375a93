/*
 * Reads and writes whole files in binary mode, so bytes pass through unchanged. Each failure
 * becomes a ToolError carrying the path and strerror(errno). writeOutput picks standard output
 * when no path is given.
 */
#include "tool_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ToolError(path + ": cannot read: " + std::strerror(errno));
    }
    std::ostringstream bytes;
    // Copying rdbuf reads to end of file; only bad() marks a real read error, since reaching the
    // end is normal.
    bytes << in.rdbuf();
    if (in.bad()) {
        throw ToolError(path + ": read failed: " + std::strerror(errno));
    }
    return bytes.str();
}

void writeWholeFile(const std::string& path, const std::string& bytes)
{
    // trunc discards any previous content, so a shorter output leaves no old tail behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw ToolError(path + ": cannot write: " + std::strerror(errno));
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a failure while writing buffered bytes shows in the state
    // checked next.
    out.close();
    if (!out) {
        throw ToolError(path + ": write failed: " + std::strerror(errno));
    }
}

void writeOutput(const std::string& path, const std::string& text)
{
    if (path.empty()) {
        std::cout << text;
    } else {
        writeWholeFile(path, text);
    }
}
