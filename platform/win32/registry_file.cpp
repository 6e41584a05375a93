/*
 * Stores the registry as a text file with one section per key path and one "name=data" line per
 * value. The data is either a little-endian "dword:" word or comma-separated hex bytes tagged with
 * the value type. parseRegistry and formatRegistry convert between this text and RegistryContents.
 * loadRegistry reads the file. editRegistry serialises writers with a lock file, reloads, applies
 * the caller's edit and replaces the file through a temporary file and a rename. Lines that cannot
 * be read are dropped rather than failing the load, so a damaged file loses values instead of the
 * whole registry.
 */
#include "platform/win32/registry_file.h"

#include "platform/win32/last_error.h"
#include "platform/win32/posix_error.h"
#include "platform/win32/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace win32 {
namespace {

// 16 MiB; a larger file is not read at all and loads as an empty registry.
constexpr off_t kLargestFile = 16 << 20;
// Written as a ';' line, which parseRegistry skips as a comment.
constexpr char kHeader[] = "; Lumenforge registry: HKEY_CURRENT_USER keys and values.\n";

// Equal length is checked first so strncasecmp compares the whole of both names; only ASCII case
// folds, so "Volume" and "VOLUME" match.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Returns -1 for any non-hexadecimal character, which every caller treats as a parse failure.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Value names are quoted; '"', '\' and control characters are escaped.
std::string quoteName(std::string_view name)
{
    std::string quoted = "\"";
    for (unsigned char c : name) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Four characters plus the terminator: a newline (0x0A) becomes \x0A, which
            // unquoteName reads back.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// Reads a quoted name at the start of text; returns the characters used, 0 when malformed.
std::size_t unquoteName(std::string_view text, std::string& name)
{
    if (text.empty() || text[0] != '"')
        return 0;
    name.clear();
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        // Returns the count up to and including the closing quote, so the caller can check for '='
        // next; for the text "a\x41"= the name is "aA" and the result 7.
        if (c == '"')
            return i + 1;
        if (c != '\\') {
            name += c;
            continue;
        }
        if (i + 1 >= text.size())
            return 0;
        const char escaped = text[++i];
        if (escaped == '"' || escaped == '\\') {
            name += escaped;
        } else if (escaped == 'x' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            name += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            return 0;
        }
    }
    // Reaching the end without a closing quote makes the name malformed.
    return 0;
}

std::string formatData(const RegistryValue& value)
{
    char text[32];
    // A REG_DWORD whose data is not exactly four bytes falls through to the generic hex(4): form,
    // so its bytes survive the round trip.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        // Little-endian: data bytes 78 56 34 12 give "dword:12345678".
        const std::uint32_t word = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                   (static_cast<std::uint32_t>(value.data[3]) << 24);
        std::snprintf(text, sizeof text, "dword:%08x", word);
        return text;
    }
    std::string line;
    if (value.type == REG_BINARY) {
        line = "hex:";
    } else {
        // Other types keep their number in hex, e.g. REG_SZ is written "hex(1):" followed by its
        // bytes.
        std::snprintf(text, sizeof text, "hex(%x):", value.type);
        line = text;
    }
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(text, sizeof text, i == 0 ? "%02x" : ",%02x", value.data[i]);
        line += text;
    }
    return line;
}

// Accepts only two-digit pairs separated by single commas with nothing trailing: "01,ab" gives two
// bytes, while "1,ab" and "01," fail. Empty text is valid and gives no data.
bool parseBytes(std::string_view text, std::vector<BYTE>& bytes)
{
    bytes.clear();
    if (text.empty())
        return true;
    std::size_t i = 0;
    while (true) {
        if (i + 2 > text.size() || hexDigit(text[i]) < 0 || hexDigit(text[i + 1]) < 0)
            return false;
        bytes.push_back(static_cast<BYTE>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1])));
        i += 2;
        if (i == text.size())
            return true;
        if (text[i] != ',')
            return false;
        ++i;
    }
}

bool parseData(std::string_view text, RegistryValue& value)
{
    if (text.starts_with("dword:")) {
        const std::string_view digits = text.substr(6);
        // Exactly eight digits, as formatData writes them.
        if (digits.size() != 8)
            return false;
        std::uint32_t word = 0;
        for (char c : digits) {
            if (hexDigit(c) < 0)
                return false;
            word = word * 16 + static_cast<std::uint32_t>(hexDigit(c));
        }
        value.type = REG_DWORD;
        // Stored low byte first, the inverse of formatData.
        value.data = {static_cast<BYTE>(word), static_cast<BYTE>(word >> 8), static_cast<BYTE>(word >> 16),
                      static_cast<BYTE>(word >> 24)};
        return true;
    }
    if (text.starts_with("hex:")) {
        value.type = REG_BINARY;
        return parseBytes(text.substr(4), value.data);
    }
    if (text.starts_with("hex(")) {
        const std::size_t close = text.find("):");
        // close == 4 means no type digits; a close beyond 12 would mean more than eight hex
        // digits, which cannot fit a DWORD.
        if (close == std::string_view::npos || close == 4 || close > 12)
            return false;
        std::uint32_t type = 0;
        for (char c : text.substr(4, close - 4)) {
            if (hexDigit(c) < 0)
                return false;
            type = type * 16 + static_cast<std::uint32_t>(hexDigit(c));
        }
        value.type = type;
        // The type number is not checked against the REG_ constants, so any type round-trips.
        return parseBytes(text.substr(close + 2), value.data);
    }
    return false;
}

// A stored key path: components joined by single backslashes.
bool validKeyPath(std::string_view path)
{
    // Rejects empty paths, leading, trailing or doubled backslashes and control characters, so
    // each accepted header names one well-formed key.
    if (path.empty())
        return false;
    if (path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string_view::npos)
        return false;
    return std::none_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

std::string homeFolder()
{
    // An empty HOME counts as unset and the password database is the fallback; an empty result
    // makes registryFilePath return empty.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    return {};
}

bool makeFolders(const std::string& filePath)
{
    // Starts at index 1 so a leading '/' does not try to create the root. Each prefix ending
    // before a '/' is created with mode 0700, and the last component, the file itself, is not. For
    // /home/u/.config/lumenforge/registry.ini that is /home, /home/u, /home/u/.config and
    // /home/u/.config/lumenforge; existing folders are accepted.
    for (std::size_t slash = filePath.find('/', 1); slash != std::string::npos; slash = filePath.find('/', slash + 1)) {
        if (mkdir(filePath.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Holds an exclusive lock on a file for its lifetime.
class FileLock {
public:
    // open creates the lock file when needed; flock then blocks until no other holder remains.
    explicit FileLock(const std::string& path) : descriptor_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (descriptor_ >= 0)
            flock(descriptor_, LOCK_EX);
    }
    // Closing the descriptor releases the lock.
    ~FileLock()
    {
        if (descriptor_ >= 0)
            close(descriptor_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

LONG writeAtomically(const std::string& path, const std::string& text)
{
    // The temporary file lies in the same folder so rename replaces the file in one step on one
    // file system, and readers see either the old or the new contents.
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return static_cast<LONG>(errorFromErrno(errno));
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += static_cast<std::size_t>(count);
    }
    // fsync comes before the rename, so the registry name never points at data not yet written
    // out.
    const bool complete = written == text.size() && fsync(descriptor) == 0;
    // Saved before close, which may change errno.
    const int error = errno;
    close(descriptor);
    if (!complete || rename(temporary.c_str(), path.c_str()) != 0) {
        const LONG result = static_cast<LONG>(errorFromErrno(complete ? errno : error));
        unlink(temporary.c_str());
        // A failure whose errno maps to ERROR_SUCCESS is still reported, as ERROR_WRITE_FAULT.
        return result == ERROR_SUCCESS ? static_cast<LONG>(ERROR_WRITE_FAULT) : result;
    }
    return ERROR_SUCCESS;
}

}  // namespace

RegistryKey* RegistryContents::findKey(std::string_view path)
{
    // Linear search over keys in file order; the first case-insensitive match wins.
    for (RegistryKey& key : keys) {
        if (sameName(key.path, path))
            return &key;
    }
    return nullptr;
}

bool RegistryContents::keyExists(std::string_view path) const
{
    for (const RegistryKey& key : keys) {
        // Matches path as a prefix ending at a component boundary: a stored "Software\A\B" makes
        // "software" and "Software\a" exist, but not "Soft".
        if (key.path.size() >= path.size() && sameName(std::string_view(key.path).substr(0, path.size()), path) &&
            (key.path.size() == path.size() || key.path[path.size()] == '\\'))
            return true;
    }
    return false;
}

// Returns the existing key when one matches ignoring case, so duplicate sections in a file merge
// into one. push_back may reallocate keys, which invalidates pointers from earlier findKey or
// addKey calls.
RegistryKey& RegistryContents::addKey(std::string_view path)
{
    if (RegistryKey* existing = findKey(path))
        return *existing;
    keys.push_back(RegistryKey{std::string(path), {}});
    return keys.back();
}

const RegistryValue* findValue(const RegistryKey& key, std::string_view name)
{
    for (const RegistryValue& value : key.values) {
        if (sameName(value.name, name))
            return &value;
    }
    return nullptr;
}

void setValue(RegistryKey& key, RegistryValue value)
{
    // A later value with the same name replaces the earlier one's type and data.
    for (RegistryValue& existing : key.values) {
        if (sameName(existing.name, value.name)) {
            // The name keeps its first spelling, as in Win32.
            existing.type = value.type;
            existing.data = std::move(value.data);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

RegistryContents parseRegistry(std::string_view text)
{
    RegistryContents contents;
    RegistryKey* current = nullptr;
    std::size_t start = 0;
    // Each line ends at '\n', and a final line without one is still read; a trailing '\r' is
    // dropped so CRLF files parse too.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // A header without a closing ']' gives an empty path, which validKeyPath rejects.
            const std::string_view path = line.size() >= 2 && line.back() == ']' ? line.substr(1, line.size() - 2) : "";
            // A damaged section header drops the values below it.
            current = validKeyPath(path) ? &contents.addKey(path) : nullptr;
            continue;
        }
        // Value lines before the first valid header, or under a damaged one, are skipped.
        if (!current)
            continue;
        RegistryValue value;
        std::size_t used = 0;
        // '@' stands for the default value, whose name stays empty.
        if (line[0] == '@') {
            used = 1;
        } else {
            used = unquoteName(line, value.name);
            if (used == 0)
                continue;
        }
        // For example, "@=dword:00000001" sets the default value to REG_DWORD 1; a missing '=' or
        // bad data drops the line.
        if (used >= line.size() || line[used] != '=' || !parseData(line.substr(used + 1), value))
            continue;
        // A repeated name in one section replaces the earlier value.
        setValue(*current, std::move(value));
    }
    return contents;
}

std::string formatRegistry(const RegistryContents& contents)
{
    std::string text = kHeader;
    for (const RegistryKey& key : contents.keys) {
        // A blank line separates sections; an empty value name is written as '@', matching
        // parseRegistry.
        text += "\n[" + key.path + "]\n";
        for (const RegistryValue& value : key.values)
            text += (value.name.empty() ? std::string("@") : quoteName(value.name)) + "=" + formatData(value) + "\n";
    }
    return text;
}

std::string registryFilePath()
{
    // The XDG rule: a relative XDG_CONFIG_HOME is ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (configHome && configHome[0] == '/') {
        folder = configHome;
    } else {
        const std::string home = homeFolder();
        if (home.empty())
            return {};
        folder = home + "/.config";
    }
    return folder + "/lumenforge/registry.ini";
}

RegistryContents loadRegistry(const std::string& path)
{
    if (path.empty())
        return {};
    // A missing file fails to open and loads as an empty registry.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    // Only a regular file of sensible size is read; anything else is a damaged registry.
    struct stat info {};
    std::string text;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestFile) {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t total = 0;
        while (total < text.size()) {
            const ssize_t count = read(descriptor, text.data() + total, text.size() - total);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            total += static_cast<std::size_t>(count);
        }
        // A short read keeps only the bytes read; parsing then drops any line cut off.
        text.resize(total);
    }
    close(descriptor);
    return parseRegistry(text);
}

LONG editRegistry(const std::string& path, const std::function<LONG(RegistryContents&)>& edit)
{
    // An empty path means registryFilePath found no home folder.
    if (path.empty())
        return ERROR_ACCESS_DENIED;
    if (!makeFolders(path))
        return static_cast<LONG>(errorFromErrno(errno));
    // The lock sits in a separate file because writeAtomically's rename puts a new file under the
    // registry name, and a lock on the old file would not exclude a writer that opens the new one.
    const FileLock lock(path + ".lock");
    if (!lock.held())
        return static_cast<LONG>(errorFromErrno(errno));
    // Loading under the lock means each edit starts from the previous writer's result, so
    // concurrent edits are not lost.
    RegistryContents contents = loadRegistry(path);
    const LONG result = edit(contents);
    if (result != ERROR_SUCCESS)
        return result;
    return writeAtomically(path, formatRegistry(contents));
}

}  // namespace win32
