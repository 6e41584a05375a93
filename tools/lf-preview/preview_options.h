#pragma once
// lf-preview's command line: FOLDER|SHOW [--from T] [--to T] [--loop] [--size WxH] [--windowed].
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PreviewOptions {
    std::string show;  // a content folder, or a packed show file
    std::int32_t from = 0;
    std::optional<std::int32_t> to;  // the end of the range played
    bool loop = false;               // back to `from` at `to` (or at the timeline's end)
    std::uint32_t width = 0;         // 0: the settings dialog's mode
    std::uint32_t height = 0;
    bool windowed = false;
    bool help = false;
};

// Reads the arguments after the program's name. Throws std::invalid_argument with a message
// that names the argument and the problem.
PreviewOptions readPreviewOptions(const std::vector<std::string>& arguments);

extern const char* const previewUsage;
