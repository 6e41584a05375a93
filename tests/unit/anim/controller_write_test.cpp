// Writing controllers back into scene-file blocks: a block read and written again gives the
// same bytes, and keys set in code survive a write and a read.
#include "anim/tm_controller.h"

#include "block_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills a Key3D in field order (type, value, value1, value2); the extra vectors stay zero unless
// given.
Key3D key3(std::uint8_t type, D3DXVECTOR3 value, D3DXVECTOR3 value1 = {}, D3DXVECTOR3 value2 = {})
{
    return {type, value, value1, value2};
}

Key1D key1(std::uint8_t type, float value, float value1 = 0, float value2 = 0)
{
    return {type, value, value1, value2};
}

// A three-key vector track at times 0, 100 and 300; `high` goes into the block, and the round-trip
// test expects readBlock to return it.
BlockBytes vectorBlock(std::uint8_t high)
{
    BlockBytes block;
    block.vectorTrack({{0, 0, {0, 1, 2}, {1, -1, 0}, {3, 2, 5}}, {100, 3, {4, -2, 1}}, {300, 1, {9, 9, 9}}}, high);
    return block;
}

// The first byte keeps `high` in its upper four bits and 2 in its lower four, so high 15 gives
// 0xF2; three scalar tracks of different lengths follow.
BlockBytes trackBlock(std::uint8_t high)
{
    BlockBytes block;
    block.u8(static_cast<std::uint8_t>(high << 4 | 2));
    block.track({{0, 2, 1}, {50, 1, 2}});
    block.track({{-10, 0, 3, 4, 5}});
    block.track({{0, 3, 1, 0.5f, -0.5f}, {20, 2, 6}, {40, 1, 7}});
    return block;
}

TEST(ControllerWrite, BlocksReadAndWrittenAgainKeepTheirBytes)
{
    BlockBytes scalar;
    // The 0xA0 written here is passed again to writeBlock, so the bytes only match if writeBlock
    // puts it back in the same place.
    scalar.track({{0, 0, 1, 2, 3}, {100, 7, -1, 0.25f, 8}, {250, 1, 4}}, 0xA0);
    Controller1D c1;
    ByteReader reader1 = scalar.reader();
    c1.readBlock(reader1, 0);
    std::vector<std::uint8_t> out;
    c1.writeBlock(out, 0xA0);
    EXPECT_EQ(out, scalar.bytes);

    // High values 0, 7 and 15 are each read back by readBlock and handed to writeBlock, which is
    // what lets the output equal the input.
    for (const BlockBytes& block : {vectorBlock(0), vectorBlock(7), trackBlock(0), trackBlock(15)}) {
        Controller3D c3;
        ByteReader reader = block.reader();
        const std::uint8_t high = c3.readBlock(reader, {});
        // The vector still holds the scalar block's bytes and must be emptied before each
        // comparison.
        out.clear();
        c3.writeBlock(out, high);
        EXPECT_EQ(out, block.bytes);
    }
}

TEST(ControllerWrite, KeysSetInCodeSurviveAWriteAndARead)
{
    Controller1D fov;
    fov.setKeys({0, 400, 900}, {key1(0, 1.0f, 0.5f, 2.0f), key1(3, 0.2f, 1, -1), key1(1, 0.7f)});
    std::vector<std::uint8_t> bytes;
    fov.writeBlock(bytes);
    ByteReader reader(bytes.data(), bytes.size());
    // Times from -100 to 1000 include instants before the first key and after the last, so the
    // read controller must agree outside the keyed range as well.
    Controller1D read(5.0f);
    read.readBlock(reader, 5.0f);
    EXPECT_EQ(reader.position(), bytes.size());
    EXPECT_EQ(read.times(), fov.times());
    for (std::int32_t t = -100; t <= 1000; t += 50) {
        EXPECT_EQ(read.evaluate(t), fov.evaluate(t)) << t;
    }

    Controller3D colour;
    colour.setVectorKeys({0, 1000}, {key3(0, {0, 0, 0}, {0, 1, 0}, {1, 1, 1}), key3(1, {1, 0.5f, 0})});
    Controller3D tracks;
    // colour is given vector keys and tracks is given three 1D controllers, so both ways of
    // setting a 3D controller are written and read back.
    tracks.setTracks(fov, Controller1D(2.0f), read);
    for (const Controller3D* written : {&colour, &tracks}) {
        bytes.clear();
        written->writeBlock(bytes, 3);
        ByteReader r(bytes.data(), bytes.size());
        Controller3D back;
        // The high value 3 passed to writeBlock must come back from readBlock.
        EXPECT_EQ(back.readBlock(r, {}), 3);
        EXPECT_EQ(r.position(), bytes.size());
        EXPECT_EQ(back.vectorKeys(), written->vectorKeys());
        Controller3D copy = *written;
        for (std::int32_t t = -100; t <= 1100; t += 100) {
            const D3DXVECTOR3 a = back.evaluate(t), b = copy.evaluate(t);
            // Exact float equality: the read-back controller must give the very same values, not
            // just close ones.
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << t;
        }
    }
}

TEST(ControllerWrite, SetKeysRefusesMismatchedOrEmptyArrays)
{
    Controller1D c1;
    EXPECT_EQ(failureOf([&] { c1.setKeys({}, {}); }), "Invalid 1D controller");
    EXPECT_EQ(failureOf([&] { c1.setKeys({0, 1}, {Key1D{}}); }), "Invalid 1D controller");
    // The failed calls leave c1 as it was constructed, still holding one key.
    EXPECT_EQ(c1.keyCount(), 1u);
    Controller3D c3;
    EXPECT_EQ(failureOf([&] { c3.setVectorKeys({0}, {}); }), "Invalid 3D controller");
}

TEST(ControllerWrite, TransformBlocksInBothModes)
{
    TransformDefaults defaults;
    defaults.position = {1, 2, 3};
    defaults.axis = {0, 0, 1};
    defaults.angle = 0.5f;
    defaults.scale = {2, 2, 2};
    std::vector<std::uint8_t> bytes;
    defaults.write(bytes);
    // Three vectors and one angle, ten four-byte floats.
    ASSERT_EQ(bytes.size(), 40u);

    TmController tm;
    tm.position.setVectorKeys({0, 10}, {key3(2, {0, 0, 0}), key3(1, {5, 0, 0})});
    tm.rotation.setVectorKeys({0, 10}, {key3(2, {0, 0, 0}), key3(1, {1, 0, 0})});
    tm.roll.setKeys({0, 10}, {key1(2, 0), key1(1, 1)});
    tm.scale.setVectorKeys({0}, {key3(1, {3, 3, 3})});
    tm.eulerOrder = 5;
    for (const bool rollMode : {false, true}) {
        // Each mode starts from a copy of the defaults bytes, so the block is read as defaults
        // followed by the controller.
        std::vector<std::uint8_t> block = bytes;
        tm.writeBlock(block, rollMode);
        ByteReader reader(block.data(), block.size());
        const TransformDefaults readDefaults = TransformDefaults::read(reader);
        EXPECT_EQ(readDefaults.angle, 0.5f);
        EXPECT_EQ(readDefaults.scale.x, 2.0f);
        TmController back;
        back.readBlock(reader, readDefaults, rollMode);
        EXPECT_EQ(reader.position(), block.size());
        EXPECT_EQ(back.rotationMode, rollMode ? RotationRoll : RotationEuler);
        // In roll mode the order comes back as 0 although tm holds 5.
        EXPECT_EQ(back.eulerOrder, rollMode ? 0 : 5);
        // Halfway between 0 at time 10 and 5 at time 10 is not meant; halfway from 0 at time 0 to
        // 5 at time 10 gives 2.5.
        EXPECT_EQ(back.position.evaluate(5).x, 2.5f);
        EXPECT_EQ(back.scale.evaluate(5).y, 3.0f);
        // Both the rotation x track and the roll track run from 0 to 1 over times 0 to 10, so
        // either gives 0.5 at time 5.
        EXPECT_EQ(rollMode ? back.roll.evaluate(5) : back.rotation.evaluate(5).x, 0.5f);
    }
}

} // namespace
