#pragma once
// One preview run after the display is open: the show loaded from its folder and started at
// --from, the player's main loop driven pass by pass, and between passes the folder's changes
// reloaded, the range kept (--to, --loop) and the keys acted on. Keys only record what to do;
// seeks and reloads run between passes, never inside one. Drawn over every frame: one line
// with demo time, frame rate and the last reload's result, which the window's title repeats,
// and why the music is not playing when it is not. A packed show is not watched: F5 and the
// line say that it is not reloaded.
#include "folder_watch.h"
#include "live_show.h"
#include "preview_options.h"
#include "shell/main_loop.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct DisplayPlacement;
struct ID3DXFont;

// Where the preview's show goes: --size and --windowed over the settings dialog's choice, and
// a window that a click does not close (an editor's window is clicked into).
DisplayPlacement previewPlacement(const PreviewOptions& options);

class PreviewSession final : public LoopHost {
public:
    PreviewSession(const PreviewOptions& options, CommandList& commands, DemoClock& clock);
    ~PreviewSession();
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    // Loads and plays until Esc, the window closing, or the end of a range that does not
    // loop; the demo time of the last frame drawn. The first load's failure passes through.
    std::int32_t run();

    void key(UINT message, WPARAM virtualKey) override;
    void drawOverlay(std::int32_t now) override;

private:
    // False when the range has ended and the preview is to stop.
    bool betweenPasses(MainLoop& loop);
    // The figures line of the loop that just ended (loop_figures.h), on stderr.
    void reportLoop();
    void reload(const ReloadPlan& plan, std::int32_t now);
    void report(const std::string& result);
    void noteMusic();
    void showTitle();
    std::int32_t shownTime(const MainLoop& loop) const;

    PreviewOptions options_;
    CommandList& commands_;
    DemoClock& clock_;
    LiveShow show_;
    std::optional<FolderWatch> watch_;  // none for a packed show
    std::string musicNote_;             // why the music is not playing, or empty
    std::optional<std::int32_t> seekBy_;  // a pending Left/Right (ms, signed)
    bool seekHome_ = false;
    bool reloadAll_ = false;
    bool shift_ = false;
    std::string lastReload_ = "loaded";
    ID3DXFont* font_ = nullptr;
    DWORD fpsSince_ = 0;
    int fpsFrames_ = 0;
    int fps_ = 0;
    int loops_ = 0;
    std::int64_t loopFrames_ = 0;  // drawn since the loop began
    std::chrono::steady_clock::time_point loopStart_ = std::chrono::steady_clock::now();
};
