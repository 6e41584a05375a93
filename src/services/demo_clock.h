#pragma once
// Demo time: signed 32-bit milliseconds since the show started, frozen while paused, read once
// per main-loop pass. The music back-end pulls it back into step through resync from its
// callback thread; that call moves only the origin (an atomic 32-bit store), and the main loop
// never lets the time it uses run backwards.
#include <atomic>
#include <cstdint>
#include <string>

// What the clock needs of the music when the Pause key freezes or resumes the show. MusicPlayer
// implements it (saving the position on pause and seeking back to it on resume); tests observe
// it through their own implementation.
class PausableMusic {
public:
    virtual void setPaused(bool paused) = 0;

protected:
    ~PausableMusic() = default;
};

class DemoClock {
public:
    // The music paused and resumed with the show; null (the default) leaves only the clock.
    void setMusic(PausableMusic* music) { music_ = music; }

    // Called once, after loading: demo time 0 is now.
    void start();
    // While paused: the frozen time, without reading the counter.
    std::int32_t read();
    // The Pause key: freezes at the time of the last read, or resumes from it.
    void togglePause();
    // The music has reached musicMs: re-bases the origin when demo time has drifted more than
    // 100 ms from it, with a line on the debug output. Runs on the music callback thread.
    void resync(std::int32_t musicMs);
    // Demo time becomes ms now and runs on from there (or stays there while paused): the
    // preview tool's seeking.
    void seek(std::int32_t ms);

    bool isPaused() const { return paused_; }

private:
    std::int32_t counterMs() const;

    std::atomic<std::int32_t> originMs_{0};
    std::int64_t ticksPerMs_ = 1;
    bool paused_ = false;
    std::int32_t currentMs_ = 0;
    PausableMusic* music_ = nullptr;
};

// The process's one clock.
DemoClock& demoClock();

// "%i:%02i:%03i" of minutes (not wrapped into hours), seconds and milliseconds, each taken with
// division truncating toward zero: 83456 gives "1:23:456", -1 gives "0:00:-01".
std::string formatDemoTime(std::int32_t ms);
