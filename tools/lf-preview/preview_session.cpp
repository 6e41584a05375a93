/*
 * Runs one preview. LiveShow loads and seeks the show, FolderWatch reports saved files, and
 * MainLoop draws frames and passes keys and overlay drawing back through the LoopHost calls. key()
 * records seeks and reloads in flags that betweenPasses() applies and clears before the next pass.
 * Every load result goes through report() to stderr, the window title and the overlay line.
 */
#include "preview_session.h"

#include "display/display_context.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/win32/windows.h"
#include "resources/render_target_library.h"
#include "services/demo_clock.h"
#include "services/singletons.h"
#include "timeline/command_list.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

constexpr std::int32_t stepMs = 1000;
constexpr std::int32_t shiftStepMs = 10000;

ID3DXFont* createStatusFont()
{
    LOGFONT logFont{};
    logFont.lfHeight = 16;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = ANSI_CHARSET;
    std::strcpy(logFont.lfFaceName, "DejaVu Sans Mono");
    ID3DXFont* font = nullptr;
    // Without a usable face the preview runs without its line; the title still reports.
    if (FAILED(D3DXCreateFontIndirect(d3dDevice, &logFont, &font)))
        return nullptr;
    return font;
}

} // namespace

// Members are built in declaration order: the show first, then the watch, whose constructor throws
// a std::string when the folder cannot be watched.
PreviewSession::PreviewSession(const PreviewOptions& options, CommandList& commands, DemoClock& clock)
    : options_(options)
    , commands_(commands)
    , clock_(clock)
    , show_(options.folder, commands, clock)
    , watch_(options.folder)
{
}

PreviewSession::~PreviewSession()
{
    if (font_)
        font_->Release();
}

std::int32_t PreviewSession::run()
{
    show_.start();
    // Seeking right after the first load places the timeline, clock and music at --from.
    show_.seek(options_.from);
    font_ = createStatusFont();
    report("loaded");
    MainLoop loop(commands_, clock_, this);
    // Runs before each pass, so input from one pass takes effect before the next.
    while (betweenPasses(loop) && loop.pass()) {
    }
    return loop.lastFrameTime;
}

std::int32_t PreviewSession::shownTime(const MainLoop& loop) const
{
    // -1 means no frame has been drawn since the last seek; --from then counts as the shown time.
    return loop.lastFrameTime >= 0 ? loop.lastFrameTime : options_.from;
}

bool PreviewSession::betweenPasses(MainLoop& loop)
{
    const std::int32_t now = shownTime(loop);
    // With --to 20000 and --loop, a frame at 20010 sends the show back to --from; without --loop
    // the run ends.
    if (options_.to && now >= *options_.to) {
        if (!options_.loop)
            return false;
        seekHome_ = true;
    }
    // Looping without an end: the timeline's end starts the range again instead of quitting.
    if (options_.loop && !options_.to && showFinished(commands_))
        seekHome_ = true;

    // Polled on every pass, even during F5, so the same changes do not trigger a second reload on
    // the next pass.
    const std::set<std::filesystem::path> changed = watch_.poll();
    if (reloadAll_)
        reload({true, true, true}, now);
    else if (!changed.empty())
        reload(show_.planFor(changed), now);
    // A reload already seeks to now, and Home or a pending arrow seek then overrides that time.
    // Arrow presses add up: at 500 ms, two Left presses give -2000, so the seek goes to max(0,
    // -1500) = 0.
    if (seekHome_)
        show_.seek(options_.from);
    else if (seekBy_)
        show_.seek(std::max(0, now + *seekBy_));
    reloadAll_ = seekHome_ = false;
    seekBy_.reset();

    std::int32_t seekMs = 0;
    if (show_.takeSeek(seekMs)) {
        // The frame of the new time is drawn next, even while paused.
        loop.lastFrameTime = -1;
        displayContext->redrawRequested = true;
    }
    return true;
}

void PreviewSession::reload(const ReloadPlan& plan, std::int32_t now)
{
    const std::string failure = show_.reload(plan, now);
    report(failure.empty() ? "reloaded" : "reload failed: " + failure);
}

void PreviewSession::report(const std::string& result)
{
    lastReload_ = result;
    std::cerr << "lf-preview: " << result << "\n";
    const std::string title = "lf-preview " + options_.folder + ": " + result;
    SetWindowTextA(displayContext->window, title.c_str());
}

void PreviewSession::key(UINT message, WPARAM virtualKey)
{
    if (virtualKey == VK_SHIFT) {
        shift_ = message == WM_KEYDOWN;
        return;
    }
    if (message != WM_KEYDOWN)
        return;
    const std::int32_t step = shift_ ? shiftStepMs : stepMs;
    if (virtualKey == VK_SPACE)
        clock_.togglePause();
    else if (virtualKey == VK_LEFT)
        seekBy_ = seekBy_.value_or(0) - step;
    else if (virtualKey == VK_RIGHT)
        seekBy_ = seekBy_.value_or(0) + step;
    else if (virtualKey == VK_HOME)
        seekHome_ = true;
    else if (virtualKey == VK_F1 + 4)
        reloadAll_ = true;
}

void PreviewSession::drawOverlay(std::int32_t now)
{
    const DWORD tick = GetTickCount();
    ++fpsFrames_;
    // Unsigned tick arithmetic keeps the difference right when GetTickCount wraps. fps_ holds the
    // frame count of the last window of at least 1000 ms.
    if (tick - fpsSince_ >= 1000) {
        fps_ = fpsFrames_;
        fpsFrames_ = 0;
        fpsSince_ = tick;
    }
    if (!font_ || !renderTargetLibrary)
        return;
    // The whole back buffer, letterbox bars included: the line sits in the top bar.
    renderTargetLibrary->selectTarget(0, 0, false, false);
    const D3DVIEWPORT8 whole{0, 0, displayContext->presentParams.BackBufferWidth,
                             displayContext->presentParams.BackBufferHeight, 0.0f, 1.0f};
    d3dDevice->SetViewport(&whole);
    const std::string line = formatDemoTime(now) + (clock_.isPaused() ? " paused" : "") + "  " +
                             std::to_string(fps_) + " fps  " + lastReload_;
    RECT rect{4, 2, static_cast<LONG>(displayContext->presentParams.BackBufferWidth) - 4, 22};
    font_->DrawTextA(line.c_str(), -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE, 0xFFFFFF60);
}
