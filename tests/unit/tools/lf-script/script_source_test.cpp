/*
 * Checks compileScriptSource, encodeScript and dumpScript from the timeline-text side, and checks
 * the bytes by decoding them the way the player does. compile wraps the compiler with a fixed
 * source name. decodeAll walks the encoded frames through ScriptFrameReader, readRecordHeader and
 * decodeStoredArguments, and dump renders bytes back to text. The checks compare decoded records,
 * exact error messages with file, line and column, or the bytes of a compile, dump and compile
 * round trip.
 */
#include "script_source.h"

#include "data/property_set.h"
#include "timeline/command_record.h"
#include "timeline/script_frames.h"
#include "tool_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// The fixed name "show/timeline.txt" makes messages predictable and makes file: references resolve
// under show/. Warnings are copied out only when a vector is passed.
std::vector<ScriptCommand> compile(std::string_view source, std::vector<std::string>* warningsOut = nullptr)
{
    std::vector<std::string> warnings;
    std::vector<ScriptCommand> commands = compileScriptSource(source, "show/timeline.txt", warnings);
    if (warningsOut) {
        *warningsOut = warnings;
    }
    return commands;
}

// Every record of a script file as the player decodes it: code, time and stored arguments.
struct Decoded {
    std::int32_t code;
    std::int32_t time;
    std::vector<StoredArgument> arguments;
};

// Reads frames until next() gives none, keeping only frames whose header reads. It relies on
// readRecordHeader failing for records shorter than recordHeaderSize; otherwise length -
// recordHeaderSize would wrap. Arguments are decoded from the bytes after the header.
std::vector<Decoded> decodeAll(const std::string& bytes)
{
    std::vector<Decoded> records;
    ScriptFrameReader frames(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    while (const std::optional<ScriptFrame> frame = frames.next()) {
        const auto length = static_cast<std::size_t>(frame->length);
        if (const std::optional<RecordHeader> header = readRecordHeader(frame->record, length)) {
            records.push_back({header->typeCode, header->time,
                               decodeStoredArguments(frame->record + recordHeaderSize, length - recordHeaderSize)});
        }
    }
    return records;
}

// The name "demo_script.bin" is the one the dump's header comment reports.
std::string dump(const std::string& bytes)
{
    return dumpScript(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "demo_script.bin");
}

TEST(ScriptSource, CompilesEachArgumentForm)
{
    // Three commands, one per argument form. The Animate line uses m:ss:mmm time and bare words.
    // The Script line uses plain milliseconds and a quoted text with escapes. The code:N line has
    // integers, hex, floats, float bits, empty text and a dotted bare word. Comment lines, blank
    // lines and trailing # comments produce nothing.
    const std::string bytes = encodeScript(compile(R"(# a comment line

0:05:000 Animate Scene 0 8000 1 2 intro 0   # trailing comment
83456 Script "say \"hi\"\x01\n"
0:05:000 code:-123 -7 0xFFFFFFFF 1.5 -2.7 .5 1e3 float:0x7FC00000 "" text.with-dots
)"));
    const std::vector<Decoded> records = decodeAll(bytes);
    ASSERT_EQ(records.size(), 3u);

    // Animate is stored under record code 2, and 0:05:000 becomes 5000. Its seven arguments are
    // Scene, 0, 8000, 1, 2, intro and 0: the effect name, the four integers, then the effect's
    // parameters.
    EXPECT_EQ(records[0].code, 2);
    EXPECT_EQ(records[0].time, 5000);
    ASSERT_EQ(records[0].arguments.size(), 7u);
    EXPECT_EQ(records[0].arguments[0].value.text, "Scene");
    EXPECT_EQ(records[0].arguments[2].value.intValue, 8000);
    EXPECT_EQ(records[0].arguments[4].storage, ArgumentStorage::integer);
    EXPECT_EQ(records[0].arguments[5].value.text, "intro");

    EXPECT_EQ(records[1].time, 83456);
    ASSERT_EQ(records[1].arguments.size(), 1u);
    EXPECT_EQ(records[1].arguments[0].value.text, "say \"hi\"\x01\n");

    EXPECT_EQ(records[2].code, -123);
    ASSERT_EQ(records[2].arguments.size(), 9u);
    EXPECT_EQ(records[2].arguments[0].value.intValue, -7);
    // 0xFFFFFFFF is taken as a 32-bit pattern, so it reads back as the signed value -1.
    EXPECT_EQ(records[2].arguments[1].value.intValue, -1);
    EXPECT_EQ(records[2].arguments[2].storage, ArgumentStorage::floatingPoint);
    EXPECT_EQ(records[2].arguments[2].value.floatValue, 1.5f);
    EXPECT_EQ(records[2].arguments[3].value.floatValue, -2.7f);
    // A float argument also carries an integer view: -2.7 truncates toward zero to -2.
    EXPECT_EQ(records[2].arguments[3].value.intValue, -2);
    EXPECT_EQ(records[2].arguments[4].value.floatValue, 0.5f);
    EXPECT_EQ(records[2].arguments[5].value.floatValue, 1000.0f);
    // float:0x7FC00000 sets the float's bits directly; only NaN-ness is checked, since NaN never
    // compares equal.
    EXPECT_TRUE(std::isnan(records[2].arguments[6].value.floatValue));
    EXPECT_EQ(records[2].arguments[7].storage, ArgumentStorage::text);
    EXPECT_EQ(records[2].arguments[7].value.text, "");
    EXPECT_EQ(records[2].arguments[8].value.text, "text.with-dots");
}

TEST(ScriptSource, InlineJsonBecomesPropertySetText)
{
    // Written by its code, so the description after Fade's two parameters is not checked.
    const std::string bytes = encodeScript(compile(R"(0 code:2 Fade 0 2000 0 0 0x000000 {"$controller": [
        [0, 0.0],
        [2000, 1.0]]} {"Type": "Texture", "mipmaps": 1}
)"));
    const std::vector<Decoded> records = decodeAll(bytes);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].arguments.size(), 8u);
    // Inline JSON is stored as property-set text, and "$controller" becomes a Controller1D whose
    // keys are child records. Each value is the hex of its four bytes, lowest byte first: 2000 is
    // 0x7D0, so child 1, the second key, holds "D0070000", and mipmaps 1 holds "01000000".
    const PropertySet controller(records[0].arguments[6].value.text);
    EXPECT_EQ(controller.get("Type"), "Controller1D");
    EXPECT_EQ(PropertySet(controller.child(1)).get("time"), "D0070000");
    const PropertySet texture(records[0].arguments[7].value.text);
    EXPECT_EQ(texture.get("mipmaps"), "01000000");
}

TEST(ScriptSource, FileReferencesAreRelativeToTheTimeline)
{
    // The getpid suffix gives each process its own folder, so parallel runs do not share files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lf_script_refs_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The length of 18 keeps the CRLF and the embedded NUL that a C string would cut off.
    writeWholeFile((dir / "scroll.txt").string(), std::string("line one\r\nline\0two", 18));
    writeWholeFile((dir / "fade.json").string(), R"({"$controller": [[0, 1.0]]})");
    std::vector<std::string> warnings;
    const std::string timeline = (dir / "timeline.txt").string();
    const std::vector<ScriptCommand> commands = compileScriptSource(
        "0 Script file:\"scroll.txt\"\n0 Script json:\"fade.json\"\n", timeline, warnings);
    // The folder is removed before any assertion, so a failed ASSERT cannot leave it behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(commands.size(), 2u);
    // file: stores the bytes unchanged, with CRLF and NUL intact; json: parses the file as inline
    // JSON.
    EXPECT_EQ(commands[0].arguments[0].text, std::string("line one\r\nline\0two", 18));
    EXPECT_EQ(PropertySet(commands[1].arguments[0].text).get("Type"), "Controller1D");
}

TEST(ScriptSource, WarningsStillCompile)
{
    std::vector<std::string> warnings;
    const std::vector<ScriptCommand> commands
        = compile("0:02:000 Script a\n1000 Animate Fade 0 10 0 8 0\n", &warnings);
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "show/timeline.txt:2:1: warning: time 0:01:000 is earlier than the command before (0:02:000); "
                  "commands fire in file order",
                  "show/timeline.txt:2:6: warning: Animate on channel 8 is inert: channels are 0..7"}));
}

struct ErrorCase {
    const char* source;
    const char* message;
};

TEST(ScriptSource, ErrorsNameFileLineAndColumn)
{
    // One byte over maxTextArgumentLength; the expected message puts that limit at 65023.
    const std::string longText = "0 Script \"" + std::string(maxTextArgumentLength + 1, 'x') + "\"";
    // Each message is file:line:column: text with 1-based columns. The column points at the faulty
    // token, or one past the line's end when something is missing: "100" ends at column 3, so the
    // missing kind is at column 4. 0:60:000 fails because the seconds field only goes up to 59.
    // file: names are reported as resolved under show/.
    const ErrorCase cases[] = {
        {"abc Script x", "show/timeline.txt:1:1: \"abc\" is not a time: use milliseconds (12500), m:ss:mmm (0:12:500) or seconds with their unit (12.5s)"},
        {"\n  0:60:000 Script x", "show/timeline.txt:2:3: \"0:60:000\" is not a time: use milliseconds (12500), m:ss:mmm (0:12:500) or seconds with their unit (12.5s)"},
        {"100", "show/timeline.txt:1:4: a command kind must follow the time"},
        {"100 # nothing", "show/timeline.txt:1:5: a command kind must follow the time"},
        {"100 Jump 1", "show/timeline.txt:1:5: unknown command kind \"Jump\" (Animate, EnableChannel, EnableClear, "
                       "SetTarget, EffectEvent, Script or code:N)"},
        {"100 code:256", "show/timeline.txt:1:5: \"code:256\": a record code is code:N with N from -128 to 255"},
        {"100 Script \"open", "show/timeline.txt:1:12: the quoted text is not closed on its line"},
        {"100 Script \"a\\q\"", "show/timeline.txt:1:14: unknown escape (\\\\ \\\" \\n \\r \\t \\xHH)"},
        {"100 Script \"\\x4\"", "show/timeline.txt:1:13: \\x takes two hexadecimal digits"},
        {"100 Script \"a\"b", "show/timeline.txt:1:15: arguments are separated by white space"},
        {"100 EnableChannel 1", "show/timeline.txt:1:5: EnableChannel takes a channel and an enable flag (two integers)"},
        {"100 EnableClear 1 1.0", "show/timeline.txt:1:5: EnableClear takes a render target and an enable flag (two integers)"},
        {"100 SetTarget 1 2 3", "show/timeline.txt:1:5: SetTarget takes a channel and a render target (two integers)"},
        {"100 EffectEvent 1 2", "show/timeline.txt:1:5: EffectEvent takes a channel and two values (three integers)"},
        {"100 Script 5", "show/timeline.txt:1:5: Script takes one text"},
        {"100 Animate Fade 0 10 0", "show/timeline.txt:1:5: Animate takes an effect name (text), start offset, "
                                    "duration, render target and channel (integers), then the effect's parameters"},
        {"100 EnableChannel 1 99999999999", "show/timeline.txt:1:21: \"99999999999\" does not fit a signed 32-bit integer"},
        {"100 EnableChannel 1 0x100000000", "show/timeline.txt:1:21: \"0x100000000\" is not a 32-bit hexadecimal integer"},
        {"100 code:5 1e40", "show/timeline.txt:1:12: \"1e40\" does not fit a 4-byte float"},
        {"100 code:5 1.2.3", "show/timeline.txt:1:12: \"1.2.3\" is not a number"},
        {"100 code:5 -", "show/timeline.txt:1:12: \"-\" is not an argument (a number, \"text\", a word, file:\"...\", "
                         "json:\"...\" or {...})"},
        {"100 code:5 float:12", "show/timeline.txt:1:12: float: takes the float's bits as 0x followed by up to 8 "
                                "hexadecimal digits"},
        {"100 code:5 file:x", "show/timeline.txt:1:17: file: takes a quoted file name"},
        {"100 code:5 file:\"missing.bin\"",
         "show/timeline.txt:1:12: show/missing.bin: cannot read: No such file or directory"},
        {"100 code:5 {\"a\": [1]}", "show/timeline.txt:1:12: inline JSON $.a: arrays only appear inside "
                                   "\"$controller\"; child records are keys \"0\", \"1\", ..."},
        {"100 code:5 {\"a\": 1,\n\n \"b\" 2}",
         "show/timeline.txt:3:6: inline JSON: syntax error while parsing object separator - unexpected number "
         "literal; expected ':'"},
        {"100 code:5 {\"a\": \"}\"", "show/timeline.txt:1:12: the inline JSON is not closed"},
        {longText.c_str(), "show/timeline.txt:1:10: a text argument holds at most 65023 bytes, this one 65024"},
    };
    // Every case must throw. A compile that returns instead records a failure naming its source.
    for (const ErrorCase& c : cases) {
        try {
            compile(c.source);
            ADD_FAILURE() << "no error for " << c.source;
        } catch (const ToolError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.source;
        }
    }
}

TEST(ScriptSource, DumpCompilesBackToTheSameBytes)
{
    // Edge cases for the round trip include a hermite key, a raw \xFF byte, a negative time, -0.0,
    // the largest float, the smallest subnormal, infinity by its bits, the word Animate as text
    // and text that is not valid JSON.
    const std::string bytes = encodeScript(compile(R"(0:05:000 Animate Scene 0 8000 1 2 intro 0
0:05:000 Animate Fade 0 2000 0 0 0x000000 {"$controller": [[0, 0.0], [2000, 1.0, "hermite", 0.5, 0.25]]}
1:23:456 Script "two words\t\xFF"
83457 EffectEvent 1 -2 3
-40 code:5 1.0 -0.0 3.4028235e38 1e-45 float:0x7F800000 Animate "" "{not json"
)"));
    const std::string text = dump(bytes);
    // The main property is that the dumped text compiles back to the same bytes.
    EXPECT_EQ(encodeScript(compile(text)), bytes) << text;
    EXPECT_NE(text.find("0:05:000 Animate Scene 0 8000 1 2 intro 0\n"), std::string::npos) << text;
    // Below each line, the dump lists every argument, numbered from 1, with its storage and its
    // text, int and float views.
    EXPECT_NE(text.find("#   1 text: text \"Scene\", int 0, float 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("#   2 float: text \"\", int 0, float -0\n"), std::string::npos) << text;
    // A record whose code has no command kind is still dumped with a note, so it compiles back.
    EXPECT_NE(text.find("# code 5 has no command kind; the player drops this record\n"), std::string::npos) << text;
}

TEST(ScriptSource, DumpOfADamagedFileShowsWhatThePlayerReads)
{
    std::string bytes;
    // Appends a frame: the record's length as four raw bytes in host order, then the record.
    const auto frame = [&bytes](const std::string& record) {
        const auto length = static_cast<std::uint32_t>(record.size());
        bytes.append(reinterpret_cast<const char*>(&length), 4);
        bytes += record;
    };
    frame(std::string("\x03\x10\x00\x00\x00\xFF\x01\x00\x00\x00\xFF\x01\x00", 13)); // EnableChannel, enable cut
    frame(std::string("\x09\x00\x00", 3));                                           // shorter than the header
    frame(std::string("\x85\x00\x00\x00\x00", 5));                                   // code -123
    frame(std::string("\x09\x20\x00\x00\x00\x00\x05" "12abc\x00\x09z", 15));         // a text, a cut text
    bytes += std::string("\xF0\xFF\xFF\xFF\x01\x02", 6);                             // negative length
    // The first frame takes 4 + 13 bytes, so the second starts at offset 17. Adding the later
    // frames, 7, 9 and 19 bytes, puts the trailing bytes at 17 + 7 + 9 + 19 = 52, the offsets the
    // dump must report.
    const std::string text = dump(bytes);
    // A record cut short keeps its code and is written with empty text for the lost arguments.
    EXPECT_NE(text.find("# EnableChannel takes a channel and an enable flag (two integers): this record does not "
                        "follow that, so it is written by its code\n0:00:016 code:3 1 \"\" \"\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("#   2 cut off by the record's end, read as empty: text \"\", int 0, float 0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# offset 17: a record of 3 bytes, shorter than its 5-byte header; the player drops it. "
                        "Bytes: 09 00 00\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# code -123 is outside 0..9; the player drops this record\n0:00:000 code:-123\n"),
              std::string::npos)
        << text;
    // Text that starts with digits also reads as 12 in the int and float views.
    EXPECT_NE(text.find("#   1 text: text \"12abc\", int 12, float 12\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# offset 52: a negative record length; the player stops here\n"), std::string::npos) << text;

    // Compiled again, every record the player keeps decodes to the same argument forms.
    const std::vector<Decoded> original = decodeAll(bytes);
    const std::vector<Decoded> again = decodeAll(encodeScript(compile(text)));
    ASSERT_EQ(again.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(again[i].code, original[i].code);
        EXPECT_EQ(again[i].time, original[i].time);
        ASSERT_EQ(again[i].arguments.size(), original[i].arguments.size()) << i;
        for (std::size_t k = 0; k < original[i].arguments.size(); ++k) {
            EXPECT_EQ(again[i].arguments[k].value.text, original[i].arguments[k].value.text);
            EXPECT_EQ(again[i].arguments[k].value.intValue, original[i].arguments[k].value.intValue);
        }
    }
}

} // namespace
