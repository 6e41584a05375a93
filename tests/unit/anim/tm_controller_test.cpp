/*
 * Tests how TmController reads a transform block (a position track, an euler or roll rotation,
 * then a scale track) and applies it to a D3DX matrix stack. Each block is built byte by byte with
 * BlockBytes and loaded through load(), which also checks that every byte was consumed. The result
 * is checked by transforming points with the stack's top matrix after applyEuler or applyRoll. The
 * euler order byte chooses the sequence of axis rotations. A rotation track with a single key
 * falls back to the axis and angle from TransformDefaults, and applying the kind of rotation the
 * controller was not loaded for fails with a message.
 */
#include "anim/tm_controller.h"

#include "block_bytes.h"
#include "platform/d3dx8/matrix_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A quarter turn, pi/2 radians.
constexpr float quarter = D3DX_PI / 2;

// Lets unique_ptr release the stack through Release instead of deleting it.
struct StackRelease {
    void operator()(ID3DXMatrixStack* stack) const { stack->Release(); }
};
using Stack = std::unique_ptr<ID3DXMatrixStack, StackRelease>;

Stack newStack()
{
    ID3DXMatrixStack* stack = nullptr;
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_EQ(D3DXCreateMatrixStack(0, &stack), S_OK);
    return Stack(stack);
}

// D3DXVec3TransformCoord treats the point as having w = 1, so translations in the matrix move it.
D3DXVECTOR3 apply(const D3DXMATRIX& m, const D3DXVECTOR3& point)
{
    D3DXVECTOR3 out;
    return *D3DXVec3TransformCoord(&out, &point, &m);
}

// The 1e-5 tolerance absorbs rounding in the sine and cosine of the rotation matrices; `where`
// names the failing case.
void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& where = "")
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << where;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << where;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << where;
}

// The transform block of an object with the given tracks; a null rotation writes a constant
// euler block.
struct Transform {
    Vec position = {0, 0, 0};
    // Keys are written in the given order; an empty vector writes a key count of zero.
    std::vector<Key3DBytes> rotation;
    std::uint8_t eulerOrder = 0;
    Vec scale = {1, 1, 1};
};

// The layout is a one-key position track, a byte with the order in its upper four bits and 1 below
// (order 5 gives 0x51), a 16-bit key count, every key's time, then every key's type and three
// vectors, then a one-key scale track.
BlockBytes eulerBlock(const Transform& t)
{
    BlockBytes block;
    block.vectorTrack({{0, 1, t.position}});
    block.u8(static_cast<std::uint8_t>(t.eulerOrder << 4 | 1)).u16(static_cast<std::uint16_t>(t.rotation.size()));
    for (const auto& k : t.rotation) {
        block.u32(static_cast<std::uint32_t>(k.time));
    }
    for (const auto& k : t.rotation) {
        block.u8(k.type).vec(k.value).vec(k.value1).vec(k.value2);
    }
    block.vectorTrack({{0, 1, t.scale}});
    return block;
}

TmController load(const BlockBytes& block, const TransformDefaults& defaults, bool rollMode)
{
    ByteReader reader = block.reader();
    TmController tm;
    tm.readBlock(reader, defaults, rollMode);
    EXPECT_EQ(reader.position(), block.bytes.size());
    return tm;
}

TEST(TmController, PositionAndScaleWithoutRotation)
{
    Transform t;
    t.position = {1, 2, 3};
    t.scale = {2, 2, 2};
    TmController tm = load(eulerBlock(t), TransformDefaults{}, false);
    EXPECT_EQ(tm.rotationMode, RotationStatic);
    Stack stack = newStack();
    tm.applyEuler(stack.get(), 0);
    expectNear(apply(*stack->GetTop(), {0, 0, 0}), {1, 2, 3});
    // Scale 2 then translation (1, 2, 3): (1, 0, 0) becomes (2, 0, 0), then (3, 2, 3).
    expectNear(apply(*stack->GetTop(), {1, 0, 0}), {3, 2, 3});
}

TEST(TmController, EulerOrderTable)
{
    // The axes a point is rotated about, in turn, for each order.
    const char* const rotatedAbout[9] = {"XZY", "XYZ", "ZYX", "ZXY", "YXZ", "YZX", "XZX", "ZYZ", "YXY"};
    // Different angles on each axis, so swapping two axes in the sequence changes the result.
    const D3DXVECTOR3 angles(0.3f, -0.7f, 1.1f);
    for (std::uint8_t order = 0; order < 9; ++order) {
        Transform t;
        // The first key's type 1 holds its value until the next key, so at time 500 the full
        // angles apply, as the expected matrix assumes.
        t.rotation = {{0, 1, {angles.x, angles.y, angles.z}}, {1000, 1, {0, 0, 0}}};
        t.eulerOrder = order;
        TmController tm = load(eulerBlock(t), TransformDefaults{}, false);
        EXPECT_EQ(tm.eulerOrder, order);
        EXPECT_EQ(tm.rotationMode, RotationEuler);
        Stack stack = newStack();
        tm.applyEuler(stack.get(), 500);

        D3DXMATRIX expected;
        D3DXMatrixIdentity(&expected);
        for (const char* axis = rotatedAbout[order]; *axis; ++axis) {
            D3DXMATRIX r;
            if (*axis == 'X') {
                D3DXMatrixRotationX(&r, angles.x);
            } else if (*axis == 'Y') {
                D3DXMatrixRotationY(&r, angles.y);
            } else {
                D3DXMatrixRotationZ(&r, angles.z);
            }
            // D3DX uses row vectors, so multiplying on the right applies r after the earlier axes,
            // in the order the string lists them.
            expected = expected * r;
        }
        // The images of the three unit axes determine the whole rotation.
        for (const D3DXVECTOR3 point : {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)}) {
            expectNear(apply(*stack->GetTop(), point), apply(expected, point), "order " + std::to_string(order));
        }
        // Whatever the order, lastAngle ends up as the X angle, 0.3.
        EXPECT_EQ(tm.lastAngle, angles.x);
    }
}

TEST(TmController, EulerOrder2Example)
{
    Transform t;
    t.rotation = {{0, 1, {quarter, quarter, 0}}, {1000, 1, {0, 0, 0}}};
    t.eulerOrder = 2;
    TmController tm = load(eulerBlock(t), TransformDefaults{}, false);
    Stack stack = newStack();
    tm.applyEuler(stack.get(), 0);
    // (0, 1, 0) is unchanged by Z (angle 0) and by Y (its own axis); the quarter turn about X then
    // takes it to (0, 0, 1).
    expectNear(apply(*stack->GetTop(), {0, 1, 0}), {0, 0, 1});
}

TEST(TmController, ZeroAnglesApplyNoRotation)
{
    Transform t;
    t.position = {5, 0, 0};
    // The type 2 key runs from x = 1 at time 0 down to 0 at time 1000, so the angle is nonzero at
    // 500 and zero at 1000.
    t.rotation = {{0, 2, {1, 0, 0}}, {1000, 1, {0, 0, 0}}};
    TmController tm = load(eulerBlock(t), TransformDefaults{}, false);
    Stack stack = newStack();
    tm.applyEuler(stack.get(), 500);
    EXPECT_NE(tm.lastAngle, 0.0f);
    stack->LoadIdentity();
    tm.applyEuler(stack.get(), 1000);
    EXPECT_EQ(tm.lastAngle, 0.0f);
    D3DXMATRIX translation;
    // With all angles zero, the top matrix is exactly the translation, with no rotation left in
    // it.
    EXPECT_EQ(*stack->GetTop(), *D3DXMatrixTranslation(&translation, 5, 0, 0));
}

TEST(TmController, ConstantEulerTrackFallsBackToTheStaticRotation)
{
    Transform t;
    // A single key puts the controller in static mode, and its 0.3 is not used.
    t.rotation = {{0, 1, {0.3f, 0, 0}}};
    TransformDefaults defaults;
    defaults.axis = {0, 0, 2}; // not normalised: the quaternion is used as given
    defaults.angle = quarter;
    TmController tm = load(eulerBlock(t), defaults, false);
    EXPECT_EQ(tm.rotationMode, RotationStatic);
    Stack stack = newStack();
    tm.applyEuler(stack.get(), 0);
    D3DXMATRIX expected;
    // Axis times sin(angle/2) with the unnormalised axis, so z = 2·sin(pi/4); w = cos(pi/4).
    const D3DXQUATERNION q(0, 0, 2 * std::sin(quarter / 2), std::cos(quarter / 2));
    D3DXMatrixRotationQuaternion(&expected, &q);
    EXPECT_EQ(*stack->GetTop(), expected);
    EXPECT_EQ(tm.lastAngle, 0.0f);

    defaults.axis = {0, 0, 1};
    TmController unit = load(eulerBlock(t), defaults, false);
    stack->LoadIdentity();
    unit.applyEuler(stack.get(), 0);
    // A quarter turn about the unit z axis takes (1, 0, 0) to (0, 1, 0).
    expectNear(apply(*stack->GetTop(), {1, 0, 0}), {0, 1, 0});
}

// Position (1, 2, 3), the given roll track, and scale 2, with no order byte before the roll track.
BlockBytes rollBlock(const std::vector<Key1DBytes>& roll)
{
    BlockBytes block;
    block.vectorTrack({{0, 1, {1, 2, 3}}});
    block.track(roll);
    block.vectorTrack({{0, 1, {2, 2, 2}}});
    return block;
}

TEST(TmController, RollMode)
{
    TransformDefaults defaults;
    defaults.axis = {0, 0, 1};
    defaults.angle = quarter;

    TmController single = load(rollBlock({{0, 1, 0.5f}}), defaults, true);
    EXPECT_EQ(single.rotationMode, RotationStatic);
    Stack stack = newStack();
    EXPECT_EQ(single.applyRoll(stack.get(), 0), 0.0f);
    // Only the translation is applied: (1, 0, 0) + (1, 2, 3) = (2, 2, 3), with neither scale nor
    // rotation.
    expectNear(apply(*stack->GetTop(), {1, 0, 0}), {2, 2, 3});
    stack->LoadIdentity();
    single.applyEuler(stack.get(), 0);
    // Scale 2, the static quarter turn about z, then the translation: (1, 0, 0) to (2, 0, 0), then
    // (0, 2, 0), then (1, 4, 3).
    expectNear(apply(*stack->GetTop(), {1, 0, 0}), {1, 4, 3});

    TmController animated = load(rollBlock({{0, 2, 0.0f}, {100, 1, 1.0f}}), defaults, true);
    EXPECT_EQ(animated.rotationMode, RotationRoll);
    stack->LoadIdentity();
    // The roll runs from 0 at time 0 to 1 at time 100, so at time 25 it is 0.25, both returned and
    // kept in lastAngle.
    EXPECT_FLOAT_EQ(animated.applyRoll(stack.get(), 25), 0.25f);
    EXPECT_FLOAT_EQ(animated.lastAngle, 0.25f);
}

TEST(TmController, RotationOfTheWrongKindIsRefused)
{
    TmController roll = load(rollBlock({{0, 2, 0.0f}, {100, 1, 1.0f}}), TransformDefaults{}, true);
    Stack stack = newStack();
    EXPECT_EQ(failureOf([&] { roll.applyEuler(stack.get(), 50); }),
              "TM controller cannot apply roll rotation because it is improperly used");
    D3DXMATRIX translation;
    // The failed applyEuler has still put the position translation on the stack.
    EXPECT_EQ(*stack->GetTop(), *D3DXMatrixTranslation(&translation, 1, 2, 3));

    Transform t;
    t.rotation = {{0, 2, {1, 0, 0}}, {1000, 1, {0, 0, 0}}};
    TmController euler = load(eulerBlock(t), TransformDefaults{}, false);
    stack->LoadIdentity();
    EXPECT_EQ(failureOf([&] { euler.applyRoll(stack.get(), 50); }),
              "TM controller cannot apply euler rotation because it is improperly used");
    // The failed applyRoll leaves the stack as it was.
    EXPECT_TRUE(D3DXMatrixIsIdentity(stack->GetTop()));
}

TEST(TmController, EulerOrdersBeyondTheTable)
{
    Transform animated;
    animated.rotation = {{0, 2, {1, 0, 0}}, {1000, 1, {0, 0, 0}}};
    // Order 9 lies past the nine-entry table, so reading an animated track with it fails.
    animated.eulerOrder = 9;
    BlockBytes block = eulerBlock(animated);
    ByteReader reader = block.reader();
    TmController tm;
    EXPECT_EQ(failureOf([&] { tm.readBlock(reader, TransformDefaults{}, false); }), "Invalid 3D controller");

    Transform constant;
    constant.rotation = {{0, 1, {1, 0, 0}}};
    constant.eulerOrder = 15;
    // With a single key the order is not checked, even at 15.
    EXPECT_EQ(load(eulerBlock(constant), TransformDefaults{}, false).rotationMode, RotationStatic);
}

TEST(TmController, TransformDefaultsBlock)
{
    BlockBytes block;
    // Position, axis, angle and scale make 40 bytes.
    block.vec({1, 2, 3}).vec({0, 1, 0}).f32(0.5f).vec({4, 5, 6});
    ByteReader reader = block.reader();
    const TransformDefaults defaults = TransformDefaults::read(reader);
    EXPECT_EQ(reader.position(), 40u);
    EXPECT_EQ(defaults.position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(defaults.axis, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(defaults.angle, 0.5f);
    EXPECT_EQ(defaults.scale, D3DXVECTOR3(4, 5, 6));
    // With one byte fewer the read fails with "Damaged data".
    block.bytes.pop_back();
    ByteReader cut = block.reader();
    EXPECT_EQ(failureOf([&] { TransformDefaults::read(cut); }), "Damaged data");
}

} // namespace
