/*
 * Tests the file calls against a fresh ScratchFolder per test. It covers CreateFileA dispositions
 * and error codes, read and write byte counts, SetFilePointer origins and path mapping. It also
 * checks the searches FindFirstFileA and FindNextFileA, and that file handles and search handles
 * are refused by each other's calls. Each test writes its fixture files, opens them by the
 * folder's paths and closes the handles itself. GetLastError is read immediately after the call
 * whose error it reports.
 */
#include "platform/win32/windows.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads until a call fails or returns zero bytes, which marks the end. For example, 11 bytes read
// in chunks of 4 take reads of 4, 4, 3 and 0.
std::vector<char> readAll(HANDLE file, DWORD chunk)
{
    std::vector<char> bytes;
    std::vector<char> buffer(chunk);
    DWORD count = 0;
    while (ReadFile(file, buffer.data(), chunk, &count, nullptr) && count > 0)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    return bytes;
}

TEST(Files, ReadsWithShortCountOnlyAtTheEnd)
{
    ScratchFolder folder;
    folder.write("data.bin", "0123456789");
    HANDLE file = CreateFileA(folder.file("data.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 10u);

    char buffer[8];
    // Starts at 99 so the test proves the call wrote the count.
    DWORD count = 99;
    ASSERT_TRUE(ReadFile(file, buffer, 8, &count, nullptr));
    EXPECT_EQ(count, 8u);
    ASSERT_TRUE(ReadFile(file, buffer, 8, &count, nullptr));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    // At the end a read succeeds with zero bytes.
    ASSERT_TRUE(ReadFile(file, buffer, 8, &count, nullptr));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(CloseHandle(file));
    // A second close of the same handle fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Files, SeeksRelativeToEachOrigin)
{
    ScratchFolder folder;
    folder.write("trailer.bin", "abcdefghTAIL");
    HANDLE file = CreateFileA(folder.file("trailer.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    struct Case {
        LONG distance;
        DWORD method;
        DWORD expected;
    };
    // On a 12-byte file: -4 from the end gives 8, 2 from the start gives 2, and +3 from there
    // gives 5. Then -5 gives 0, 20 from the start goes past the end and is allowed, and 0 from the
    // end gives 12.
    const Case cases[] = {
        {-4, FILE_END, 8},   {2, FILE_BEGIN, 2},  {3, FILE_CURRENT, 5},
        {-5, FILE_CURRENT, 0}, {20, FILE_BEGIN, 20}, {0, FILE_END, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetFilePointer(file, c.distance, nullptr, c.method), c.expected) << c.distance;

    // A position before the start fails and leaves the position alone.
    EXPECT_EQ(SetFilePointer(file, -100, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // The position is still 12, left by the last case.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 12u);

    LONG high = 0;
    // When a high word is passed it receives the upper 32 bits of the position, which are 0 here.
    EXPECT_EQ(SetFilePointer(file, 8, &high, FILE_BEGIN), 8u);
    EXPECT_EQ(high, 0);
    char tail[4];
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(file, tail, 4, &count, nullptr));
    EXPECT_EQ(std::string(tail, count), "TAIL");
    CloseHandle(file);
}

TEST(Files, MissingAndInvalidOpensFail)
{
    ScratchFolder folder;
    folder.write("present.txt", "x");
    struct Case {
        std::string path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    };
    // TRUNCATE_EXISTING with read access only, and the unknown disposition 99, are invalid
    // parameters. Opening the folder itself is denied, and an empty path is not found.
    const Case cases[] = {
        {folder.file("absent.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {folder.file("no/such/folder.txt"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {folder.file("present.txt"), GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        {folder.file("present.txt"), GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {folder.file("present.txt"), GENERIC_READ, 99, ERROR_INVALID_PARAMETER},
        {folder.path().string(), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Share mode 0, and every case must fail before creating anything.
        EXPECT_EQ(CreateFileA(c.path.c_str(), c.access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE)
            << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST(Files, WriteAndReplace)
{
    ScratchFolder folder;
    const std::string path = folder.file("error_log.txt");
    // The longer text is written first, so any leftover bytes would show if CREATE_ALWAYS did not
    // truncate.
    for (const char* text : {"first run, a longer text\r\n", "second\r\n"}) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr));
        EXPECT_EQ(written, std::strlen(text));
        CloseHandle(file);
    }
    // CREATE_ALWAYS replaced the longer content entirely.
    EXPECT_EQ(folder.read("error_log.txt"), "second\r\n");

    HANDLE again = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    // OPEN_ALWAYS on an existing file succeeds but still sets ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(again);

    HANDLE reading = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    // A handle opened for reading refuses writes and sets the written count to 0.
    EXPECT_FALSE(WriteFile(reading, "x", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    CloseHandle(reading);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    // The second delete fails because the file is already gone.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
}

TEST(Files, WindowsPathsAndCaseAreMapped)
{
    ScratchFolder folder;
    folder.write("Music/Track.OGG", "music bytes");
    // On disk the file is Music/Track.OGG with 11 bytes. It is opened with backslashes and all
    // lower case.
    const std::string spelled = folder.path().string() + "\\music\\track.ogg";
    HANDLE file = CreateFileA(spelled.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readAll(file, 4).size(), 11u);
    CloseHandle(file);
}

TEST(Files, HandlesOfOneKindAreRefusedByTheOther)
{
    ScratchFolder folder;
    folder.write("fmod.dll", "");
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(folder.file("fmod.dll").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    char byte;
    DWORD count = 0;
    // A search handle is refused by ReadFile and CloseHandle, and only FindClose accepts it.
    EXPECT_FALSE(ReadFile(search, &byte, 1, &count, nullptr));
    EXPECT_FALSE(CloseHandle(search));
    EXPECT_TRUE(FindClose(search));
    // An invented handle value and INVALID_HANDLE_VALUE are refused too.
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(std::uintptr_t{12345}), &byte, 1, &count, nullptr));
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &byte, 1, &count, nullptr));
}

TEST(FindFiles, NamesSizesAndWildcards)
{
    ScratchFolder folder;
    folder.write("fmod.dll", "12345");
    folder.write("b.txt", "");
    folder.write("A.TXT", "");
    folder.write("sub/c.txt", "");

    WIN32_FIND_DATAA data{};
    // The name matches regardless of case, and cFileName reports the spelling on disk.
    HANDLE exact = FindFirstFileA(folder.file("FMOD.DLL").c_str(), &data);
    ASSERT_NE(exact, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "fmod.dll");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(FindNextFileA(exact, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(exact);

    HANDLE pattern = FindFirstFileA(folder.file("*.txt").c_str(), &data);
    ASSERT_NE(pattern, INVALID_HANDLE_VALUE);
    std::vector<std::string> names{data.cFileName};
    while (FindNextFileA(pattern, &data))
        names.emplace_back(data.cFileName);
    FindClose(pattern);
    // Only files directly in the folder match, so sub/c.txt is absent. The two names come back in
    // this order.
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt"}));

    // A trailing slash, a missing folder or no match all give ERROR_FILE_NOT_FOUND.
    for (const std::string& missing : {folder.file("absent.dll"), folder.file("*.none"), folder.file("sub/"),
                                      folder.file("nofolder/x")}) {
        EXPECT_EQ(FindFirstFileA(missing.c_str(), &data), INVALID_HANDLE_VALUE) << missing;
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }
}

}  // namespace
