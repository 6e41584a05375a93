/*
 * Checks how single script records, and whole scripts of length-prefixed frames, decode into
 * commands. A fixture registers a recording factory under every signed byte code, so each null
 * result comes from the decoder's own checks, and each decoded command keeps its argument list for
 * inspection. The record_bytes helpers spell out every byte: a code byte, a little-endian time,
 * then tagged arguments, and for scripts a four-byte length before each record. At the end
 * ScriptFrameReader is driven directly, to see why and where a broken script stops.
 */
#include "timeline/command_record.h"

#include "record_bytes.h"
#include "timeline/command.h"
#include "timeline/command_list.h"
#include "timeline/command_type_table.h"
#include "timeline/script_frames.h"

#include <gtest/gtest.h>

namespace {

using namespace record_bytes;

// A command that only remembers what its record held.
class RecordedCommand final : public Command {
public:
    // Keeps its own copy of the decoded arguments; the base gets the time and an empty string.
    RecordedCommand(std::int32_t time, CommandArguments arguments)
        : Command(time, std::string())
        , arguments(std::move(arguments))
    {
    }
    void fire() override { }
    CommandArguments arguments;
};

// Builds a RecordedCommand whatever the code, which is what makes the static_cast in decode valid
// for tables this fixture fills.
class RecordingFactory final : public CommandFactory {
public:
    std::unique_ptr<Command> create(std::int32_t time, const CommandArguments& arguments) const override
    {
        return std::make_unique<RecordedCommand>(time, arguments);
    }
};

// A table whose every code, the rejected ones included, has a factory.
class RecordDecoding : public ::testing::Test {
protected:
    RecordDecoding()
    {
        // Every value from -128 to 127 gets a kind, so a code the decoder refuses is refused by
        // its own check, not for lack of a factory.
        for (std::int32_t code = -128; code < 128; ++code) {
            table.registerKind(code, factory);
        }
    }

    const RecordedCommand* decode(const Bytes& bytes)
    {
        // Each call replaces decoded and so destroys the previous command: a pointer returned by
        // an earlier decode must not be used after the next one.
        decoded = decodeRecord(bytes.data(), bytes.size(), table);
        return static_cast<const RecordedCommand*>(decoded.get());
    }

    RecordingFactory factory;
    CommandTypeTable table;
    std::unique_ptr<Command> decoded;
};

// Checks all three forms each argument carries; the float form is compared within gtest's few-ULP
// tolerance.
void expectArgument(const CommandArgument& argument, const std::string& text, std::int32_t intValue,
                    float floatValue)
{
    EXPECT_EQ(argument.text, text);
    EXPECT_EQ(argument.intValue, intValue);
    EXPECT_FLOAT_EQ(argument.floatValue, floatValue);
}

TEST_F(RecordDecoding, ReadsTimeAndTypedArguments)
{
    // Code 2, time 12000. Text gives 0 for its numbers unless it starts with digits ("12abc" gives
    // 12). An integer gives an equal float and empty text. The float -2.7 gives the integer -2,
    // truncated toward zero.
    const RecordedCommand* command
        = decode(record(2, 12000, {textArg("Scene"), intArg(-8000), floatArg(-2.7f), textArg("12abc")}));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->time(), 12000);
    ASSERT_EQ(command->arguments.size(), 4u);
    expectArgument(command->arguments[0], "Scene", 0, 0.0f);
    expectArgument(command->arguments[1], "", -8000, -8000.0f);
    expectArgument(command->arguments[2], "", -2, -2.7f);
    expectArgument(command->arguments[3], "12abc", 12, 12.0f);
}

TEST_F(RecordDecoding, RecordsShorterThanTheHeaderGiveNoCommand)
{
    const Bytes full = record(3, 1000);
    // Every prefix shorter than the header fails, while the argument-less record decodes at
    // exactly the header size.
    for (std::size_t length = 0; length < recordHeaderSize; ++length) {
        EXPECT_EQ(decodeRecord(full.data(), length, table), nullptr) << length;
    }
    EXPECT_NE(decodeRecord(full.data(), recordHeaderSize, table), nullptr);
}

TEST_F(RecordDecoding, CodesOutsideTheRangeAreRejectedBeforeTheTable)
{
    // 0 and 9 decode while 10, 0x7F and 0x85 do not, though every one of them has a factory here.
    EXPECT_EQ(decode(record(0x85, 0, {intArg(1)})), nullptr);
    EXPECT_EQ(decode(record(10, 0, {intArg(1)})), nullptr);
    EXPECT_EQ(decode(record(0x7F, 0)), nullptr);
    EXPECT_NE(decode(record(0, 0)), nullptr);
    EXPECT_NE(decode(record(9, 0)), nullptr);
}

TEST(CommandTypeTable, CodesWithoutAKindAreDropped)
{
    // The real table: codes 0, 1, 5 and 6 have no kind, so even a well-formed record of three
    // integers decodes to nothing. Codes 2, 3, 4, 7, 8 and 9 do have a kind.
    const CommandTypeTable& table = CommandTypeTable::instance();
    for (std::int32_t code : {0, 1, 5, 6}) {
        EXPECT_EQ(table.find(code), nullptr) << code;
        const Bytes bytes = record(static_cast<std::uint8_t>(code), 0, {intArg(1), intArg(1), intArg(1)});
        EXPECT_EQ(decodeRecord(bytes.data(), bytes.size(), table), nullptr) << code;
    }
    for (std::int32_t code : {2, 3, 4, 7, 8, 9}) {
        EXPECT_NE(table.find(code), nullptr) << code;
    }
}

TEST_F(RecordDecoding, TwoTextsStayWithinTheirOwnBytes)
{
    // "1" followed by "2": the numeric forms of the first never see the second's bytes.
    const RecordedCommand* command = decode(record(9, 0, {textArg("1"), textArg("2x")}));
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(command->arguments.size(), 2u);
    expectArgument(command->arguments[0], "1", 1, 1.0f);
    expectArgument(command->arguments[1], "2x", 2, 2.0f);
}

TEST_F(RecordDecoding, TextKeepsEveryByteValue)
{
    // Built with an explicit length of 5 so the embedded NUL and the bytes after it stay in the
    // string.
    const std::string text("a\0\xff\r\n", 5);
    const RecordedCommand* command = decode(record(9, 0, {textArg(text)}));
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(command->arguments.size(), 1u);
    EXPECT_EQ(command->arguments[0].text, text);
}

struct TruncationCase {
    const char* what;
    Bytes argumentBytes;
    // Each decoded argument as (text, int); an empty argument is ("", 0).
    std::vector<std::pair<std::string, std::int32_t>> expected;
};

TEST_F(RecordDecoding, TruncatedArgumentsAreEmpty)
{
    // The counts follow if a short argument uses up only its tag (one byte for an integer or
    // float, the two length bytes for a text) and what remains is read again. In the float case,
    // 0xFE is empty, 0x00 0x00 is an empty text, and the lone 0x80 lacks its second length byte:
    // three arguments.
    const TruncationCase cases[] = {
        {"integer cut to 2 payload bytes", {0xFF, 0x01, 0x02}, {{"", 0}, {"", 0}}},
        {"integer with no payload", {0xFF}, {{"", 0}}},
        {"float cut to 3 payload bytes", {0xFE, 0x00, 0x00, 0x80}, {{"", 0}, {"", 0}, {"", 0}}},
        {"text tag with no length byte", {0x00}, {{"", 0}}},
        // The text "7" claims 3 bytes but only "7" remains: the argument is empty and the "7"
        // is read as a tag of its own, which then lacks its length byte.
        {"text longer than the record", {0x00, 0x03, '7'}, {{"", 0}, {"", 0}}},
        {"text after a whole integer", concat({intArg(5), Bytes{0x00, 0x09, 'a'}}), {{"", 5}, {"", 0}, {"", 0}}},
        {"empty text", {0x00, 0x00}, {{"", 0}}},
    };
    for (const TruncationCase& c : cases) {
        const Bytes bytes = concat({record(9, 0), c.argumentBytes});
        const RecordedCommand* command = decode(bytes);
        ASSERT_NE(command, nullptr) << c.what;
        ASSERT_EQ(command->arguments.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(command->arguments[i].text, c.expected[i].first) << c.what << " #" << i;
            EXPECT_EQ(command->arguments[i].intValue, c.expected[i].second) << c.what << " #" << i;
        }
    }
}

TEST_F(RecordDecoding, LongestTextLength)
{
    // A text of exactly maxTextArgumentLength bytes comes back unchanged.
    const std::string text(maxTextArgumentLength, 'z');
    const RecordedCommand* command = decode(record(9, 0, {textArg(text)}));
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(command->arguments.size(), 1u);
    EXPECT_EQ(command->arguments[0].text, text);
}

// Reduces a list to its times, so tests compare which commands were kept and in what order.
std::vector<std::int32_t> timesOf(const CommandList& list)
{
    std::vector<std::int32_t> times;
    for (std::size_t i = 0; i < list.size(); ++i) {
        times.push_back(list[i].time());
    }
    return times;
}

TEST_F(RecordDecoding, ShortFramesAreSkippedByTheirOwnLength)
{
    // Lengths 0 and 4 give no command; the next frame still starts 4 + L bytes further on.
    const Bytes bytes = concat({frame({}), frame(record(3, 100)), frame({1, 2, 3, 4}),
                                frame(record(0x85, 150)), frame(record(4, 200))});
    CommandList list;
    appendScript(list, bytes.data(), bytes.size(), table);
    // Time 150 is missing because code 0x85 is refused, yet its frame is still stepped over and
    // the frame after it decodes.
    EXPECT_EQ(timesOf(list), (std::vector<std::int32_t>{100, 200}));
}

TEST_F(RecordDecoding, FileOrderIsKept)
{
    // Times stay in file order, out of order and duplicated alike; nothing sorts or merges them.
    const Bytes bytes = concat({frame(record(3, 5000)), frame(record(3, 1000)), frame(record(3, 1000))});
    CommandList list;
    appendScript(list, bytes.data(), bytes.size(), table);
    EXPECT_EQ(timesOf(list), (std::vector<std::int32_t>{5000, 1000, 1000}));
}

struct FramingCase {
    const char* what;
    Bytes tail;
    FramingEnd end;
};

TEST_F(RecordDecoding, BrokenFramingEndsTheParse)
{
    const Bytes whole = frame(record(3, 100));
    Bytes negative;
    // Little-endian 0xFFFFFFFB, which is -5 as a signed length; the zero bytes and the valid frame
    // of time 400 after it must never be reached.
    appendWord(negative, 0xFFFFFFFBu);
    negative.insert(negative.end(), 8, 0);
    Bytes pastEnd;
    // Claims 9 record bytes where only the 5 of record(3, 300) follow.
    appendWord(pastEnd, 9);
    const Bytes pastEndRecord = record(3, 300);
    pastEnd.insert(pastEnd.end(), pastEndRecord.begin(), pastEndRecord.end());
    // Each tail comes after the one whole frame. Three bytes are too few for a length word, and
    // 0x7FFFFFFF claims far more than the five bytes that follow it.
    const FramingCase cases[] = {
        {"nothing after", {}, FramingEnd::complete},
        {"trailing 3 bytes", {5, 0, 0}, FramingEnd::trailingBytes},
        {"negative length", concat({negative, frame(record(3, 400))}), FramingEnd::negativeLength},
        {"record past the end", pastEnd, FramingEnd::recordPastEnd},
        {"length near the top of the range", {0xFF, 0xFF, 0xFF, 0x7F, 3, 0, 0, 0, 0}, FramingEnd::recordPastEnd},
    };
    for (const FramingCase& c : cases) {
        const Bytes bytes = concat({whole, c.tail});
        CommandList list;
        appendScript(list, bytes.data(), bytes.size(), table);
        EXPECT_EQ(timesOf(list), (std::vector<std::int32_t>{100})) << c.what;

        // The reader yields the one frame, then stops with its offset at 9, the size of that frame
        // (a length word of 4 bytes plus a 5-byte record). That is the start of the broken tail,
        // not a point inside it.
        ScriptFrameReader frames(bytes.data(), bytes.size());
        ASSERT_TRUE(frames.next()) << c.what;
        EXPECT_FALSE(frames.next()) << c.what;
        EXPECT_EQ(frames.end(), c.end) << c.what;
        EXPECT_EQ(frames.offset(), whole.size()) << c.what;
    }
}

} // namespace
