#include "live_show.h"

#include "audio/music_player.h"
#include "display/display_context.h"
#include "platform/win32/windows.h"
#include "resources/render_target_library.h"
#include "services/demo_clock.h"
#include "services/singletons.h"
#include "shell/startup.h"
#include "timeline/channel.h"
#include "timeline/command_list.h"
#include "timeline/script_loader.h"

#include <iostream>

namespace fs = std::filesystem;

namespace {

void warn(const std::string& text)
{
    std::cerr << "lf-preview: " << text << "\n";
}

// The loaders read from `files` while this lives; afterwards `dataArchive` is empty again,
// also when a load failure passes through (the files stay with their owner).
class LentFiles {
public:
    explicit LentFiles(ShowFiles* files)
    {
        delete dataArchive;
        dataArchive = files;
    }
    ~LentFiles() { dataArchive = nullptr; }
    LentFiles(const LentFiles&) = delete;
    LentFiles& operator=(const LentFiles&) = delete;
};

// Runs a load step; the text of a load failure, or empty.
template <class Step>
std::string failureOf(Step step)
{
    try {
        step();
    } catch (const char* text) {
        return text;
    } catch (const std::string& text) {
        return text;
    }
    return {};
}

} // namespace

LiveShow::LiveShow(fs::path folder, CommandList& commands, DemoClock& clock)
    : folder_(std::move(folder).lexically_normal())
    , commands_(commands)
    , clock_(clock)
{
}

void LiveShow::start()
{
    showLoadingScreen();
    reading_ = std::make_unique<ShowFolder>(folder_, warn);
    {
        LentFiles lent(reading_.get());
        loadContent(commands_);
        OutputDebugStringA("Lumenforge: Init stage 4/4 - Loading music\r\n");
        musicPlayer->load(displayContext->window);
    }
    closeLoadingScreen();
    keepServed(*reading_);
    serveLastGood();
    saveClearFlags();
    clock_.start();
    musicPlayer->play();
    OutputDebugStringA("Lumenforge: Initialization completed successfully\r\n");
}

void LiveShow::seek(std::int32_t ms)
{
    // The timeline starts over from the last good show's script, so that what fires up to `ms`
    // meets the channels, targets and effects as a run from the start would.
    resetChannels();
    commands_.clear();
    restoreClearFlags();
    loadScript(commands_);
    clock_.seek(ms);
    musicPlayer->seekTo(ms);
    seekPending_ = true;
    seekMs_ = ms;
}

bool LiveShow::takeSeek(std::int32_t& ms)
{
    if (!seekPending_)
        return false;
    seekPending_ = false;
    ms = seekMs_;
    return true;
}

ReloadPlan LiveShow::planFor(const std::set<fs::path>& changed) const
{
    const auto music = lastGood_.find("music.txt");
    const std::string musicName = music == lastGood_.end() ? "" : std::string(music->second.begin(), music->second.end());
    ReloadPlan plan;
    for (const fs::path& path : changed) {
        const std::set<std::string> names = reading_->namesMadeFrom(path.lexically_normal());
        const bool timeline = path.extension() == ".lfs" || names == std::set<std::string>{"demo_script.bin"};
        const bool isMusic = names == std::set<std::string>{"music.txt"} ||
                             (!musicName.empty() && fs::absolute(musicName) == fs::absolute(path));
        plan.timeline |= timeline;
        plan.music |= isMusic;
        plan.content |= !timeline && !isMusic;
    }
    return plan;
}

std::string LiveShow::reload(const ReloadPlan& plan, std::int32_t now)
{
    std::string failure;
    if (plan.content)
        failure = reloadContent();
    else if (plan.timeline)
        failure = reloadTimeline();
    if (plan.music) {
        const std::string musicFailure = reloadMusic();
        if (failure.empty())
            failure = musicFailure;
    }
    serveLastGood();
    seek(now);
    return failure;
}

std::string LiveShow::reloadTimeline()
{
    // Tried on a list of its own first, so that a timeline that does not load leaves the
    // running one alone.
    std::unique_ptr<ShowFolder> folder;
    CommandList trial;
    const std::string failure = failureOf([&] {
        folder = std::make_unique<ShowFolder>(folder_, warn);
        LentFiles lent(folder.get());
        loadScript(trial);
    });
    trial.clear();
    if (failure.empty())
        keepServed(*folder);
    return failure;
}

std::string LiveShow::reloadContent()
{
    unloadContent(commands_);
    std::unique_ptr<ShowFolder> folder;
    const std::string failure = failureOf([&] {
        folder = std::make_unique<ShowFolder>(folder_, warn);
        LentFiles lent(folder.get());
        loadContent(commands_);
    });
    if (failure.empty()) {
        keepServed(*folder);
        reading_ = std::move(folder);
    } else {
        // What loaded before does again: its bytes are all at hand.
        unloadContent(commands_);
        ServedFiles lastGood(lastGood_);
        LentFiles lent(&lastGood);
        loadContent(commands_);
    }
    saveClearFlags();
    return failure;
}

std::string LiveShow::reloadMusic()
{
    const std::int32_t device = musicPlayer->chosenDevice();
    musicPlayer->stop();
    delete musicPlayer;
    musicPlayer = new MusicPlayer();
    musicPlayer->chooseDevice(device);
    // The music's own failures leave the show silent, as in the player; only a folder that
    // cannot be read is reported.
    std::unique_ptr<ShowFolder> folder;
    const std::string failure = failureOf([&] {
        folder = std::make_unique<ShowFolder>(folder_, warn);
        LentFiles lent(folder.get());
        musicPlayer->load(displayContext->window);
    });
    if (failure.empty())
        keepServed(*folder);
    musicPlayer->play();
    if (clock_.isPaused())
        musicPlayer->setPaused(true);
    return failure;
}

// The bytes a load was served become part of the last good show.
void LiveShow::keepServed(const ShowFolder& folder)
{
    for (const auto& [name, bytes] : folder.served())
        lastGood_[name] = bytes;
}

// Between loads the loaders (seeks, effects that read files) see the last good show.
void LiveShow::serveLastGood()
{
    delete dataArchive;
    dataArchive = new ServedFiles(lastGood_);
}

void LiveShow::saveClearFlags()
{
    clearFlags_.clear();
    for (std::size_t i = 0; renderTargetLibrary && i < renderTargetLibrary->count(); ++i)
        clearFlags_.push_back(renderTargetLibrary->entry(i).clearEnabled);
}

void LiveShow::restoreClearFlags()
{
    for (std::size_t i = 0; renderTargetLibrary && i < clearFlags_.size() && i < renderTargetLibrary->count(); ++i)
        renderTargetLibrary->entry(i).clearEnabled = clearFlags_[i];
}
