/*
 * Checks Controller3D against BlockBytes input. It covers vector-key blocks, which must match
 * three scalar Controller1D tracks built from the same numbers, and blocks made of three separate
 * component tracks. It also covers what an empty vector block does to a fresh or an animated
 * controller, and which failure each kind of bad block raises. readBlock returns the header's high
 * nibble.
 */
#include "anim/controller_3d.h"

#include "block_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Compares each component with a 1e-5 tolerance and tags any failure with the given text.
void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& where)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << where;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << where;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << where;
}

TEST(Controller3D, VectorKeysFollowTheScalarCurves)
{
    // Per component, each vector key equals the scalar key with the same numbers.
    BlockBytes vectorBlock, xTrack, yTrack, zTrack;
    // Component i of every value, value1 and value2 here equals the scalar value, value1 and
    // value2 of the key at the same index in track i.
    vectorBlock.vectorTrack({{0, 0, {0, 1, 2}, {1, -1, 0}, {3, 2, 5}},
                             {100, 3, {4, -2, 1}, {0.5f, 2, -1}, {-3, 1, 0}},
                             {300, 2, {1, 1, 1}},
                             {400, 1, {0, 2, 4}},
                             {500, 1, {9, 9, 9}}});
    xTrack.track({{0, 0, 0, 1, 3}, {100, 3, 4, 0.5f, -3}, {300, 2, 1}, {400, 1, 0}, {500, 1, 9}});
    yTrack.track({{0, 0, 1, -1, 2}, {100, 3, -2, 2, 1}, {300, 2, 1}, {400, 1, 2}, {500, 1, 9}});
    zTrack.track({{0, 0, 2, 0, 5}, {100, 3, 1, -1, 0}, {300, 2, 1}, {400, 1, 4}, {500, 1, 9}});
    Controller3D vector;
    ByteReader reader = vectorBlock.reader();
    EXPECT_EQ(vector.readBlock(reader, {}), 0);
    EXPECT_EQ(reader.position(), vectorBlock.bytes.size());
    EXPECT_TRUE(vector.vectorKeys());
    EXPECT_EQ(vector.cachedSegment(), 0);

    Controller1D x, y, z;
    ByteReader xr = xTrack.reader(), yr = yTrack.reader(), zr = zTrack.reader();
    x.readBlock(xr, 0);
    y.readBlock(yr, 0);
    z.readBlock(zr, 0);
    // The forward sweep uses steps of 25 and the backward sweep steps of 30, so the two pass
    // through different times.
    for (std::int32_t t = -50; t <= 550; t += 25) {
        expectNear(vector.evaluate(t), {x.evaluate(t), y.evaluate(t), z.evaluate(t)}, std::to_string(t));
    }
    for (std::int32_t t = 550; t >= -50; t -= 30) {
        expectNear(vector.evaluate(t), {x.evaluate(t), y.evaluate(t), z.evaluate(t)}, std::to_string(t));
    }
    // The x keys make a linear segment from 1 at 300 to 0 at 400, so 350 gives 0.5.
    EXPECT_NEAR(vector.evaluate(350).x, 0.5f, 1e-6f);
}

TEST(Controller3D, SmoothstepPerComponent)
{
    BlockBytes block;
    block.vectorTrack({{0, 3, {0, 10, -2}}, {1000, 1, {1, 20, 2}}}, 0xA);
    Controller3D controller;
    ByteReader reader = block.reader();
    // The high nibble 0xA passed to vectorTrack comes back from readBlock.
    EXPECT_EQ(controller.readBlock(reader, {}), 0xA);
    expectNear(controller.evaluate(500), {0.5f, 15, 0}, "middle");
    // Smoothstep at t = 0.25 is 0.15625, so y = 10 + 10·0.15625 = 11.5625 and z = −2 + 4·0.15625 =
    // −1.375.
    expectNear(controller.evaluate(250), {0.15625f, 11.5625f, -1.375f}, "quarter");
    // Coefficient rows: x^3, x^2, x, constant.
    EXPECT_EQ(controller.coef()(0, 0), -2.0f);
    // y's t² coefficient is 3·(20 − 10) = 30, and z's constant is its start value −2.
    EXPECT_EQ(controller.coef()(1, 1), 30.0f);
    EXPECT_EQ(controller.coef()(3, 2), -2.0f);
}

TEST(Controller3D, ComponentTrackForm)
{
    BlockBytes block;
    // After the header byte 0x52 come three tracks: x is linear from 0 to 10, y is empty and z is
    // one key of 7.
    block.u8(0x52).track({{0, 2, 0}, {100, 1, 10}}).track({}).track({{0, 1, 7}});
    Controller3D controller({1, 2, 3});
    ByteReader reader = block.reader();
    // The return value 5 is the header's high nibble. The empty y track takes 5 from the default
    // {4, 5, 6}, and x at 50 is halfway between 0 and 10.
    EXPECT_EQ(controller.readBlock(reader, {4, 5, 6}), 5);
    EXPECT_EQ(reader.position(), block.bytes.size());
    EXPECT_FALSE(controller.vectorKeys());
    EXPECT_FALSE(controller.isConstant());
    expectNear(controller.evaluate(50), {5, 5, 7}, "tracks");

    BlockBytes constant;
    // With no animated track, the controller is constant: the empty x and z tracks take 4 and 6
    // from the default, and y keeps its single key of 1.
    constant.u8(0x0F).track({}).track({{0, 1, 1}}).track({});
    ByteReader constantReader = constant.reader();
    controller.readBlock(constantReader, {4, 5, 6});
    EXPECT_TRUE(controller.isConstant());
    expectNear(controller.evaluate(50), {4, 1, 6}, "constant tracks");
}

TEST(Controller3D, EmptyVectorBlockReplacesTheLastValue)
{
    // Vector form with a count of 0.
    const std::vector<std::uint8_t> empty = {0x01, 0x00, 0x00};
    Controller3D fresh;
    ByteReader reader(empty.data(), empty.size());
    fresh.readBlock(reader, {1, 2, 3});
    EXPECT_TRUE(fresh.isConstant());
    expectNear(fresh.evaluate(100), {1, 2, 3}, "fresh");

    BlockBytes keys;
    keys.vectorTrack({{0, 2, {0, 0, 0}}, {100, 1, {10, 10, 10}}});
    Controller3D animated;
    ByteReader keysReader = keys.reader();
    animated.readBlock(keysReader, {});
    ByteReader emptyReader(empty.data(), empty.size());
    // An empty block on a keyed controller replaces the last key's value instead of clearing the
    // keys. The segment runs from 0 at time 0 to −10 at 100, so time 50 gives −5.
    animated.readBlock(emptyReader, {-10, -10, -10});
    EXPECT_FALSE(animated.isConstant());
    expectNear(animated.evaluate(50), {-5, -5, -5}, "last key replaced");
}

TEST(Controller3D, BadBlocks)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* failure;
    };
    BlockBytes cut;
    cut.vectorTrack({{0, 2, {0, 0, 0}}, {100, 1, {1, 1, 1}}});
    // Dropping the final byte cuts the last float of the second key.
    cut.bytes.pop_back();
    BlockBytes badTrack;
    // The second component track has header 0x03, whose nonzero low bits make it invalid as a 1D
    // track.
    badTrack.u8(0x02).track({}).track({}, 0x03).track({});
    // In "missing component tracks", the three bytes after 0x03 make one empty track, and the
    // second track finds no bytes.
    const std::vector<Case> cases = {
        {"form 0", {0xF0, 0x00, 0x00}, "Invalid 3D controller"},
        {"empty", {}, "Damaged data"},
        {"no count", {0x01, 0x00}, "Damaged data"},
        {"cut inside a key", cut.bytes, "Damaged data"},
        {"missing component tracks", {0x03, 0x00, 0x00, 0x00}, "Damaged data"},
        {"bad component track", badTrack.bytes, "Invalid 1D controller"},
    };
    for (const auto& c : cases) {
        ByteReader reader(c.bytes.data(), c.bytes.size());
        Controller3D controller;
        EXPECT_EQ(failureOf([&] { controller.readBlock(reader, {}); }), c.failure) << c.name;
    }
}

} // namespace
