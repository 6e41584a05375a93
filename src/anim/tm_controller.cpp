/*
 * Reads, writes and applies an object's transform tracks. readBlock fills position, rotation or
 * roll, and scale, and picks rotationMode. Each frame the caller then calls applyEuler or
 * applyRoll with the matrix stack, and must use the one that matches the mode the block was read
 * in. TransformDefaults supplies the fallback values and the fixed rotation used when the rotation
 * track does not animate.
 */
#include "anim/tm_controller.h"

#include "common/text_failure.h"
#include "data/byte_reader.h"
#include "data/byte_writer.h"
#include "data/vector_bytes.h"
#include "platform/d3dx8/matrix_stack.h"

#include <cmath>

namespace {

// Indices into the three rotation matrices built in applyEuler.
enum Axis { X, Y, Z };

// The three MultMatrixLocal calls of each euler order, in call order; a point is therefore
// rotated about the third axis first. Orders 6..8 repeat an axis with its one angle.
constexpr Axis eulerOrders[9][3] = {
    {Y, Z, X}, {Z, Y, X}, {X, Y, Z}, {Y, X, Z}, {Z, X, Y},
    {X, Z, Y}, {X, Z, X}, {Z, Y, Z}, {Y, X, Y},
};
// Number of rows in eulerOrders; a valid eulerOrder lies from 0 up to this, exclusive.
constexpr std::int32_t eulerOrderCount = 9;


} // namespace

TransformDefaults TransformDefaults::read(ByteReader& reader)
{
    // Fields are read in stored order: three floats, three floats, one float, three floats, 40
    // bytes in all.
    TransformDefaults defaults;
    defaults.position = readVector(reader);
    defaults.axis = readVector(reader);
    defaults.angle = reader.readF32();
    defaults.scale = readVector(reader);
    return defaults;
}

void TransformDefaults::write(std::vector<std::uint8_t>& out) const
{
    appendVector(out, position);
    appendVector(out, axis);
    appendF32(out, angle);
    appendVector(out, scale);
}

D3DXQUATERNION TransformDefaults::rotation() const
{
    // Half-angle form with the axis as stored: angle pi about (0, 0, 1) gives (0, 0, 1, about 0);
    // a non-unit axis gives a non-unit quaternion.
    const float s = std::sin(angle / 2);
    return D3DXQUATERNION(s * axis.x, s * axis.y, s * axis.z, std::cos(angle / 2));
}

D3DXMATRIX TransformDefaults::matrix() const
{
    const D3DXQUATERNION q = rotation();
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationQuaternion(&r, &q);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    return s * r * t;
}

void TmController::readBlock(ByteReader& reader, const TransformDefaults& defaults, bool rollMode)
{
    position.readBlock(reader, defaults.position);
    const D3DXQUATERNION q = defaults.rotation();
    // staticRotation is computed in both modes, even when an animated track will be used instead.
    D3DXMatrixRotationQuaternion(&staticRotation, &q);
    staticRoll = 0;
    if (rollMode) {
        roll.readBlock(reader, 0.0f);
        // Fewer than two roll keys means nothing animates, so the mode falls back to staticRoll,
        // which was just set to 0.
        rotationMode = roll.keyCount() < 2 ? RotationStatic : RotationRoll;
    } else {
        const std::int32_t order = rotation.readBlock(reader, D3DXVECTOR3());
        rotationMode = rotation.isConstant() ? RotationStatic : RotationEuler;
        // Only orders 0..8 exist: an animated rotation with another order is refused here
        // rather than when the object is drawn; a constant one never uses its order.
        if (rotationMode == RotationEuler && order >= eulerOrderCount) {
            raiseFailure("Invalid 3D controller");
        }
        // The order is kept even for a static rotation so that writeBlock writes the same header
        // back.
        eulerOrder = order;
    }
    scale.readBlock(reader, defaults.scale);
}

void TmController::writeBlock(std::vector<std::uint8_t>& out, bool rollMode) const
{
    // Blocks go out in the order readBlock reads them; position and scale carry high bits 0.
    position.writeBlock(out, 0);
    if (rollMode) {
        roll.writeBlock(out);
    } else {
        rotation.writeBlock(out, static_cast<std::uint8_t>(eulerOrder));
    }
    scale.writeBlock(out, 0);
}

void TmController::applyEuler(ID3DXMatrixStack* stack, std::int32_t timeMs)
{
    const D3DXVECTOR3 p = position.evaluate(timeMs);
    // With local multiplications the translation ends up outermost: after the rotation and scale
    // below, a point is scaled first, then rotated, then moved.
    stack->TranslateLocal(p.x, p.y, p.z);
    if (rotationMode == RotationRoll) {
        raiseFailure("TM controller cannot apply roll rotation because it is improperly used");
    }
    if (rotationMode == RotationStatic) {
        stack->MultMatrixLocal(&staticRotation);
    } else {
        const D3DXVECTOR3 e = rotation.evaluate(timeMs);
        // Angles that are all exactly zero skip the rotation, leaving only translation and scale.
        if (e.x != 0.0f || e.y != 0.0f || e.z != 0.0f) {
            // eulerOrder is a public field, so it is checked again here in case it changed after
            // readBlock.
            if (eulerOrder < 0 || eulerOrder >= eulerOrderCount) {
                raiseFailure("Invalid 3D controller");
            }
            D3DXMATRIX r[3];
            D3DXMatrixRotationX(&r[X], e.x);
            D3DXMatrixRotationY(&r[Y], e.y);
            D3DXMatrixRotationZ(&r[Z], e.z);
            for (const Axis axis : eulerOrders[eulerOrder]) {
                stack->MultMatrixLocal(&r[axis]);
            }
        }
        // Set even when the rotation was skipped, in which case it becomes 0.
        lastAngle = e.x;
    }
    const D3DXVECTOR3 s = scale.evaluate(timeMs);
    stack->ScaleLocal(s.x, s.y, s.z);
}

float TmController::applyRoll(ID3DXMatrixStack* stack, std::int32_t timeMs)
{
    const D3DXVECTOR3 p = position.evaluate(timeMs);
    stack->TranslateLocal(p.x, p.y, p.z);
    if (rotationMode == RotationEuler) {
        raiseFailure("TM controller cannot apply euler rotation because it is improperly used");
    }
    // Static mode returns staticRoll and leaves lastAngle unchanged.
    if (rotationMode == RotationStatic) {
        return staticRoll;
    }
    const float r = roll.evaluate(timeMs);
    lastAngle = r;
    return r;
}
