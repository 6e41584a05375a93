#pragma once
// The show of a content folder, loaded into the player's singletons and kept playable while
// its files change. It owns what the preview adds to the player: the folder the loaders read
// through `dataArchive` while a load runs, the bytes of the last load that succeeded (the
// "last good show", which seeks and failed reloads load again), and seeking (timeline, demo
// clock and music moved together). It never lets a load failure out: a failed reload puts
// the last good show back and reports the failure's text.
//
// A packed show (a file with the appended archive and its trailer, whichever player it was
// packed onto) plays the same way from the files its archive holds, read by lf-unpack; it
// is never reloaded.
#include "show_folder.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CommandList;
class DemoClock;

// What has to be loaded again. Content (targets, textures, shaders, scenes and geometry,
// which the timeline's effects point into) takes the timeline with it; the music stands alone.
struct ReloadPlan {
    bool content = false;
    bool timeline = false;
    bool music = false;
};

class LiveShow {
public:
    // `show`: a content folder, or a packed show file.
    LiveShow(std::filesystem::path show, CommandList& commands, DemoClock& clock);

    bool packed() const { return packed_; }

    // The first load, with the loading screen, after the display is open; then the clock and
    // the music start. Load failures pass through as text exceptions (nothing good to keep).
    void start();

    // The timeline rebuilt and fired up to `ms`, demo time and music moved there.
    void seek(std::int32_t ms);

    // What depends on the changed folder files.
    ReloadPlan planFor(const std::set<std::filesystem::path>& changed) const;
    // Loads again what the plan names and continues at demo time `now`. Empty on success,
    // else the failure's text (the last good show then plays on).
    std::string reload(const ReloadPlan& plan, std::int32_t now);

    // The demo time a seek or reload asks the main loop to draw next; cleared by reading.
    bool takeSeek(std::int32_t& ms);

    // Why the music named by music.txt is not playing, or empty when it plays (or none is
    // named): the preview then runs silently, as the player would.
    std::string musicProblem() const;

private:
    std::string reloadTimeline();
    std::string reloadContent();
    std::string reloadMusic();
    void loadPacked();
    void keepServed(const ShowFolder& folder);
    void serveLastGood();
    void saveClearFlags();
    void restoreClearFlags();

    std::filesystem::path path_;  // the content folder, or the packed show
    bool packed_ = false;
    CommandList& commands_;
    DemoClock& clock_;
    std::unique_ptr<ShowFolder> reading_;     // the folder of the last load
    std::map<std::string, std::vector<std::uint8_t>> lastGood_;
    std::vector<bool> clearFlags_;            // each render target's clearing after loading
    bool seekPending_ = false;
    std::int32_t seekMs_ = 0;
};
