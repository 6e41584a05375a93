#pragma once
// lf-capture's command line: SHOW -o OUT.mp4|OUT.mkv|OUT.webm [--fps N] [--size WxH]
// [--from T] [--to T] [--crf N]. Times are demo times of the run's virtual clock, written as
// every tool reads them (demo_time_text.h).
#include <optional>
#include <string>
#include <vector>

enum class Container { mp4, mkv, webm };

struct CaptureOptions {
    std::string show;
    std::string output;
    Container container = Container::mp4;
    int fps = 60;
    int width = 1920;
    int height = 1080;
    // Frames of the run: the first one encoded and one past the last (none: to the show's end).
    long fromFrame = 0;
    std::optional<long> toFrame;
    // Constant rate factor; none: the codec's default of lf-capture (see video_encoder.h).
    std::optional<int> crf;
};

struct ParsedCommandLine {
    std::optional<CaptureOptions> options;  // none: help was asked or the line was refused
    std::string error;                      // why the line was refused (empty for --help)
};

ParsedCommandLine parseCaptureCommandLine(const std::vector<std::string>& arguments);
