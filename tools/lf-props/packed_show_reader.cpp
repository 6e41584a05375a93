/*
 * Reads a packed show by running lf-unpack as a child process. unpackProgram finds the program,
 * and readPackedShow spawns it with its standard output and standard error going into two pipes.
 * The parent reads both pipes to their end and waits for the child. A failed exit becomes
 * ShowRefused carrying the child's message. On success, decodeFiles splits the output stream into
 * name and content pairs, each prefixed by its length.
 */
#include "packed_show_reader.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Everything a pipe holds until its writer closes it.
std::string readToEnd(int fd)
{
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        // read returns 0 at end of pipe. An interrupted read is retried. Any other error ends the
        // loop with the text gathered so far.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

class StreamCursor {
public:
    explicit StreamCursor(std::string_view bytes)
        : bytes_(bytes)
    {
    }
    bool atEnd() const { return at_ == bytes_.size(); }
    // Little-endian: the bytes are folded from last to first, so the bytes 01 02 00 00 give
    // 0x0201, which is 513.
    std::uint64_t number(int size)
    {
        const std::string_view field = take(static_cast<std::size_t>(size));
        std::uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(field[static_cast<std::size_t>(i)]);
        return value;
    }
    std::string_view take(std::uint64_t size)
    {
        // The size is compared with the bytes left, not added to at_, so a huge length read from
        // the stream cannot overflow the position.
        if (size > bytes_.size() - at_)
            throw std::runtime_error("lf-unpack's output ends early");
        const std::string_view part = bytes_.substr(at_, static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
        return part;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

PackedFiles decodeFiles(std::string_view stream)
{
    PackedFiles files;
    StreamCursor cursor(stream);
    while (!cursor.atEnd()) {
        // Each entry is a 4-byte name length, the name, an 8-byte content length and the content.
        // If a name repeats, emplace keeps the first entry.
        const std::string_view name = cursor.take(cursor.number(4));
        const std::string_view bytes = cursor.take(cursor.number(8));
        files.emplace(std::string(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    return files;
}

std::string withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

fs::path unpackProgram()
{
    std::error_code error;
    // /proc/self/exe is the running program on Linux. If it cannot be read, `error` is set and the
    // parent of the empty path is empty, so `installed` becomes a path relative to the working
    // folder.
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    const fs::path installed = (folder / LF_HELPER_DIR / "lf-unpack").lexically_normal();
    // The installed helper is preferred, and the build-tree path is only the fallback.
    for (const fs::path& candidate : { installed, fs::path(LF_UNPACK_IN_BUILD_TREE) })
        if (fs::is_regular_file(candidate, error))
            return candidate;
    throw std::runtime_error(
        "cannot find lf-unpack, which reads packed shows: it is not in " + installed.parent_path().string());
}

PackedFiles readPackedShow(const fs::path& show)
{
    const fs::path program = unpackProgram();
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the pipe ends out of the child. The descriptors that adddup2 makes as the
    // child's standard output and error do not carry that flag, so only those two reach lf-unpack.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::string programText = program.string();
    std::string showText = show.string();
    char* argv[] = { programText.data(), showText.data(), nullptr };
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, programText.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its copies of the write ends. Otherwise readToEnd would never see end
    // of pipe, because a writer would stay open after the child exits.
    close(out[1]);
    close(err[1]);
    std::string stream;
    std::string message;
    if (spawned == 0) {
        stream = readToEnd(out[0]);
        message = readToEnd(err[0]);
    }
    close(out[0]);
    close(err[0]);
    // A failed spawn is reported only after all four pipe ends are closed, so this throw leaks no
    // descriptor.
    if (spawned != 0)
        throw std::runtime_error(programText + ": cannot run: " + std::strerror(spawned));
    int status = 0;
    // waitpid is retried when a signal interrupts it. The child is reaped only after both pipes
    // have been read to their end.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // Death by a signal counts as a refusal, like a nonzero exit. Trailing line ends are stripped
    // from the child's error output so that the message fits in "SHOW: MESSAGE".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (message.empty())
            message = "lf-unpack ended without reading it";
        throw ShowRefused(show, withoutLineEnd(message));
    }
    return decodeFiles(stream);
}
