/*
 * Checks Controller1D against hand-built inputs: binary blocks made with BlockBytes, and
 * property-set text made with PropertySet. The tests cover the curve each key type gives, the
 * cached cubic segment and its coefficients, equal results whether time moves forward, backward or
 * jumps, and constants and resets. They also pin down how damaged blocks fail and how incomplete
 * property records degrade instead of failing.
 */
#include "anim/controller_1d.h"

#include "block_bytes.h"
#include "data/property_set.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Header 0 and default 0.0f; the default only matters when the key list is empty.
Controller1D controllerOf(const std::vector<Key1DBytes>& keys)
{
    BlockBytes block;
    block.track(keys);
    ByteReader reader = block.reader();
    Controller1D controller;
    controller.readBlock(reader, 0.0f);
    return controller;
}

struct Sample {
    std::int32_t time;
    float value;
};

struct CurveCase {
    const char* name;
    std::vector<Key1DBytes> keys;
    std::vector<Sample> samples;
};

TEST(Controller1D, CurvesOfEachKind)
{
    // Values outside the key range hold the first or last key's value, and the key that starts a
    // segment picks its curve. For "linear" at 250, 0 + (10 − 0)·250/1000 = 2.5. In the Bezier
    // case, control values 0, 0, 1, 1 give 3t² − 2t³, which is 0.15625 at t = 0.25, the same as
    // smoothstep. For "leaving tangent" at t = 0.5: 0.5·1 + 0.125·2 = 0.75.
    const std::vector<CurveCase> cases = {
        {"single Bezier key", {{500, 0, 5.0f, 1, 2}}, {{-100, 5.0f}, {500, 5.0f}, {9000, 5.0f}}},
        {"linear", {{0, 2, 0.0f}, {1000, 1, 10.0f}},
         {{-5, 0.0f}, {0, 0.0f}, {250, 2.5f}, {1000, 10.0f}, {2000, 10.0f}}},
        {"hold", {{0, 1, 0.0f}, {1000, 1, 10.0f}}, {{999, 0.0f}, {1000, 10.0f}}},
        {"equal times take the later key", {{0, 1, 0.0f}, {100, 1, 1.0f}, {100, 1, 2.0f}, {200, 1, 3.0f}},
         {{99, 0.0f}, {100, 2.0f}, {150, 2.0f}, {200, 3.0f}}},
        {"Bezier", {{0, 0, 0.0f, 0.0f, 1.0f}, {1000, 1, 1.0f}}, {{500, 0.5f}, {250, 0.15625f}}},
        {"Hermite smoothstep", {{0, 3, 0.0f}, {1000, 1, 1.0f}}, {{500, 0.5f}, {250, 0.15625f}}},
        {"Hermite tangents per segment", {{0, 255, 0.0f, 1.0f, 1.0f}, {1000, 1, 1.0f}}, {{250, 0.25f}}},
        {"Hermite leaving tangent", {{0, 7, 0.0f, 2.0f, 0.0f}, {1000, 1, 1.0f}}, {{500, 0.75f}}},
        {"offset times", {{-3000, 2, 4.0f}, {-1000, 2, 0.0f}, {1000, 1, 8.0f}},
         {{-2000, 2.0f}, {0, 4.0f}, {1000, 8.0f}}},
    };
    for (const auto& c : cases) {
        Controller1D controller = controllerOf(c.keys);
        for (const auto& s : c.samples) {
            EXPECT_NEAR(controller.evaluate(s.time), s.value, 1e-6f) << c.name << " at " << s.time;
        }
    }
}

TEST(Controller1D, CachedSegmentMovesOnlyForCubicSegments)
{
    // Segment 0 is smoothstep, 1 is hold, 2 is linear, 3 is Bezier and 4 is the last key.
    Controller1D controller = controllerOf(
        {{0, 3, 0.0f}, {100, 1, 1.0f}, {200, 2, 2.0f}, {300, 0, 3.0f, 3.0f, 4.0f}, {400, 1, 4.0f}});
    EXPECT_EQ(controller.cachedSegment(), 0);
    // Coefficients run from the cube down to the constant: −2t³ + 3t² + 0t + 0.
    EXPECT_EQ(controller.coef(), D3DXVECTOR4(-2, 3, 0, 0)); // smoothstep from 0 to 1
    controller.evaluate(150);                                // hold
    controller.evaluate(250);                                // linear
    EXPECT_EQ(controller.cachedSegment(), 0);
    // The Bezier with control values 3, 3, 4, 4 is smoothstep raised by 3, so t = 0.5 gives 3 +
    // 0.75 − 0.25 = 3.5, matching the constant 3 in the coefficients below.
    EXPECT_NEAR(controller.evaluate(350), 3.5f, 1e-6f);
    EXPECT_EQ(controller.cachedSegment(), 3);
    EXPECT_EQ(controller.coef(), D3DXVECTOR4(-2, 3, 0, 3));
    EXPECT_NEAR(controller.evaluate(50), 0.5f, 1e-6f);
    EXPECT_EQ(controller.cachedSegment(), 0);

    controller.prepareSegment(4, 3); // no key follows: only the index is kept
    EXPECT_EQ(controller.cachedSegment(), 4);
    EXPECT_EQ(controller.coef(), D3DXVECTOR4(-2, 3, 0, 0));
    // −1 leaves no segment cached, and evaluation must still rebuild the right curve.
    controller.prepareSegment(-1, 3);
    EXPECT_EQ(controller.cachedSegment(), -1);
    EXPECT_NEAR(controller.evaluate(350), 3.5f, 1e-6f);
}

TEST(Controller1D, TimeInEitherDirectionGivesTheSameValues)
{
    const auto makeTrack = [] {
        return controllerOf({{0, 3, 0.0f, 1.0f, -1.0f}, {100, 0, 2.0f, 5.0f, -3.0f}, {250, 2, 1.0f},
                             {300, 1, 4.0f}, {400, 9, -2.0f, 0.5f, 0.5f}, {1000, 3, 6.0f}});
    };
    Controller1D forward = makeTrack();
    std::vector<float> values;
    // There are 149 samples at −20, −13, … 1016, which cover both ends outside the keys. The track
    // includes a key of type 9.
    for (std::int32_t t = -20; t <= 1020; t += 7) {
        values.push_back(forward.evaluate(t));
    }
    Controller1D backward = makeTrack();
    std::size_t i = values.size();
    // Starts at the last sample time (1016) and walks down, so each segment is entered from its
    // end.
    for (std::int32_t t = -20 + 7 * static_cast<std::int32_t>(values.size() - 1); t >= -20; t -= 7) {
        EXPECT_EQ(backward.evaluate(t), values[--i]) << t;
    }
    // Jumps across several segments, both ways, from a track whose cache sits elsewhere.
    Controller1D jumping = makeTrack();
    // Each t + 20 is a multiple of 7, so every time is an exact sample; for example, 981 is sample
    // (981 + 20) / 7 = 143.
    for (const std::int32_t t : {981, 15, 645, 120, 988, 1}) {
        EXPECT_EQ(jumping.evaluate(t), values[static_cast<std::size_t>((t + 20) / 7)]) << t;
    }
}

TEST(Controller1D, ConstantsAndResets)
{
    Controller1D constant(2.5f);
    EXPECT_EQ(constant.keyCount(), 1u);
    EXPECT_EQ(constant.cachedSegment(), 0);
    EXPECT_EQ(constant.evaluate(-1000), 2.5f);
    EXPECT_EQ(constant.evaluate(1000), 2.5f);

    Controller1D track = controllerOf({{0, 3, 0.0f}, {100, 3, 1.0f}, {200, 1, 0.0f}});
    track.evaluate(150);
    EXPECT_EQ(track.cachedSegment(), 1);
    // The reset leaves the cached index at 1, yet evaluation must return the constant at every
    // time.
    track.resetToConstant(7.0f);
    EXPECT_EQ(track.keyCount(), 1u);
    EXPECT_EQ(track.cachedSegment(), 1);
    EXPECT_EQ(track.evaluate(150), 7.0f);
}

TEST(Controller1D, BlockHeaders)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string failure;
        float value; // at any time, when the block loads
    };
    // The default passed to readBlock (4.0f) replaces the constructor's 9.0f when the count is 0.
    // A three-byte block is fully consumed, and two bytes fail on the count even though the header
    // is bad.
    const std::vector<Case> cases = {
        {"count 0 gives the default", {0x00, 0x00, 0x00}, "no failure", 4.0f},
        {"high bits are ignored", {0x30, 0x00, 0x00}, "no failure", 4.0f},
        {"low bits must be 0", {0x01, 0x00, 0x00}, "Invalid 1D controller", 0},
        {"the count is read before the header is tested", {0x01, 0x00}, "Damaged data", 0},
        {"no header", {}, "Damaged data", 0},
    };
    for (const auto& c : cases) {
        ByteReader reader(c.bytes.data(), c.bytes.size());
        Controller1D controller(9.0f);
        EXPECT_EQ(failureOf([&] { controller.readBlock(reader, 4.0f); }), c.failure) << c.name;
        if (c.failure == "no failure") {
            EXPECT_EQ(controller.keyCount(), 1u) << c.name;
            EXPECT_EQ(controller.evaluate(123), c.value) << c.name;
            EXPECT_EQ(reader.position(), 3u) << c.name;
        }
    }
}

TEST(Controller1D, BlockReadsKeysAndFailsWhenCutShort)
{
    BlockBytes block;
    block.track({{-10, 3, 1.0f, 2.0f, 3.0f}, {90, 255, 4.0f, 5.0f, 6.0f}}).u8(0xEE);
    // Header 3, two times at 4 bytes each, and two keys at 13 bytes each; the trailing 0xEE must
    // stay unread.
    const std::size_t blockSize = 3 + 2 * 4 + 2 * 13;
    ByteReader reader = block.reader();
    Controller1D controller;
    controller.readBlock(reader, 0.0f);
    EXPECT_EQ(reader.position(), blockSize);
    EXPECT_EQ(controller.times(), (std::vector<std::int32_t>{-10, 90}));
    ASSERT_EQ(controller.keys().size(), 2u);
    EXPECT_EQ(controller.keys()[1].type, 255);
    EXPECT_EQ(controller.keys()[1].value2, 6.0f);
    EXPECT_EQ(controller.cachedSegment(), 0);
    // Hermite of (1, 2, 3, 4): c3 = 2 + 2 + 3 - 8, c2 = -3 - 4 - 3 + 12, c1 = 2, c0 = 1.
    EXPECT_EQ(controller.coef(), D3DXVECTOR4(-1, 2, 2, 1));

    // Every prefix of the block, including the empty one, must fail as damaged rather than loading
    // part of the keys.
    for (std::size_t size = 0; size < blockSize; ++size) {
        ByteReader shortReader(block.bytes.data(), size);
        Controller1D cut;
        EXPECT_EQ(failureOf([&] { cut.readBlock(shortReader, 0.0f); }), "Damaged data") << size;
    }
}

// The exact text that a single constant key of 1.0f must write, including the key record and the
// trailing Type entry.
const std::string oneKeyRecord =
    "1 0 94 4 time 8 00000000\r\n4 type 2 01\r\n5 value 8 0000803F\r\n6 value1 8 00000000\r\n"
    "6 value2 8 00000000\r\n\r\n4 Type 12 Controller1D\r\n";

TEST(Controller1D, WritesItsPropertySetRecord)
{
    EXPECT_EQ(Controller1D(1.0f).writeProps(), oneKeyRecord);
}

TEST(Controller1D, PropertySetRoundTrip)
{
    Controller1D original = controllerOf({{-5, 0, 1.5f, -2.0f, 3.25f}, {100, 2, 4.0f},
                                          {2000, 200, 0.1f, 0.2f, 0.3f}});
    Controller1D copy(42.0f);
    copy.readProps(original.writeProps());
    // Loading from text leaves no segment cached, unlike a block load, which caches segment 0.
    EXPECT_EQ(copy.cachedSegment(), -1);
    EXPECT_EQ(copy.times(), original.times());
    ASSERT_EQ(copy.keys().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Key1D& a = copy.keys()[i];
        const Key1D& b = original.keys()[i];
        EXPECT_EQ(std::make_tuple(a.type, a.value, a.value1, a.value2),
                  std::make_tuple(b.type, b.value, b.value1, b.value2)) << i;
    }
    for (const std::int32_t t : {-10, 50, 1000, 1999, 3000}) {
        EXPECT_EQ(copy.evaluate(t), original.evaluate(t)) << t;
    }
}

// Builds the text of one key record from name/value fields, in the given order.
std::string keyRecord(std::vector<std::pair<std::string, std::string>> fields)
{
    PropertySet key;
    for (const auto& [name, value] : fields) {
        key.set(name, value);
    }
    return key.write();
}

TEST(Controller1D, PropertySetRecordsThatDegrade)
{
    const std::string key0 = keyRecord({{"time", "00000000"}, {"type", "02"}, {"value", "0000803F"}});
    const std::string key1 = keyRecord({{"time", "E8030000"}, {"type", "01"}, {"value", "00002041"}});
    const std::string key3 = keyRecord({{"time", "D0070000"}, {"type", "01"}, {"value", "0000A040"}});
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::vector<std::int32_t> times;
        std::vector<float> values;
    };
    // Expected values show degradation: a wrong-case or missing type, or no keys, gives one key at
    // time 0 with value 0. Keys stop at the first missing index, so key 3 is skipped when 2 is
    // absent. A malformed time ("0A00") reads as 0, while "10000000" reads as 16.
    const std::vector<Case> cases = {
        {"type differs in letter case", {{"Type", "controller1D"}, {"0", key0}}, {0}, {0.0f}},
        {"no type", {{"0", key0}}, {0}, {0.0f}},
        {"no keys", {{"Type", "Controller1D"}}, {0}, {0.0f}},
        {"keys stop at the first gap", {{"Type", "Controller1D"}, {"0", key0}, {"1", key1}, {"3", key3}},
         {0, 1000}, {1.0f, 10.0f}},
        {"an empty key ends the list", {{"Type", "Controller1D"}, {"0", ""}, {"1", key1}}, {0}, {0.0f}},
        {"missing and malformed fields read as 0",
         {{"Type", "Controller1D"},
          {"0", keyRecord({{"time", "0A00"}, {"value", "0000803F"}, {"value1", "zz"}})},
          {"1", keyRecord({{"time", "10000000"}, {"type", "0102"}})}},
         {0, 16}, {1.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        PropertySet record;
        for (const auto& [name, value] : c.entries) {
            record.set(name, value);
        }
        Controller1D controller(42.0f);
        controller.readProps(record.write());
        EXPECT_EQ(controller.times(), c.times) << c.name;
        std::vector<float> values;
        for (const auto& key : controller.keys()) {
            values.push_back(key.value);
            EXPECT_EQ(key.value1, 0.0f) << c.name;
        }
        EXPECT_EQ(values, c.values) << c.name;
        EXPECT_EQ(controller.cachedSegment(), -1) << c.name;
    }
    // Empty text also degrades to value 0, not the constructor's 3.0.
    Controller1D fromNothing(3.0f);
    fromNothing.readProps("");
    EXPECT_EQ(fromNothing.evaluate(0), 0.0f);
}

} // namespace
