#include "platform/audio/output.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace audio {
namespace {

constexpr int kBlockFrames = 1024;

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---- SDL device ----------------------------------------------------------------------

std::unique_ptr<SdlOutput> SdlOutput::open(Engine& engine, const char* deviceName)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    std::unique_ptr<SdlOutput> output(new SdlOutput(engine));
    output->fired_.reserve(16);
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = kBlockFrames;
    wanted.callback = &SdlOutput::callback;
    wanted.userdata = output.get();
    // No changes allowed: SDL converts our one format to whatever the device wants.
    output->device_ = SDL_OpenAudioDevice(deviceName, 0, &wanted, nullptr, 0);
    if (output->device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(output->device_, 0);
    return output;
}

SdlOutput::~SdlOutput()
{
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::setRunning(bool running)
{
    running_ = running;
    SDL_PauseAudioDevice(device_, running ? 0 : 1);
}

void SdlOutput::callback(void* self, std::uint8_t* stream, int bytes)
{
    auto* output = static_cast<SdlOutput*>(self);
    output->fired_.clear();
    output->engine_.mix(reinterpret_cast<std::int16_t*>(stream), bytes / kBytesPerFrame, output->fired_);
    Engine::fire(output->fired_);
}

// ---- clock ---------------------------------------------------------------------------

// 16-bit stereo WAV written as it is mixed; the header is kept up to date after every
// write, so the file is complete even when the process never closes it.
struct ClockOutput::CaptureFile {
    SNDFILE* file = nullptr;
    explicit CaptureFile(const std::filesystem::path& path)
    {
        SF_INFO info{};
        info.samplerate = kSampleRate;
        info.channels = kChannels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file)
            sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    }
    ~CaptureFile()
    {
        if (file)
            sf_close(file);
    }
    void write(const std::int16_t* samples, int frames)
    {
        if (file)
            sf_writef_short(file, samples, frames);
    }
};

ClockOutput::ClockOutput(Engine& engine, std::int64_t (*clock)(), const std::filesystem::path& captureFile,
                         SoundSink captureSink, ClockFollowing follow)
    : engine_(engine), clock_(clock), captureSink_(captureSink), follow_(clock ? follow : nullptr)
{
    if (!clock_)
        realStart_ = steadyNanoseconds();
    if (!captureFile.empty())
        capture_ = std::make_unique<CaptureFile>(captureFile);
    // A capture covers clock time from 0, so the music lines up with frame 0; without one
    // the output simply starts at the clock's present.
    if (!capture_ && !captureSink_)
        renderedFrames_ = nowFrames();
    // Following the clock, the mix reaches each new time before the advancing thread goes
    // on, so where the music is (and which syncs have fired) depends on the clock alone; a
    // pump thread would lag behind it by however long the machine kept it waiting.
    if (follow_)
        follow_([](void* self) { static_cast<ClockOutput*>(self)->settle(); }, this);
    else
        pump_ = std::thread([this] { pump(); });
}

ClockOutput::~ClockOutput()
{
    if (follow_) {
        follow_(nullptr, nullptr);
    } else {
        {
            std::lock_guard guard(pumpLock_);
            quit_ = true;
        }
        wake_.notify_all();
        pump_.join();
    }
    settle();
}

std::int64_t ClockOutput::nowFrames() const
{
    const std::int64_t nanoseconds = clock_ ? clock_() : steadyNanoseconds() - realStart_;
    return framesFromNanoseconds(nanoseconds);
}

void ClockOutput::setRunning(bool running)
{
    std::lock_guard guard(renderLock_);
    settle();
    running_ = running;
}

bool ClockOutput::running() const
{
    return running_;
}

void ClockOutput::settle()
{
    // A sync handler runs inside settle: what it asks of the engine sees the position the
    // mix has reached (the sync's block), as on a real mixing thread, not the clock's now.
    thread_local bool settling = false;
    if (settling)
        return;
    std::lock_guard guard(renderLock_);
    settling = true;
    struct Done {
        ~Done() { settling = false; }
    } done;
    std::array<std::int16_t, kBlockFrames * kChannels> block{};
    FiredSyncs fired;
    for (;;) {
        const std::int64_t due = nowFrames() - renderedFrames_;
        if (due <= 0)
            return;
        const int frames = static_cast<int>(std::min<std::int64_t>(due, kBlockFrames));
        fired.clear();
        if (running_)
            engine_.mix(block.data(), frames, fired);
        else
            std::fill(block.begin(), block.end(), std::int16_t{0});
        if (capture_)
            capture_->write(block.data(), frames);
        if (captureSink_)
            captureSink_(block.data(), frames);
        renderedFrames_ += frames;
        Engine::fire(fired);
    }
}

void ClockOutput::pump()
{
    std::unique_lock guard(pumpLock_);
    while (!quit_) {
        guard.unlock();
        settle();
        guard.lock();
        wake_.wait_for(guard, std::chrono::milliseconds(2), [this] { return quit_; });
    }
}

}  // namespace audio
