/*
 * Gives each test its own temporary directory: the constructor creates a uniquely named one with
 * mkdtemp, and the destructor deletes it with all its contents. Copying is deleted so that only
 * one object ever removes the folder.
 */
#pragma once
// A fresh folder under the test temporary directory, removed with everything in it.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place, which is why the template is a mutable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "lf-win32-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }

    std::string read(const std::string& name) const
    {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};
