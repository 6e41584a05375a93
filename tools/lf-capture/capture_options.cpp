/*
 * Turns lf-capture's arguments into CaptureOptions or into a refusal text. The loop sorts each
 * argument into the help flag, an option that takes the next argument as its value, or the show
 * name. applyOption checks each value's range as it comes and keeps the times as milliseconds. The
 * frame numbers are only worked out after the loop, so an --fps anywhere on the line applies to
 * --from and --to. The container is then chosen from the output's extension. Asking for help
 * returns an empty ParsedCommandLine, with neither options nor error.
 */
#include "capture_options.h"

#include "demo_time_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>

namespace {

std::optional<long> parseInteger(const std::string& text, long least, long most)
{
    long value = 0;
    const char* end = text.data() + text.size();
    // from_chars must consume the whole text, so "", "12x", "+5" and values beyond long are all
    // refused, as is anything outside [least, most].
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < least || value > most)
        return std::nullopt;
    return value;
}

// The frame shown at `ms` of the run, to the nearest frame.
long framesAt(std::int32_t ms, int fps)
{
    // llround rounds halves away from zero. For example, --from 12.5s at 125 fps gives 1562.5,
    // which becomes frame 1563; 2500 ms at 60 fps gives 150.
    return long(std::llround(double(ms) * fps / 1000.0));
}

std::optional<Container> containerOf(const std::string& path)
{
    // The comparison is case-sensitive, so ".MP4" is refused.
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".mp4")
        return Container::mp4;
    if (extension == ".mkv")
        return Container::mkv;
    if (extension == ".webm")
        return Container::webm;
    return std::nullopt;
}

// One option's value into the options; an error text when it is refused.
std::string applyOption(const std::string& name, const std::string& value, CaptureOptions& options,
                        std::optional<std::int32_t>& from, std::optional<std::int32_t>& to)
{
    if (name == "-o") {
        options.output = value;
        return {};
    }
    if (name == "--fps") {
        const auto fps = parseInteger(value, 1, 240);
        if (!fps)
            return "--fps " + value + ": expected a whole number of frames per second from 1 to 240";
        options.fps = int(*fps);
        return {};
    }
    if (name == "--size") {
        const auto x = value.find('x');
        const auto width = x == std::string::npos ? std::nullopt : parseInteger(value.substr(0, x), 16, 8192);
        // Without an 'x', both sides are none; otherwise the text is split at the first 'x'.
        // "1920x1080" passes, while "1921x1080" fails the evenness check.
        const auto height = x == std::string::npos ? std::nullopt : parseInteger(value.substr(x + 1), 16, 8192);
        if (!width || !height || *width % 2 || *height % 2)
            return "--size " + value + ": expected WIDTHxHEIGHT, even numbers from 16 to 8192 (e.g. 1920x1080)";
        options.width = int(*width);
        options.height = int(*height);
        return {};
    }
    if (name == "--crf") {
        // The range 0 to 63 is checked for every container; the message's per-codec limits are not
        // enforced here.
        const auto crf = parseInteger(value, 0, 63);
        if (!crf)
            return "--crf " + value + ": expected a whole number from 0 (best) to 51 (H.264) or 63 (VP9)";
        options.crf = int(*crf);
        return {};
    }
    // Only names that take a value reach this function, so any name left at this point is --from
    // or --to.
    std::optional<std::int32_t>& time = name == "--from" ? from : to;
    time = parseDemoTimeText(value);
    // Negative times, which other tools read as timeline times, are refused here.
    if (!time || *time < 0)
        return name + " " + value + ": expected a time from 0 on: " + demoTimeForms;
    return {};
}

}  // namespace

ParsedCommandLine parseCaptureCommandLine(const std::vector<std::string>& arguments)
{
    const auto refuse = [](std::string error) { return ParsedCommandLine{std::nullopt, std::move(error)}; };
    CaptureOptions options;
    std::optional<std::int32_t> from, to;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help is honoured only if no earlier argument was already refused; for example, "--fps 0
        // --help" reports the bad --fps.
        if (argument == "--help" || argument == "-h")
            return {};
        const bool takesValue = argument == "-o" || argument == "--fps" || argument == "--size" ||
                                argument == "--from" || argument == "--to" || argument == "--crf";
        if (takesValue) {
            if (i + 1 == arguments.size())
                return refuse(argument + " needs a value");
            // ++i consumes the value, so "--from -40" takes "-40" as a time and refuses it as
            // negative rather than as an unknown option.
            if (std::string error = applyOption(argument, arguments[++i], options, from, to); !error.empty())
                return refuse(error);
        } else if (argument.size() > 1 && argument[0] == '-') {
            return refuse("unknown option " + argument + " (options: -o --fps --size --from --to --crf --help)");
        } else if (options.show.empty()) {
            options.show = argument;
        } else {
            return refuse("one show only: " + options.show + " and " + argument);
        }
    }
    if (options.show.empty())
        return refuse("no show given");
    if (options.output.empty())
        return refuse("no output given (-o OUT.mp4, OUT.mkv or OUT.webm)");
    const auto container = containerOf(options.output);
    if (!container)
        return refuse(options.output + ": the output must end in .mp4, .mkv or .webm");
    options.container = *container;
    options.fromFrame = from ? framesAt(*from, options.fps) : 0;
    if (to) {
        options.toFrame = framesAt(*to, options.fps);
        // A --to equal to --from is refused. Rounding can also make two different times equal: 10
        // ms and 12 ms at 60 fps both give frame 1.
        if (*options.toFrame <= options.fromFrame)
            return refuse("--to must lie after --from");
    }
    return {options, {}};
}
