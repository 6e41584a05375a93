// lf-capture: a packed show to a video file, frame by frame on the player's virtual clock.
// The show runs as a child process (player_run.h) streaming its frames and sound; they are
// encoded as they come (video_encoder.h) into a scratch file beside the output, which takes
// the output's name only when the file is complete. Ctrl-C completes the file with what was
// written so far.
#include "capture_options.h"
#include "player_run.h"
#include "progress.h"
#include "show_length.h"
#include "tool_version.h"
#include "video_encoder.h"

#include "platform/audio/pcm_format.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Printed on stdout, with status 0, when --help or -h is given.
const char* const usage = R"(Usage:
  lf-capture SHOW -o OUT.mp4|OUT.mkv|OUT.webm [--fps N] [--size WxH] [--from T] [--to T] [--crf N]
  lf-capture --help | --version

Runs the packed show SHOW headless on its virtual clock and writes every frame and its
music to a video file: H.264 + AAC for .mp4 and .mkv, VP9 + Opus for .webm. The show runs in
the current directory, where it looks for its music. Every run with the same options gives
the same frames.
  -o OUT       the video file; written under a scratch name beside it and renamed when done
  --fps N      frames per second, 1 to 240 (default 60)
  --size WxH   frame size, even numbers from 16 to 8192 (default 1920x1080); the adapter
               offers it as a display mode, and the show renders at it
  --from T     the video starts at time T of the run (the show is still played from its
               start, as its state depends on everything before T)
  --to T       the video ends at time T of the run (default: when the show ends)
  --crf N      constant quality, lower is better (default 20 for H.264, 32 for VP9)
Times are milliseconds (2500), m:ss:mmm (0:02:500) or seconds with their unit (2.5s) of
the run, which begins with the show's loading screen; a number without a unit is always
milliseconds, as in every Lumenforge tool. A progress line on stderr shows frames done, the time reached and the
time left. Ctrl-C ends the capture with a playable file up to the last frame written (exit
status 130). Exit status 2 for a malformed command line, 1 when the show or the file fails,
and then no file is left under the output's name.
)";

// Written only by the signal handler and read by the encoding loop; sig_atomic_t and volatile make
// that exchange valid.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void noteInterrupt(int)
{
    interrupted = 1;
}

// Installed only after the command line and the show have been checked, so an earlier Ctrl-C ends
// the process the default way.
void catchInterrupt()
{
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the read in progress returns, and the loop sees the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::string scratchNameFor(const std::string& output)
{
    const std::filesystem::path path(output);
    // The scratch file sits beside the output, so the final rename stays on one filesystem. The
    // dot and the process id keep it hidden and apart from other runs to the same output:
    // "out/v.mp4" under pid 1234 gives "out/.v.mp4.part-1234".
    return (path.parent_path() / ("." + path.filename().string() + ".part-" + std::to_string(getpid()))).string();
}

// What went into the file, for the closing report.
struct Captured {
    long frames = 0;
    bool interrupted = false;
};

// Feeds the run's packets to the encoder, frames and sound from options.fromFrame on.
Captured encodeRun(const CaptureOptions& options, PlayerRun& run, VideoEncoder& encoder, Progress& progress)
{
    // This is the number of sound samples that lie before the first encoded frame. For example,
    // fromFrame 150 at 60 fps skips 2.5 seconds of samples, with integer division truncating.
    const std::int64_t skipSamples = std::int64_t(options.fromFrame) * audio::kSampleRate / options.fps;
    std::int64_t soundSeen = 0;
    long framesSeen = 0;
    win32::CapturePacketHeader header;
    std::vector<std::uint8_t> payload;
    // The loop ends when the run has no more packets or when a signal set the flag; with sa_flags
    // 0, a blocked read returns instead of waiting.
    while (!interrupted && run.next(header, payload)) {
        // For frame packets, a and b are the width and height; every other packet is handled below
        // as sound, with a and b as rate and channels.
        if (header.tag == win32::kFramePacket) {
            if (header.a != std::uint32_t(options.width) || header.b != std::uint32_t(options.height))
                throw std::runtime_error("the show rendered " + std::to_string(header.a) + "x" + std::to_string(header.b) +
                                         " frames instead of the asked size");
            // The run may present a frame more while it closes after the last one asked for.
            if (options.toFrame && framesSeen >= *options.toFrame)
                continue;
            // The post-increment compares the frame's own index, so frames before fromFrame are
            // counted for progress but not encoded.
            if (framesSeen++ >= options.fromFrame)
                encoder.addFrame(payload.data());
            progress.update(framesSeen);
            continue;
        }
        if (header.a != std::uint32_t(audio::kSampleRate) || header.b != std::uint32_t(audio::kChannels))
            throw std::runtime_error("the show's sound is not 16-bit stereo at 44 100 Hz");
        const auto* samples = reinterpret_cast<const std::int16_t*>(payload.data());
        // The count is in sample frames (all channels together), not in int16 values.
        const std::int64_t count = std::int64_t(payload.size()) / audio::kBytesPerFrame;
        // The skip is the part of this packet that still lies before skipSamples. For example,
        // with skipSamples 1000, soundSeen 800 and count 512, it drops 200 and adds 312. Once
        // soundSeen passes skipSamples, the skip is 0.
        const std::int64_t skip = std::clamp<std::int64_t>(skipSamples - soundSeen, 0, count);
        soundSeen += count;
        if (count > skip)
            encoder.addSound(samples + skip * audio::kChannels, int(count - skip));
    }
    // The frame count comes from the encoder, not framesSeen, so it counts only what reached the
    // file.
    return {encoder.frameCount(), interrupted != 0};
}

int capture(const CaptureOptions& options)
{
    // The show's length in frames, truncated, plus one; it is used only as the progress total when
    // --to is absent. For example, 10000 ms at 60 fps gives 601.
    const long lengthFrames = long(showLengthMs(options.show) * options.fps / 1000) + 1;
    const std::string scratch = scratchNameFor(options.output);
    // Removes the scratch file on every way out of capture, thrown errors included. After the
    // rename the path no longer exists, and the ignored error code keeps the destructor from
    // throwing.
    struct ScratchFile {
        std::string path;
        ~ScratchFile()
        {
            std::error_code ignored;  // nothing to remove once renamed
            std::filesystem::remove(path, ignored);
        }
    } scratchFile{scratch};
    VideoEncoder encoder(scratch, options.output, {options.container, options.width, options.height, options.fps,
                                   options.crf, audio::kSampleRate, audio::kChannels});
    Progress progress(options.toFrame.value_or(lengthFrames), options.fps);
    // The player starts only once the encoder exists, so its packets always have somewhere to go.
    PlayerRun run(options);
    Captured captured;
    try {
        captured = encodeRun(options, run, encoder, progress);
    } catch (...) {
        progress.done();
        run.finish(true);
        throw;
    }
    progress.done();
    // A non-empty text from finish means the show itself failed, and the file is dropped even
    // though frames were encoded.
    if (const std::string failure = run.finish(captured.interrupted); !failure.empty())
        throw std::runtime_error(options.show + ": " + failure);
    // No frame was encoded, for example because fromFrame lies past the last frame the show
    // presents.
    if (captured.frames == 0)
        throw std::runtime_error(options.show + ": no frame reached the video (is --from past the show's end?)");
    // The encoder is finished before the rename, so the output's name only ever refers to a
    // complete file; this holds on Ctrl-C too.
    encoder.finish();
    std::filesystem::rename(scratch, options.output);
    std::fprintf(stderr, "lf-capture: %s%s: %ld frames, %s at %dx%d, %d fps\n",
                 captured.interrupted ? "interrupted; wrote " : "wrote ", options.output.c_str(), captured.frames,
                 clockText(double(captured.frames) / options.fps).c_str(), options.width, options.height, options.fps);
    return captured.interrupted ? 130 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // --version is answered before any other parsing of the command line.
    if (printVersionWhenAsked(argc, argv, "lf-capture"))
        return 0;
    const ParsedCommandLine parsed = parseCaptureCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        // No options and no error means help was asked for.
        if (parsed.error.empty()) {
            std::fputs(usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "lf-capture: %s\nTry 'lf-capture --help'.\n", parsed.error.c_str());
        return 2;
    }
    const CaptureOptions& options = *parsed.options;
    // The show runs as a program, so it must be readable and executable; errno is the one set by
    // access.
    if (access(options.show.c_str(), R_OK | X_OK) != 0) {
        std::fprintf(stderr, "lf-capture: %s: %s\n", options.show.c_str(), std::strerror(errno));
        return 1;
    }
    catchInterrupt();
    av_log_set_level(AV_LOG_ERROR);  // the codecs' statistics are no news to the user
    try {
        // Any std::exception from capture ends with status 1.
        return capture(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lf-capture: %s\n", error.what());
        return 1;
    }
}
