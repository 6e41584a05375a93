// Every tool reads a time text the same way: the timeline compiler (lf-script), lf-preview's
// --from and lf-capture's --from give the same time for it, or all refuse it naming the forms.
#include "capture_options.h"
#include "demo_time_text.h"
#include "preview_options.h"
#include "script_source.h"
#include "tool_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string forms = "milliseconds (12500), m:ss:mmm (0:12:500) or seconds with their unit (12.5s)";

struct Reading {
    std::optional<std::int32_t> ms; // none: refused
    std::string error;
};

Reading throughScript(const std::string& text)
{
    std::vector<std::string> warnings;
    try {
        const auto commands = compileScriptSource(text + " EnableChannel 3 1\n", "t.lfs", warnings);
        return { commands.at(0).time, {} };
    } catch (const ToolError& error) {
        return { std::nullopt, error.what() };
    }
}

Reading throughPreview(const std::string& text)
{
    try {
        return { readPreviewOptions({ "show", "--from", text }).from, {} };
    } catch (const std::invalid_argument& error) {
        return { std::nullopt, error.what() };
    }
}

// lf-capture at 1000 / 8 frames per second: one frame is 8 ms, so whole frames come back as ms.
Reading throughCapture(const std::string& text)
{
    const ParsedCommandLine line
        = parseCaptureCommandLine({ "show", "-o", "v.mp4", "--fps", "125", "--from", text });
    if (!line.options)
        return { std::nullopt, line.error };
    return { std::int32_t(line.options->fromFrame * 8), {} };
}

TEST(time_text, SameTimeInEveryTool)
{
    const struct {
        const char* text;
        std::int32_t ms;
    } cases[] = {
        { "0", 0 },
        { "2", 2 },
        { "12000", 12000 },
        { "12000ms", 12000 },
        { "0:12:000", 12000 },
        { "1:23:456", 83456 },
        { "12.5s", 12500 },
        { "12s", 12000 },
        { "0.008s", 8 },
        { "1.25s", 1250 },
        { "10:00:000", 600000 },
        { "2s", 2000 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDemoTimeText(c.text), c.ms) << c.text;
        EXPECT_EQ(throughScript(c.text).ms, c.ms) << c.text << ": " << throughScript(c.text).error;
        EXPECT_EQ(throughPreview(c.text).ms, c.ms) << c.text << ": " << throughPreview(c.text).error;
        // Capture rounds to its frames (8 ms here).
        if (c.ms % 8 == 0) {
            EXPECT_EQ(throughCapture(c.text).ms, c.ms) << c.text << ": " << throughCapture(c.text).error;
        }
    }
}

TEST(time_text, MalformedAndAmbiguousTimesAreRefusedEverywhereNamingTheForms)
{
    // "2.5" and "1:30" are seconds in other programs' notation: without a unit they are neither
    // milliseconds nor m:ss:mmm, so they are refused rather than guessed.
    const char* const refused[] = { "", "2.5", "1:30", "1:30.5", "0:60:000", "0:5:000", "1:05:00", "12.5",
        "12.5ms", ".5s", "5.s", "1.2345s", "s", "ms", "two", "0x10", "1e3", "+5", "99999999999999" };
    for (const char* text : refused) {
        EXPECT_FALSE(parseDemoTimeText(text)) << text;
        const Reading script = throughScript(text);
        const Reading preview = throughPreview(text);
        const Reading capture = throughCapture(text);
        if (*text) {
            // (An empty line is no command at all for the compiler.)
            EXPECT_FALSE(script.ms) << text;
            EXPECT_NE(script.error.find(forms), std::string::npos) << script.error;
        }
        EXPECT_FALSE(preview.ms) << text;
        EXPECT_NE(preview.error.find(forms), std::string::npos) << preview.error;
        EXPECT_FALSE(capture.ms) << text;
        EXPECT_NE(capture.error.find(forms), std::string::npos) << capture.error;
    }
}

TEST(time_text, NegativeTimesAreTimelineTimesOnly)
{
    EXPECT_EQ(throughScript("-40").ms, -40);
    EXPECT_EQ(throughScript("-1.5s").ms, -1500);
    EXPECT_FALSE(throughPreview("-40").ms);
    EXPECT_FALSE(throughCapture("-40").ms);
}

TEST(time_text, FormattedTimesReadBack)
{
    for (const std::int32_t ms : { 0, 999, 12000, 83456, 600000, -40 })
        EXPECT_EQ(parseDemoTimeText(formatDemoTimeText(ms)), ms) << ms;
}

} // namespace
