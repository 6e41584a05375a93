// lf-capture's command line: what it takes, how times become frames, and what it refuses.
#include "capture_options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Splits on whitespace only, with no shell quoting; an empty line gives no words.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

TEST(lf_capture_options, OptionsBecomeFramesOfTheRun)
{
    const ParsedCommandLine parsed =
        parseCaptureCommandLine(words("show.run -o out.webm --fps 30 --size 320x240 --from 1.5s --to 0:02:500 --crf 28"));
    ASSERT_TRUE(parsed.options) << parsed.error;
    const CaptureOptions& o = *parsed.options;
    EXPECT_EQ(o.show, "show.run");
    EXPECT_EQ(o.output, "out.webm");
    EXPECT_EQ(o.container, Container::webm);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 240);
    EXPECT_EQ(o.fromFrame, 45);
    EXPECT_EQ(o.toFrame, 75);
    EXPECT_EQ(o.crf, 28);

    // The final ".mkv" picks the container. The other checks show the defaults: 60 fps, width
    // 1920, frame 0, and no --to or --crf at all.
    const ParsedCommandLine defaults = parseCaptureCommandLine(words("show.run -o a/b.MKV.mkv"));
    ASSERT_TRUE(defaults.options) << defaults.error;
    EXPECT_EQ(defaults.options->container, Container::mkv);
    EXPECT_EQ(defaults.options->fps, 60);
    EXPECT_EQ(defaults.options->width, 1920);
    EXPECT_EQ(defaults.options->fromFrame, 0);
    EXPECT_FALSE(defaults.options->toFrame);
    EXPECT_FALSE(defaults.options->crf);
}

TEST(lf_capture_options, RefusalsSayWhatIsWrong)
{
    // Each error is the expected start of the message, not all of it.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"", "no show given"},
        {"show.run", "no output given"},
        {"show.run -o out.avi", "out.avi: the output must end in .mp4, .mkv or .webm"},
        {"show.run -o out.mp4 --fps", "--fps needs a value"},
        {"show.run -o out.mp4 --fps 0", "--fps 0: expected a whole number"},
        {"show.run -o out.mp4 --fps 30.5", "--fps 30.5: expected a whole number"},
        {"show.run -o out.mp4 --size 1920", "--size 1920: expected WIDTHxHEIGHT"},
        {"show.run -o out.mp4 --size 321x240", "--size 321x240: expected WIDTHxHEIGHT, even numbers"},
        {"show.run -o out.mp4 --size 8194x8192", "--size 8194x8192: expected WIDTHxHEIGHT"},
        {"show.run -o out.mp4 --crf 64", "--crf 64: expected a whole number"},
        {"show.run -o out.mp4 --from x", "--from x: expected a time"},
        {"show.run -o out.mp4 --from 2s --to 2000", "--to must lie after --from"},
        {"show.run -o out.mp4 --from 2.5", "--from 2.5: expected a time from 0 on"},
        {"show.run -o out.mp4 --speed 2", "unknown option --speed"},
        {"show.run other.run -o out.mp4", "one show only: show.run and other.run"},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = parseCaptureCommandLine(words(c.line));
        EXPECT_FALSE(parsed.options) << c.line;
        // rfind from position 0 can match only at the start, so this is a prefix test and the
        // message may go on past the expected words.
        EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << c.line << " gave: " << parsed.error;
    }
    // --help gives no options and no error, which tells it apart from every refusal.
    EXPECT_FALSE(parseCaptureCommandLine(words("--help")).options);
    EXPECT_TRUE(parseCaptureCommandLine(words("--help")).error.empty());
}

}  // namespace
