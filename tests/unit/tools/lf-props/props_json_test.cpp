/*
 * Tests how JSON descriptions and PropertySet text are converted in both directions.
 * propertyTextFromJson builds text from JSON, including typed forms such as "$int", "$colour" and
 * "$controller". jsonFromPropertyText and jsonFromPropertyValue show text as JSON, and
 * parseJsonText reads JSON and gives the line and column of syntax errors. Expected values are the
 * hex strings PropertySet stores, so each case pins the little-endian byte layout. Round trips
 * check that dumping and building again give identical text, and bad input must throw
 * JsonPathError with the JSON path of the faulty value.
 */
#include "props_json.h"

#include "data/property_set.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using nlohmann::json;

// Stores the float's raw bytes and reads them back in get's hex form, which is the form the
// builder writes; for example, 1.0f gives "0000803F".
std::string hexOfFloat(float value)
{
    PropertySet set;
    set.setBytes("v", &value, sizeof value);
    return set.get("v");
}

TEST(PropsJson, BuildsEveryValueForm)
{
    const json description = json::parse(R"({
        "Type": "Sample",
        "count": 1,
        "negative": -2,
        "flag": true,
        "scale": 1.0,
        "half": {"$float": 0},
        "exact": {"$int": 4294967295},
        "kind": {"$byte": 200},
        "tint": {"$colour": "#FF8000"},
        "shade": {"$colour": "#80102030"},
        "raw": {"$hex": "0a0B"},
        "odd": {"$textbytes": "41FF"},
        "0": {"Type": "Texture", "filename": "wood.jpg"}
    })");
    // Integers and true become 4 little-endian bytes (-2 gives FEFFFFFF), and a number with a
    // decimal point becomes a float. "$colour" is stored as bytes in reverse order, with alpha FF
    // added to #RRGGBB: #FF8000 gives 0080FFFF and #80102030 gives 30201080. "$hex" comes out
    // upper-cased, and "$textbytes" decodes to raw characters.
    const PropertySet built(propertyTextFromJson(description));
    EXPECT_EQ(built.get("Type"), "Sample");
    EXPECT_EQ(built.get("count"), "01000000");
    EXPECT_EQ(built.get("negative"), "FEFFFFFF");
    EXPECT_EQ(built.get("flag"), "01000000");
    EXPECT_EQ(built.get("scale"), "0000803F");
    EXPECT_EQ(built.get("half"), "00000000");
    EXPECT_EQ(built.get("exact"), "FFFFFFFF");
    EXPECT_EQ(built.get("kind"), "C8");
    EXPECT_EQ(built.get("tint"), "0080FFFF");
    EXPECT_EQ(built.get("shade"), "30201080");
    EXPECT_EQ(built.get("raw"), "0A0B");
    EXPECT_EQ(built.get("odd"), "A\xFF");
    const PropertySet child(built.child(0));
    EXPECT_EQ(child.get("Type"), "Texture");
    EXPECT_EQ(child.get("filename"), "wood.jpg");
}

TEST(PropsJson, WorkedExampleRoundTrips)
{
    // Each name and value is preceded by its length: "4 Type 7 Texture" is the key Type with the
    // value Texture. The child under key "0" is a 63-character value that holds its own three
    // CRLF-ended lines.
    const std::string text = "1 0 63 4 Type 7 Texture\r\n8 filename 8 wood.jpg\r\n7 mipmaps 8 01000000\r\n\r\n"
                             "4 Type 11 TextureList\r\n";
    // A 4-byte value has no form JSON can tell apart, so mipmaps is shown as "$hex". Building that
    // JSON must give back the same text byte for byte.
    const json shown = jsonFromPropertyText(text);
    EXPECT_EQ(shown, json::parse(R"({"0": {"Type": "Texture", "filename": "wood.jpg", "mipmaps": {"$hex": "01000000"}},
                                     "Type": "TextureList"})"));
    EXPECT_EQ(propertyTextFromJson(shown), text);
}

TEST(PropsJson, ControllerKeysBuildAControllerRecord)
{
    // Times may be milliseconds or m:ss:mmm, so "0:01:500" is 1500 ms, stored as DC050000. A curve
    // may be a name ("hold" is 01) or a number (3). A key with no curve gets type 02, the default.
    const json keys = json::parse(R"({"$controller": [[0, 0.0], ["0:01:500", 2.5, "hold"], [2000, 1, 3, 0.5, -0.5]]})");
    const std::string text = propertyValueFromJson(keys, "$");
    const PropertySet record(text);
    EXPECT_EQ(record.get("Type"), "Controller1D");
    struct Expected {
        const char* time;
        const char* type;
        float value, value1, value2;
    };
    const Expected expected[] = {
        {"00000000", "02", 0.0f, 0.0f, 0.0f},
        {"DC050000", "01", 2.5f, 0.0f, 0.0f},
        {"D0070000", "03", 1.0f, 0.5f, -0.5f},
    };
    // Every key carries all five fields, and value1 and value2 are written as 0.0f when the JSON
    // key leaves them out.
    for (int i = 0; i < 3; ++i) {
        const PropertySet key(record.child(i));
        EXPECT_EQ(key.get("time"), expected[i].time) << i;
        EXPECT_EQ(key.get("type"), expected[i].type) << i;
        EXPECT_EQ(key.get("value"), hexOfFloat(expected[i].value)) << i;
        EXPECT_EQ(key.get("value1"), hexOfFloat(expected[i].value1)) << i;
        EXPECT_EQ(key.get("value2"), hexOfFloat(expected[i].value2)) << i;
    }
    // Three keys make children "0" to "2" and no more.
    EXPECT_FALSE(record.has("3"));
    // Shown again as controller keys, with the default curve left out.
    EXPECT_EQ(jsonFromPropertyValue(text),
              json::parse(R"({"$controller": [[0, 0.0], [1500, 2.5, "hold"], [2000, 1.0, "hermite", 0.5, -0.5]]})"));
}

TEST(PropsJson, ControllerNotInTheWritersFormIsShownAsARecord)
{
    // A key without "value2": readers get 0, but the "$controller" form would add the key.
    PropertySet key;
    key.set("time", "00000000");
    key.set("type", "01");
    key.set("value", "0000803F");
    key.set("value1", "00000000");
    PropertySet record;
    record.set("Type", "Controller1D");
    record.set("0", key.write());
    // jsonFromPropertyValue falls back to the plain record form here, and building from that form
    // reproduces the original text.
    const json shown = jsonFromPropertyValue(record.write());
    EXPECT_FALSE(shown.contains("$controller"));
    EXPECT_EQ(propertyValueFromJson(shown, "$"), record.write());
}

TEST(PropsJson, DumpShowsWhatJsonCannotHoldAsBytes)
{
    PropertySet set;
    set.set("latin", "caf\xE9");
    set.set("utf8", "caf\xC3\xA9");
    set.set("word", "AB");
    set.set("lower", "ab");
    set.set("empty", "");
    // Bytes that are not valid UTF-8 become "$textbytes", while valid UTF-8 stays a string.
    // Upper-case hex-looking text such as "AB" is shown as "$hex", which builds back to the same
    // text; lower-case "ab" stays a string. Each choice keeps the final round trip exact.
    const json shown = jsonFromPropertyText(set.write());
    EXPECT_EQ(shown["latin"], json::parse(R"({"$textbytes": "636166E9"})"));
    EXPECT_EQ(shown["utf8"], "caf\xC3\xA9");
    EXPECT_EQ(shown["word"], json::parse(R"({"$hex": "AB"})"));
    EXPECT_EQ(shown["lower"], "ab");
    EXPECT_EQ(shown["empty"], "");
    EXPECT_EQ(propertyTextFromJson(shown), set.write());
}

// One invalid description, with the JsonPathError path and the exact message it must produce.
struct ErrorCase {
    const char* json;
    const char* path;
    const char* message;
};

TEST(PropsJson, ErrorsNameTheJsonPath)
{
    // Paths start at "$". Plain keys add ".name", while keys such as "c d", "0" or "$byte" add
    // ["..."], and array positions add [n]. The integer cases bound the range at
    // -2147483648..4294967295. In the last case the empty child and false are accepted, so the
    // error comes from "3".
    const ErrorCase cases[] = {
        {R"([1])", "$", "a record is a JSON object, found array"},
        {R"({"a": null})", "$.a", "null is not a value"},
        {R"({"a": [1]})", "$.a", "arrays only appear inside \"$controller\"; child records are keys \"0\", \"1\", ..."},
        {R"({"a": 4294967296})", "$.a", "integer 4294967296 does not fit 4 bytes"},
        {R"({"a": -2147483649})", "$.a", "integer -2147483649 does not fit 4 bytes"},
        {R"({"a": 1e39})", "$.a", "number 1e+39 does not fit a 4-byte float"},
        {R"({"a": " lead"})", "$.a", "a value that begins with white space does not survive the PropertySet format"},
        {R"({"b": {"c d": {"$byte": 256}}})", "$.b[\"c d\"][\"$byte\"]", "a byte is an integer 0..255"},
        {R"({"a": {"$colour": "#12345"}})", "$.a[\"$colour\"]", "a colour is \"#RRGGBB\" or \"#AARRGGBB\""},
        {R"({"a": {"$hex": "0G"}})", "$.a[\"$hex\"]", "\"0G\" is not a hexadecimal byte"},
        {R"({"a": {"$hex": "012"}})", "$.a[\"$hex\"]", "expected an even number of hexadecimal digits"},
        {R"({"a": {"$matrix": 1}})", "$.a[\"$matrix\"]",
         "unknown typed value \"$matrix\" ($int, $float, $byte, $colour, $hex, $textbytes, $controller)"},
        {R"({"a": {"$int": 1, "x": 2}})", "$.a[\"$int\"]", "a typed value (\"$int\") is an object of exactly one member"},
        {R"({"a": {"$controller": []}})", "$.a[\"$controller\"]", "a controller is an array of at least one key"},
        {R"({"a": {"$controller": [[0]]}})", "$.a[\"$controller\"][0]",
         "a key is [time, value], [time, value, curve] or [time, value, curve, value1, value2]"},
        {R"({"a": {"$controller": [[0, 1, "smooth"]]}})", "$.a[\"$controller\"][0][2]",
         "unknown curve \"smooth\" (bezier, hold, linear, hermite or 0..255)"},
        {R"({"a": {"$controller": [["1:75:000", 1]]}})", "$.a[\"$controller\"][0][0]",
         "a time is milliseconds (12500), m:ss:mmm (0:12:500) or seconds with their unit (12.5s), not \"1:75:000\""},
        {R"({"a": {"$controller": [[0, "x"]]}})", "$.a[\"$controller\"][0][1]", "expected a number, found string"},
        {R"({"0": {"1": {"x": {}}, "2": false, "3": {"$int": "7"}}})", "$[\"0\"][\"3\"][\"$int\"]",
         "expected an integer, found string"},
    };
    // Returning normally is a failure; an exception of any other type escapes the try and fails
    // the test through gtest.
    for (const ErrorCase& c : cases) {
        try {
            propertyTextFromJson(json::parse(c.json));
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const JsonPathError& error) {
            EXPECT_EQ(error.path, c.path) << c.json;
            EXPECT_STREQ(error.what(), c.message) << c.json;
        }
    }
}

TEST(PropsJson, SyntaxErrorsGiveLineAndColumn)
{
    try {
        parseJsonText("{\n  \"a\": 1,\n  \"b\" 2\n}");
        FAIL() << "no syntax error";
    } catch (const JsonSyntaxError& error) {
        EXPECT_EQ(error.line, 3u);
        EXPECT_EQ(error.column, 7u);
        EXPECT_NE(std::string(error.what()).find("expected ':'"), std::string::npos) << error.what();
    }
    // A number no double holds is a syntax error at the number, not an escaping exception.
    try {
        parseJsonText("{\"a\": [1,\n  2e999]}");
        FAIL() << "no syntax error";
    } catch (const JsonSyntaxError& error) {
        EXPECT_EQ(error.line, 2u);
        EXPECT_EQ(error.column, 3u);
        EXPECT_NE(std::string(error.what()).find("number overflow"), std::string::npos) << error.what();
    }
}

} // namespace
