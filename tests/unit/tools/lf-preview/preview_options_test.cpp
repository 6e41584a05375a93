// lf-preview's command line: every option read, and every malformed line refused with a
// message naming the argument.
#include "preview_options.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// --from takes a demo time, 0:12:000 being 12000, while --to here takes plain milliseconds; --size
// splits WxH into width and height.
TEST(PreviewOptions, EveryOptionIsRead)
{
    const PreviewOptions options = readPreviewOptions(
        {"show", "--from", "0:12:000", "--to", "20000", "--loop", "--size", "1280x720", "--windowed"});
    EXPECT_EQ(options.show, "show");
    EXPECT_EQ(options.from, 12000);
    ASSERT_TRUE(options.to.has_value());
    EXPECT_EQ(*options.to, 20000);
    EXPECT_TRUE(options.loop);
    EXPECT_EQ(options.width, 1280u);
    EXPECT_EQ(options.height, 720u);
    EXPECT_TRUE(options.windowed);

    // With the show alone, from is 0, there is no end, looping and windowed are off and width
    // stays 0.
    const PreviewOptions plain = readPreviewOptions({"show"});
    EXPECT_EQ(plain.from, 0);
    EXPECT_FALSE(plain.to.has_value());
    EXPECT_FALSE(plain.loop || plain.windowed);
    EXPECT_EQ(plain.width, 0u);
}

TEST(PreviewOptions, MalformedLinesAreRefusedWithTheirArgument)
{
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{}, "no show given (a content folder or a packed show)"},
        {{"a", "b"}, "more than one show: a and b"},
        {{"show", "--from"}, "--from needs a value"},
        {{"show", "--from", "0:75:000"}, "--from 0:75:000: not a demo time"},
        {{"show", "--from", "-5"}, "--from -5: not a demo time"},
        {{"show", "--from", "5000", "--to", "5000"}, "--to must lie after --from"},
        {{"show", "--size", "1280"}, "--size 1280: expected WxH"},
        {{"show", "--size", "0x720"}, "--size 0x720: expected WxH"},
        {{"show", "--size", "12a0x720"}, "--size 12a0x720: expected WxH"},
        {{"show", "--fast"}, "unknown option --fast"},
    };
    // Each expected message is checked as a prefix of what(), so detail may follow it.
    for (const auto& c : cases) {
        try {
            readPreviewOptions(c.arguments);
            // Reached only when nothing was thrown; an exception of another type escapes the loop
            // and fails the test.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

} // namespace
