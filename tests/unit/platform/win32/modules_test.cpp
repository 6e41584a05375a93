#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

// Runs a test body with another current directory.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST(Modules, BareNameLoadsFromTheCurrentDirectoryWithDecoratedNames)
{
    const InFolder folder(LF_MODULE_DIR);
    HMODULE module = LoadLibraryA("decorated.dll");
    ASSERT_NE(module, nullptr);

    using InitProc = int (*)(int, int, unsigned);
    const auto init = reinterpret_cast<InitProc>(GetProcAddress(module, "_FSOUND_Init@12"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(44100, 32, 0), 1);
    using ErrorProc = int (*)();
    const auto error = reinterpret_cast<ErrorProc>(GetProcAddress(module, "_FSOUND_GetError@0"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error(), 7);

    for (const char* absent : {"FSOUND_Init", "_FSOUND_Init@8", "_fsound_init@12", "decoratedInit", ""}) {
        EXPECT_EQ(GetProcAddress(module, absent), nullptr) << absent;
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), nullptr);

    // A second load is the same module; each load is freed once.
    EXPECT_EQ(LoadLibraryA("decorated.dll"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_NE(GetProcAddress(module, "_FSOUND_Init@12"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetProcAddress(module, "_FSOUND_Init@12"), nullptr);
    EXPECT_FALSE(FreeLibrary(module));
}

TEST(Modules, MissingOrForeignModulesDoNotLoad)
{
    // From any other folder the bare name finds nothing, whatever the library search path says.
    setenv("LD_LIBRARY_PATH", LF_MODULE_DIR, 1);
    const InFolder folder("/");
    for (const char* name : {"decorated.dll", "no_such_module.dll", "libc.so.6", ""}) {
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), name[0] ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    unsetenv("LD_LIBRARY_PATH");

    // An explicit path still works, and a file that is no library is refused.
    const std::string path = std::string(LF_MODULE_DIR) + "/decorated.dll";
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
    EXPECT_EQ(LoadLibraryA(LF_MODULE_DIR "/CMakeFiles"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "_FSOUND_Init@12"), nullptr);
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(std::uintptr_t{0x77}), "x"), nullptr);
}

}  // namespace
