#pragma once
// Runs an authoring tool as a user would, capturing what it prints (standard output and
// error together) and its exit status, inside a scratch folder removed afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

struct ToolRun {
    int status = -1;
    std::string output;
};

inline ToolRun runTool(const std::string& program, const std::string& arguments)
{
    const std::string command = program + " " + arguments + " 2>&1";
    ToolRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
        result.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class ScratchFolderTest : public ::testing::Test {
protected:
    ScratchFolderTest()
        : dir(std::filesystem::temp_directory_path()
              / ("lf_tool_test_" + std::to_string(getpid()) + "_"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(dir);
    }
    ~ScratchFolderTest() override { std::filesystem::remove_all(dir); }

    std::string path(const char* name) const { return (dir / name).string(); }

    std::filesystem::path dir;
};
