/*
 * Tests PropertySet, a sorted string map read from and written as text made of length-prefixed
 * tokens: each entry is a decimal key length, the key, a decimal value length and the value, all
 * separated by whitespace. A nested set is stored as the written text of a child under a decimal
 * key and fetched back with child. Binary values go through setBytes and getBytes as hex pairs.
 * The tests cover the exact written form, tolerant parsing of damaged text, and lookups of absent
 * keys.
 */
#include "data/property_set.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// keys() gives the sorted key list, so entries come back in bytewise key order.
Entries entriesOf(const PropertySet& set)
{
    std::vector<std::string> keys;
    set.keys(keys);
    Entries entries;
    for (const auto& key : keys) {
        entries.emplace_back(key, set.get(key));
    }
    return entries;
}

// A written record: each entry ends in CR LF, and the whole text is 63 characters, the length the
// list gives to key "0".
const std::string textureChild = "4 Type 7 Texture\r\n8 filename 8 wood.jpg\r\n7 mipmaps 8 01000000\r\n";
// The child text is the value of key 0, followed by its own CR LF and then the Type entry.
const std::string textureList = "1 0 63 " + textureChild + "\r\n4 Type 11 TextureList\r\n";

TEST(PropertySet, ParsesTheTextureListExample)
{
    ASSERT_EQ(textureChild.size(), 63u);
    const PropertySet list(textureList);
    EXPECT_EQ(entriesOf(list), (Entries{{"0", textureChild}, {"Type", "TextureList"}}));

    const PropertySet texture(list.child(0));
    EXPECT_EQ(entriesOf(texture),
              (Entries{{"Type", "Texture"}, {"filename", "wood.jpg"}, {"mipmaps", "01000000"}}));
    std::int32_t mipmaps = -1;
    // "01000000" is the bytes 01 00 00 00 in memory order, which give the int32 1 on a
    // little-endian host.
    texture.getBytes("mipmaps", &mipmaps, sizeof mipmaps);
    EXPECT_EQ(mipmaps, 1);
}

TEST(PropertySet, WriterEmitsTheExampleTextExactly)
{
    PropertySet texture;
    // Keys are set out of order; write sorts them, so Type comes before filename and mipmaps, as
    // in textureChild.
    texture.set("filename", "wood.jpg");
    const std::int32_t one = 1;
    texture.setBytes("mipmaps", &one, sizeof one);
    texture.set("Type", "Texture");
    PropertySet list;
    list.set("Type", "TextureList");
    list.set("0", texture.write());
    EXPECT_EQ(list.write(), textureList);
}

TEST(PropertySet, LayoutAndOrderDoNotChangeTheRecord)
{
    const PropertySet reference(textureChild);
    // Any run of spaces, tabs, CR or LF separates tokens, and entries may come in any order.
    for (const std::string text : {
             "7 mipmaps 8 01000000\n4 Type 7 Texture\n8 filename 8 wood.jpg\n",
             "  4\t\tType   7 Texture 8 filename\r\n8\twood.jpg 7 mipmaps 8 01000000",
             "\r\n\r\n8 filename 8 wood.jpg 4 Type 7 Texture 7 mipmaps 8 01000000\r\n\r\n",
         }) {
        EXPECT_EQ(entriesOf(PropertySet(text)), entriesOf(reference)) << text;
    }
}

TEST(PropertySet, RoundTripKeepsValuesWithLineBreaksAndBinaryLookingText)
{
    PropertySet original;
    // Because each value carries its length, line breaks and tabs inside it survive; an empty
    // value and an empty key round-trip too.
    original.set("text", "line one\r\nline two\n\tindented ");
    original.set("empty", "");
    original.set("", "value of the empty key");
    const float half = 0.5f;
    original.setBytes("half", &half, sizeof half);
    const PropertySet reparsed(original.write());
    EXPECT_EQ(entriesOf(reparsed), entriesOf(original));
    EXPECT_EQ(reparsed.write(), original.write());
}

TEST(PropertySet, MalformedTextKeepsWhatCouldBeRead)
{
    struct Case {
        std::string text;
        Entries expected;
    };
    // In "1 a -2 bc 1 d 1 e" the negative length belongs to the value of a, so a is dropped as
    // well and nothing remains.
    const std::vector<Case> cases = {
        {"", {}},
        {" \t\r\n  ", {}},
        // Text ending right after a key: the key with an empty value.
        {"1 a 1 b 3 key", {{"a", "b"}, {"key", ""}}},
        {"3 key   ", {{"key", ""}}},
        // A key or value length past the end drops that entry and ends the parse.
        {"1 a 1 b 9 key", {{"a", "b"}}},
        {"1 a 1 b 3 key 40 short", {{"a", "b"}}},
        {"1 a 1 b 99999999999999999999999 x", {{"a", "b"}}},
        // A repeated key: the later value wins.
        {"1 a 1 b 1 a 1 c", {{"a", "c"}}},
        // A number that cannot be read counts as 0; glued characters belong to its token.
        {"x 1 a", {{"", "a"}}},
        {"1x a 2zz bc", {{"a", "bc"}}},
        {"+1 a +1 b", {{"a", "b"}}},
        // Negative lengths are never written and end the parse.
        {"1 a 1 b -1 c 1 d", {{"a", "b"}}},
        {"1 a -2 bc 1 d 1 e", {}},
        // Zero bytes cut keys and values.
        {std::string("3 k\0y 3 v\0w", 11), {{"k", "v"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entriesOf(PropertySet(c.text)), c.expected) << c.text;
    }
}

TEST(PropertySet, ByteBufferIsNeverReadPastItsLength)
{
    // The buffer continues with digits that would lengthen the value if they were read.
    const char buffer[] = "1 a 1 b 1 c 12345";
    // The first 11 bytes end just after key c, which gets an empty value. 8 bytes end after "1 a 1
    // b ". The 9 bytes copied to the heap have no terminator and end on a key length of 1 with no
    // key after it.
    EXPECT_EQ(entriesOf(PropertySet(buffer, 11)), (Entries{{"a", "b"}, {"c", ""}}));
    EXPECT_EQ(entriesOf(PropertySet(buffer, 8)), (Entries{{"a", "b"}}));
    const std::vector<char> heap(buffer, buffer + 9);
    EXPECT_EQ(entriesOf(PropertySet(heap.data(), heap.size())), (Entries{{"a", "b"}}));
}

TEST(PropertySet, KeysSortBytewise)
{
    PropertySet set;
    // Keys compare as unsigned bytes: digits before upper case before lower case, "10" before "2",
    // and the key starting with 0xE9 last.
    for (const char* key : {"filename", "2", "Type", "10", "0", "\xE9t\xE9", "1"}) {
        set.set(key, "x");
    }
    // keys replaces what the vector held, so "left over" is gone.
    std::vector<std::string> keys = {"left over"};
    set.keys(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"0", "1", "10", "2", "Type", "filename", "\xE9t\xE9"}));
}

TEST(PropertySet, GetAndHasOfAbsentKeys)
{
    PropertySet set;
    set.set("present", "");
    EXPECT_TRUE(set.has("present"));
    EXPECT_FALSE(set.has("absent"));
    // Every absent key, in any set, gives a reference to the same shared empty string.
    EXPECT_EQ(&set.get("absent"), &PropertySet().get("other"));
    EXPECT_TRUE(set.get("absent").empty());
    // child(0) of a set with no key "0" is empty.
    EXPECT_TRUE(set.child(0).empty());
}

TEST(PropertySet, GetBytesReadsHexPairs)
{
    struct Case {
        std::string value;
        std::array<std::uint8_t, 4> expected;
    };
    // "1G G1z0A" splits into 1G, " G", 1z and 0A, giving 0x01, 0x00, 0x01 and 0x0A.
    const std::vector<Case> cases = {
        {"0000803F", {0x00, 0x00, 0x80, 0x3F}},
        {"deadBEEF", {0xDE, 0xAD, 0xBE, 0xEF}},
        // Reading a pair stops at its first non-hexadecimal character.
        {"1G G1z0A", {0x01, 0x00, 0x01, 0x0A}},
        // Blanks and signs are not hexadecimal digits either.
        {"-1 2+f7f", {0x00, 0x00, 0x00, 0x7F}},
        // A value of the wrong length reads as zero bytes.
        {"010000", {0, 0, 0, 0}},
        {"0100000000", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        PropertySet set;
        set.set("v", c.value);
        std::array<std::uint8_t, 4> out;
        // The 0x55 fill shows that a value of the wrong length, and also an absent key, write
        // zeros rather than leaving the buffer as it was.
        out.fill(0x55);
        set.getBytes("v", out.data(), out.size());
        EXPECT_EQ(out, c.expected) << c.value;
    }
    std::array<std::uint8_t, 4> absent;
    absent.fill(0x55);
    PropertySet().getBytes("missing", absent.data(), absent.size());
    EXPECT_EQ(absent, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(PropertySet, SetBytesWritesUpperCaseHexInMemoryOrder)
{
    PropertySet set;
    const std::uint8_t bytes[] = {0x00, 0x0a, 0xff, 0x3c};
    set.setBytes("b", bytes, sizeof bytes);
    EXPECT_EQ(set.get("b"), "000AFF3C");
    // A zero-length setBytes stores the key with an empty value.
    set.setBytes("none", bytes, 0);
    EXPECT_TRUE(set.has("none"));
    EXPECT_EQ(set.get("none"), "");
}

TEST(PropertySet, ChildrenFoundByDecimalKeyWhateverTheOrder)
{
    PropertySet parent;
    for (int i = 0; i < 12; ++i) {
        PropertySet child;
        child.set("index", std::to_string(i));
        parent.set(std::to_string(i), child.write());
    }
    const std::string text = parent.write();
    // Keys are written in bytewise order, so key 0 opens the text and "10" and "11" come before
    // "2".
    EXPECT_EQ(text.find("1 0 "), 0u);
    EXPECT_LT(text.find("2 10 "), text.find("1 2 "));
    EXPECT_LT(text.find("2 11 "), text.find("1 2 "));

    const PropertySet reparsed(text);
    for (int i = 0; i < 12; ++i) {
        // child(i) looks the child up by i written in decimal, whatever order the text held; 12
        // and -1 match no key.
        EXPECT_EQ(PropertySet(reparsed.child(i)).get("index"), std::to_string(i));
    }
    EXPECT_TRUE(reparsed.child(12).empty());
    EXPECT_TRUE(reparsed.child(-1).empty());
}

} // namespace
