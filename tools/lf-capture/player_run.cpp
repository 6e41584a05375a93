/*
 * Runs a packed show as a child process and reads its capture stream. The constructor makes a
 * scratch folder, writes the settings file into it, builds the child's environment and forks. The
 * child puts the pipe's write end on descriptor 3 and stderr on run.log before it execs the show.
 * next reads a header and then its payload through readAll. finish closes the stream and reaps the
 * child, quoting the log's last lines when the run failed. The destructor kills any child that
 * finish never reaped and removes the folder.
 */
#include "player_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Frames larger than this are no frame of a size lf-capture can ask for.
constexpr std::uint32_t kLargestPayload = 8192u * 8192u * 4u;
constexpr int kStreamDescriptor = 3;

// Gives four comma-separated hex bytes, least significant first, so 1920 (0x780) becomes
// "80,07,00,00".
std::string hexWord(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x,%02x,%02x,%02x", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF, value >> 24);
    return text;
}

// The settings dialog's remembered choices: the asked size at 60 Hz in X8R8G8B8 (22), no
// multisampling.
void writeSettings(const std::filesystem::path& folder, const CaptureOptions& options)
{
    std::filesystem::create_directories(folder / "lumenforge");
    std::ofstream ini(folder / "lumenforge" / "registry.ini");
    ini << "[Software\\Quellmoor\\Demo Engine]\n"
        << "\"Last Mode\"=hex:" << hexWord(std::uint32_t(options.width)) << ','
        << hexWord(std::uint32_t(options.height)) << ',' << hexWord(60) << ',' << hexWord(22) << '\n'
        << "\"Last Multisampling\"=hex:" << hexWord(0) << '\n';
    if (!ini)
        throw std::runtime_error("cannot write the run's settings in " + folder.string());
}

std::vector<std::string> runEnvironment(const CaptureOptions& options, const std::string& scratch)
{
    // Each listed name is dropped from the inherited environment. The display names keep the run
    // headless, and the names re-added below then appear once, with lf-capture's values. The rest
    // are not passed on at all.
    static const char* const dropped[] = {"DISPLAY", "WAYLAND_DISPLAY", "LUMENFORGE_CAPTURE",
                                          "LUMENFORGE_MAX_FRAMES", "LUMENFORGE_LOSE_DEVICE_EVERY",
                                          "LUMENFORGE_SETTINGS", "LUMENFORGE_FIXED_FPS",
                                          "LUMENFORGE_SIZE", "LUMENFORGE_CAPTURE_STREAM",
                                          "SDL_AUDIODRIVER", "XDG_CONFIG_HOME"};
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (std::find(std::begin(dropped), std::end(dropped), name) == std::end(dropped))
            result.push_back(text);
    }
    result.push_back("LUMENFORGE_FIXED_FPS=" + std::to_string(options.fps));
    result.push_back("LUMENFORGE_SIZE=" + std::to_string(options.width) + "x" + std::to_string(options.height));
    result.push_back("LUMENFORGE_CAPTURE_STREAM=" + std::to_string(kStreamDescriptor));
    result.push_back("SDL_AUDIODRIVER=dummy");
    result.push_back("XDG_CONFIG_HOME=" + scratch);
    if (options.toFrame)
        result.push_back("LUMENFORGE_MAX_FRAMES=" + std::to_string(*options.toFrame));
    return result;
}

// In the child: the stream on descriptor 3, the debug output into the log, then the show.
[[noreturn]] void becomeShow(const std::string& show, int streamWriter, int log, std::vector<std::string>& environment)
{
    // The pipe was made with O_CLOEXEC. If its write end already is descriptor 3, dup2 would
    // change nothing and exec would close it, so the flag is cleared instead. Otherwise dup2 makes
    // a copy at 3 that has no such flag.
    if (streamWriter == kStreamDescriptor)
        fcntl(streamWriter, F_SETFD, 0);
    else
        dup2(streamWriter, kStreamDescriptor);
    // The copy on stderr is not close-on-exec, so the show's debug output, and the failure message
    // below, reach run.log.
    dup2(log, STDERR_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = show;
    char* argv[] = {program.data(), nullptr};
    execve(program.c_str(), argv, envp.data());
    // This is reached only when execve failed; stderr is the log by now, so finish shows this
    // line.
    std::fprintf(stderr, "cannot run %s: %s\n", show.c_str(), std::strerror(errno));
    _exit(127);
}

}  // namespace

PlayerRun::PlayerRun(const CaptureOptions& options)
{
    // mkdtemp replaces the XXXXXX in place, so the buffer ends up naming the created folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "lf-capture.XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder in " +
                                 std::filesystem::temp_directory_path().string() + ": " + std::strerror(errno));
    scratch_ = pattern;
    writeSettings(scratch_, options);
    std::vector<std::string> environment = runEnvironment(options, scratch_);
    // The show runs by path, so a bare name means the current directory, not the PATH.
    const std::string show = std::filesystem::path(options.show).has_parent_path() ? options.show : "./" + options.show;
    const int log = open((scratch_ + "/run.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int pipe[2];
    if (log < 0 || pipe2(pipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot set up the run: ") + std::strerror(errno));
    pid_ = fork();
    if (pid_ == 0)
        becomeShow(show, pipe[1], log, environment);
    // Both pipe ends are close-on-exec, so the show keeps only descriptor 3. Once the parent's
    // write end is closed here, reads on stream_ see end of file when the show's copies close.
    close(pipe[1]);
    close(log);
    stream_ = pipe[0];
    if (pid_ < 0)
        throw std::runtime_error(std::string("cannot start the show: ") + std::strerror(errno));
}

PlayerRun::~PlayerRun()
{
    // A run that finish did not reap still has pid_ set; SIGKILL ends it and waitpid collects it.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stream_ >= 0)
        close(stream_);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

bool PlayerRun::readAll(void* data, std::size_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    // A pipe read may return fewer bytes than asked, so it loops until the buffer is full.
    while (size > 0) {
        const ssize_t got = read(stream_, bytes, size);
        if (got <= 0)
            return false;  // the end, an error, or a signal (EINTR): the caller decides
        bytes += got;
        size -= std::size_t(got);
    }
    return true;
}

bool PlayerRun::next(win32::CapturePacketHeader& header, std::vector<std::uint8_t>& payload)
{
    if (!readAll(&header, sizeof header))
        return false;
    // A tag other than frame or sound, or a length over 8192 × 8192 × 4 = 268,435,456 bytes, is
    // rejected before resize would allocate it.
    if ((header.tag != win32::kFramePacket && header.tag != win32::kSoundPacket) ||
        header.bytes > kLargestPayload)
        throw std::runtime_error("the show's capture stream is damaged");
    payload.resize(header.bytes);
    return readAll(payload.data(), payload.size());
}

std::string PlayerRun::lastLogLines() const
{
    std::ifstream log(scratch_ + "/run.log");
    std::deque<std::string> lines;
    // Only the last four lines are kept: each push beyond four drops the oldest.
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (lines.size() > 4)
            lines.pop_front();
    }
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

std::string PlayerRun::finish(bool interrupted)
{
    // Closing the read end first means a show still writing gets SIGPIPE or EPIPE instead of
    // blocking on a full pipe, so the wait below can end.
    close(stream_);
    stream_ = -1;
    // Nothing more of an interrupted run is wanted, and a run busy in a long frame would
    // notice a polite request only after it.
    if (interrupted)
        kill(pid_, SIGKILL);
    int status = 0;
    // Retried only when a signal interrupted the wait.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Cleared so the destructor does not kill or wait for a process already reaped.
    pid_ = -1;
    if (interrupted || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return {};
    const std::string how = WIFEXITED(status) ? "the show failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                                              : std::string("the show was killed by signal ") + strsignal(WTERMSIG(status));
    return how + "; its last output:" + lastLogLines();
}
