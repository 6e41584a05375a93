/*
 * Exercises the registry emulation, which stores keys and values in a text file found through
 * XDG_CONFIG_HOME. The fixture points that variable at a fresh ScratchFolder, so each test starts
 * with no file. Its helpers wrap key creation and the two-step size-then-data read. Tests cover
 * byte-exact round trips, the size and access rules, which paths open, replace-by-rename writes,
 * damaged files and how the file's location is chosen.
 */
#include "platform/win32/registry_file.h"
#include "platform/win32/windows.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The one key every fixture test uses, under HKEY_CURRENT_USER, with backslash-separated
// components.
constexpr char kKey[] = "Software\\Quellmoor\\Demo Engine";

class Registry : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    std::string registryFile() const { return folder.file("lumenforge/registry.ini"); }

    // A failed create is only recorded by EXPECT_EQ, so the caller goes on with a null key;
    // disposition is optional and reports whether the key was new.
    HKEY createKey(REGSAM access = KEY_WRITE, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                                  disposition),
                  ERROR_SUCCESS);
        return key;
    }

    std::vector<BYTE> query(HKEY key, const char* name, DWORD* type = nullptr)
    {
        // The first call passes no buffer and learns only the size, so the second can read into a
        // vector of exactly that length.
        DWORD size = 0;
        if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
            return {0xEE};
        std::vector<BYTE> data(size);
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, type, data.data(), &size), ERROR_SUCCESS);
        return data;
    }

    ScratchFolder folder;
};

TEST_F(Registry, EveryValueTypeRoundTripsByteForByte)
{
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // Cases include a two-byte REG_DWORD, an empty REG_NONE, a type number the API does not
    // define, a name the file must escape, and the null name, which is the key's default value.
    const std::vector<Case> cases = {
        {"Last Adapter", REG_DWORD, {1, 0, 0, 0}},
        {"Last Mode", REG_BINARY, {0, 4, 0, 0, 0, 3, 0, 0, 200, 0, 0, 0, 22, 0, 0, 0}},
        {"Last Multisampling", REG_BINARY, {3, 0, 0, 0}},
        {"Reference Rasterizer", REG_SZ, {'1', 0}},
        {"Multi", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
        {"Wide", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Short dword", REG_DWORD, {9, 9}},
        {"Empty", REG_NONE, {}},
        {"Own type", 0x1234, {0xFF, 0x00, 0x7F}},
        {"quote \" back \\ line\n tab\t", REG_BINARY, {0x5A}},
        {nullptr, REG_SZ, {'d', 'e', 'f', 0}},
    };
    HKEY writer = createKey();
    for (const Case& c : cases) {
        EXPECT_EQ(RegSetValueExA(writer, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
    }
    EXPECT_EQ(RegCloseKey(writer), ERROR_SUCCESS);

    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &reader), ERROR_SUCCESS);
    for (const Case& c : cases) {
        // Seeded with a type no case uses, so a query that leaves the type untouched fails the
        // next check.
        DWORD type = 0xFFFF;
        EXPECT_EQ(query(reader, c.name, &type), c.data) << (c.name ? c.name : "(default)");
        EXPECT_EQ(type, c.type);
    }
    RegCloseKey(reader);

    // The common kinds stay readable in the file.
    const std::string text = folder.read("lumenforge/registry.ini");
    // DWORDs are written as eight hex digits and binary data as comma-separated hex bytes, under a
    // bracketed header holding the key path.
    EXPECT_NE(text.find("[Software\\Quellmoor\\Demo Engine]\n"), std::string::npos);
    EXPECT_NE(text.find("\"Last Adapter\"=dword:00000001\n"), std::string::npos);
    EXPECT_NE(text.find("\"Last Multisampling\"=hex:03,00,00,00\n"), std::string::npos);
}

TEST_F(Registry, SizeProtocolAndAccessRights)
{
    HKEY key = createKey(KEY_ALL_ACCESS);
    const BYTE mode[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(RegSetValueExA(key, "Last Mode", 0, REG_BINARY, mode, sizeof mode), ERROR_SUCCESS);

    BYTE small[4] = {};
    DWORD size = sizeof small;
    // The 4-byte buffer is too small for the 16 stored bytes, so the call fails and writes the
    // needed size back into size.
    EXPECT_EQ(RegQueryValueExA(key, "Last Mode", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(RegQueryValueExA(key, "Last Mode", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
    // Names compare ignoring case.
    BYTE full[20] = {};
    size = sizeof full;
    EXPECT_EQ(RegQueryValueExA(key, "LAST MODE", nullptr, nullptr, full, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(full[15], 16);
    EXPECT_EQ(RegQueryValueExA(key, "Absent", nullptr, nullptr, full, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    HKEY writeOnly = createKey(KEY_WRITE);
    size = sizeof full;
    // Reading needs read access and writing needs write access, even on a key that already exists.
    EXPECT_EQ(RegQueryValueExA(writeOnly, "Last Mode", nullptr, nullptr, full, &size), ERROR_ACCESS_DENIED);
    RegCloseKey(writeOnly);
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(readOnly, "x", 0, REG_DWORD, mode, 4), ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    // A closed handle is dead: a second close and a write through it both report
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(readOnly, "x", 0, REG_DWORD, mode, 4), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, KeysOpenOnlyOnceCreated)
{
    HKEY key = nullptr;
    // Opening never creates: the handle stays null and no file is written.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(std::filesystem::exists(registryFile()));

    DWORD disposition = 0;
    key = createKey(KEY_WRITE, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    key = createKey(KEY_WRITE, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    // Ancestors of a created key open too, in any case and with a trailing backslash; partial
    // components, a leading backslash, an empty component and unknown names do not.
    const char* opened[] = {"Software", "software\\QUELLMOOR", "Software\\Quellmoor\\Demo Engine\\"};
    for (const char* path : opened) {
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_SUCCESS) << path;
        RegCloseKey(key);
    }
    const char* refused[] = {"Software\\Quell", "\\Software", "Software\\\\Quellmoor", "Other"};
    for (const char* path : refused)
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << path;
    // Only HKEY_CURRENT_USER is backed by the file; HKEY_LOCAL_MACHINE refuses both open and
    // create.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
}

TEST_F(Registry, WritesReplaceTheFileAtomically)
{
    HKEY key = createKey();
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(key, "Last Adapter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    struct stat before {};
    ASSERT_EQ(stat(registryFile().c_str(), &before), 0);
    ASSERT_EQ(RegSetValueExA(key, "Last Sound Device", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    struct stat after {};
    ASSERT_EQ(stat(registryFile().c_str(), &after), 0);
    // A new file took the old one's name; the old one was never rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "lumenforge"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the registry file and its lock remain; neither write left a temporary file behind.
    EXPECT_EQ(names, (std::vector<std::string>{"registry.ini", "registry.ini.lock"}));

    // When the new file cannot take the name, the write fails and leaves nothing behind.
    std::filesystem::remove(registryFile());
    // A directory holding a subfolder now has the registry file's name, so no new file can be
    // renamed onto it and the write must fail.
    std::filesystem::create_directory(registryFile());
    std::filesystem::create_directory(registryFile() + "/keep");
    EXPECT_NE(RegSetValueExA(key, "Last Adapter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    names.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "lumenforge"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 2u);
    RegCloseKey(key);
}

TEST_F(Registry, DamagedFileReadsAsMissingValues)
{
    // Each line breaks one rule: text and a value outside any key, a seven-digit dword, a hex byte
    // missing a digit, an unterminated name, an unknown hex type, no equals sign, an empty path
    // component, and an unclosed header before binary bytes. The explicit length keeps the leading
    // NUL byte.
    folder.write("lumenforge/registry.ini",
                 std::string("garbage line\n"
                             "\"Before any key\"=dword:00000001\n"
                             "[Software\\Quellmoor\\Demo Engine]\n"
                             "\"Last Adapter\"=dword:0000002\n"
                             "\"Last Mode\"=hex:00,04,0\n"
                             "\"Last Multisampling\"=hex:03,00,00,00\r\n"
                             "\"Unterminated=dword:00000001\n"
                             "\"Bad type\"=hex(zz):00\n"
                             "\"No equals\"dword:00000001\n"
                             "[Broken\\\\Key]\n"
                             "\"Lost\"=dword:00000005\n"
                             "[Software\\Quellmoor\\Demo Engine\n") +
                     std::string("\0\xff\xfe binary\n\"Last Sound Device\"=dword:00000002", 44));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(query(key, "Last Multisampling"), (std::vector<BYTE>{3, 0, 0, 0}));
    for (const char* missing : {"Before any key", "Last Adapter", "Last Mode", "Unterminated", "Bad type", "No equals",
                                "Lost", "Last Sound Device"})
        EXPECT_EQ(query(key, missing), (std::vector<BYTE>{0xEE})) << missing;
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Broken", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // The next write keeps what could be read and drops the rest.
    key = createKey();
    const DWORD two = 2;
    ASSERT_EQ(RegSetValueExA(key, "Last Adapter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    // Reads the rewritten file directly: one key holding the surviving Last Multisampling and the
    // new Last Adapter.
    const win32::RegistryContents reread = win32::loadRegistry(registryFile());
    ASSERT_EQ(reread.keys.size(), 1u);
    EXPECT_EQ(reread.keys[0].values.size(), 2u);
}

TEST(RegistryLocation, FollowsXdgConfigHome)
{
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    setenv("HOME", "/home/viewer", 1);
    struct Case {
        const char* configHome;  // null: unset
        std::string expected;
    };
    // An empty or relative XDG_CONFIG_HOME counts as unset and falls back to .config under HOME.
    const Case cases[] = {
        {"/tmp/config", "/tmp/config/lumenforge/registry.ini"},
        {nullptr, "/home/viewer/.config/lumenforge/registry.ini"},
        {"", "/home/viewer/.config/lumenforge/registry.ini"},
        {"relative/config", "/home/viewer/.config/lumenforge/registry.ini"},
    };
    for (const Case& c : cases) {
        if (c.configHome)
            setenv("XDG_CONFIG_HOME", c.configHome, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(win32::registryFilePath(), c.expected);
    }
    unsetenv("XDG_CONFIG_HOME");
    if (savedHome)
        setenv("HOME", home.c_str(), 1);
}

}  // namespace
