/*
 * Parses lf-preview's arguments into PreviewOptions and holds the usage text. Arguments are read
 * left to right, and an option that takes a value consumes the next argument, so a later repeat of
 * an option replaces the earlier value. Checks that need the whole line, such as a show being
 * given and --to lying after --from, run only after the loop. They are skipped when help was asked
 * for.
 */
#include "preview_options.h"

#include "demo_time_text.h"

#include <charconv>
#include <stdexcept>

// Printed by main for --help or -h, before any display or signal handling is set up.
const char* const previewUsage = R"(Usage: lf-preview FOLDER|SHOW [--from T] [--to T] [--loop] [--size WxH] [--windowed]
       lf-preview --help | --version

Plays a show straight from its content folder, without packing, and reloads what depends on a
file whenever one is saved, continuing at the same demo time. A packed show (SHOW, a file
that lf-pack built or wrapped onto any player) plays too, with the same keys but without
reloading; the status line says so.

  --from T      start at demo time T, with the music at the same position; Home comes back
                here
  --to T        end of the range played: the preview stops there, or with --loop starts
                again at --from
  --loop        play the range again and again (without --to: up to the timeline's end),
                with a line of figures on stderr after each loop: wall time, resident
                memory, live GL objects, open descriptors
  --size WxH    the back buffer's size instead of the settings dialog's mode
  --windowed    a window instead of the full screen; with --size the window has that size

Times are milliseconds (12000), m:ss:mmm (0:12:000) or seconds with their unit (12s), as in
every Lumenforge tool.

With a display, the player's settings dialog comes first (adapter, mode, antialiasing, sound
device); GO! starts the preview. LUMENFORGE_SETTINGS=accept in the environment skips it and
takes the last settings (without a display it is always skipped).

The folder may hold built files or their sources, which are compiled as lf-script, lf-props
and lf-scene would: timeline.lfs (one *.lfs at the top) for demo_script.bin, X.json at the top
for X.bin, and scene descriptions (JSON without "Type", anywhere) for X.scn and their geometry
files. A source is used in place of a built file of the same name. A model (X.gltf, .glb,
.fbx, .obj, .dae) is imported as lf-scene import would, with the options of X.import.json
beside it when there is one: {"scale": 0.01, "up": "z", "fps": 25}. music.txt names the music
file relative to the current directory, as for the packed show, and is read as lf-pack build
stores it (without the spaces and line end around the name); when the music cannot be
loaded, stderr and the status line say so and the preview runs silently.

A failed reload is shown on stderr and in the window's title; the last show that loaded plays
on. Keys: Space pause, Left/Right seek 1 s (with Shift 10 s), Home back to --from, F5 reload
everything, Esc or closing the window quit (a click does not). The line at the top shows demo
time, frame rate and the last reload.
)";

namespace {

std::int32_t timeArgument(const std::string& option, const std::string& text)
{
    const std::optional<std::int32_t> time = parseDemoTimeText(text);
    // Negative times are refused alongside unparsable ones, so every --from or --to is at least 0.
    if (!time || *time < 0)
        throw std::invalid_argument(option + " " + text + ": not a demo time: use " + demoTimeForms);
    return *time;
}

std::uint32_t sizePart(const std::string& text, std::size_t begin, std::size_t end)
{
    std::uint32_t value = 0;
    const auto [rest, error] = std::from_chars(text.data() + begin, text.data() + end, value);
    // The digits must fill the whole part: "1280x" leaves an empty height and "1280x720x2" leaves
    // "x2" unread, so both are refused, as are 0 and sizes above 16384.
    if (error != std::errc() || rest != text.data() + end || value == 0 || value > 16384)
        throw std::invalid_argument("--size " + text + ": expected WxH, such as 1280x720");
    return value;
}

} // namespace

PreviewOptions readPreviewOptions(const std::vector<std::string>& arguments)
{
    PreviewOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Advances i past the value so that it is not read again as an argument; an option given
        // last throws instead.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw std::invalid_argument(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--from") {
            // Order does not matter for the range check: --to may come before --from, since the
            // check runs after the loop.
            options.from = timeArgument(argument, value());
        } else if (argument == "--to") {
            options.to = timeArgument(argument, value());
        } else if (argument == "--loop") {
            options.loop = true;
        } else if (argument == "--windowed") {
            options.windowed = true;
        } else if (argument == "--size") {
            const std::string& size = value();
            // The first x splits the text: "1280x720" gives a width from [0,4) = 1280 and a height
            // from [5,8) = 720.
            const std::size_t x = size.find('x');
            if (x == std::string::npos)
                throw std::invalid_argument("--size " + size + ": expected WxH, such as 1280x720");
            options.width = sizePart(size, 0, x);
            options.height = sizePart(size, x + 1, size.size());
        } else if (!argument.empty() && argument[0] == '-') {
            throw std::invalid_argument("unknown option " + argument);
        } else if (options.show.empty()) {
            options.show = argument;
        } else {
            throw std::invalid_argument("more than one show: " + options.show + " and " + argument);
        }
    }
    // Help returns before a show is required, but an unknown option or a bad value earlier on the
    // line still throws.
    if (options.help)
        return options;
    if (options.show.empty())
        throw std::invalid_argument("no show given (a content folder or a packed show)");
    // from defaults to 0, so --to 0 on its own is refused; with --from 5000 --to 5000 the equal
    // times fail too.
    if (options.to && *options.to <= options.from)
        throw std::invalid_argument("--to must lie after --from");
    return options;
}
