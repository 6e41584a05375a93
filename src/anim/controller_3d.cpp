/*
 * Keeps a 3-vector curve in one of two representations chosen by vectorKeys_: parallel time and
 * Key3D arrays evaluated with a cached 4x4 coefficient matrix, or three Controller1D tracks
 * evaluated per component. readBlock, setVectorKeys and setTracks switch the flag, while evaluate,
 * writeBlock and isConstant dispatch on it. The representation not in use keeps whatever it last
 * held.
 */
#include "anim/controller_3d.h"

#include "common/text_failure.h"
#include "data/byte_reader.h"
#include "data/byte_writer.h"
#include "data/vector_bytes.h"

#include <utility>

namespace {

// Built once on first use, so prepareSegment can keep the basis on the left for both curve kinds
// without transposing each time.
const D3DXMATRIX& hermiteTransposed()
{
    static const D3DXMATRIX transposed = [] {
        D3DXMATRIX m;
        D3DXMatrixTranspose(&m, &hermiteMatrix);
        return m;
    }();
    return transposed;
}


} // namespace

Controller3D::Controller3D(const D3DXVECTOR3& defaultValue)
{
    resetToConstant(defaultValue);
}

void Controller3D::resetToConstant(const D3DXVECTOR3& v)
{
    times_.assign(1, 0);
    keys_.assign(1, Key3D{CurveHold, v, D3DXVECTOR3(), D3DXVECTOR3()});
    vectorKeys_ = true;
}

std::uint8_t Controller3D::readBlock(ByteReader& reader, const D3DXVECTOR3& defaultValue)
{
    const std::uint8_t header = reader.readU8();
    // The low nibble selects the form; the high nibble is handed back to the caller untouched.
    const std::uint8_t form = header & 0x0F;
    if (form == 0) {
        raiseFailure("Invalid 3D controller");
    }
    if (form == 1) {
        vectorKeys_ = true;
        const std::uint16_t count = reader.readU16();
        if (count == 0) {
            // Only the last key's value changes; times, curve types, the other keys and
            // cachedSegment_ stay as they were.
            keys_.back().value = defaultValue;
            return header >> 4;
        }
        times_.assign(count, 0);
        keys_.assign(count, Key3D{});
        for (auto& time : times_) {
            time = reader.readI32();
        }
        for (auto& key : keys_) {
            key.type = reader.readU8();
            key.value = readVector(reader);
            key.value1 = readVector(reader);
            key.value2 = readVector(reader);
        }
        // Caches segment 0 with the first key's curve; a single key only sets cachedSegment_.
        prepareSegment(0, keys_[0].type);
        return header >> 4;
    }
    // Forms 2 to 15 are all read as three component blocks, each of which checks its own header.
    vectorKeys_ = false;
    tracks_[0].readBlock(reader, defaultValue.x);
    tracks_[1].readBlock(reader, defaultValue.y);
    tracks_[2].readBlock(reader, defaultValue.z);
    return header >> 4;
}

void Controller3D::setVectorKeys(std::vector<std::int32_t> times, std::vector<Key3D> keys)
{
    if (times.empty() || times.size() != keys.size()) {
        raiseFailure("Invalid 3D controller");
    }
    vectorKeys_ = true;
    times_ = std::move(times);
    keys_ = std::move(keys);
    prepareSegment(0, keys_[0].type);
}

void Controller3D::setTracks(const Controller1D& x, const Controller1D& y, const Controller1D& z)
{
    vectorKeys_ = false;
    // The tracks are copied with their cached segments and coefficients; the vector keys are left
    // unchanged.
    tracks_ = {x, y, z};
}

void Controller3D::writeBlock(std::vector<std::uint8_t>& out, std::uint8_t high) const
{
    // Example: high 3 with vector keys gives header 0x31, for which readBlock returns 3 and sees
    // form 1.
    const auto header = static_cast<std::uint8_t>(high << 4 | (vectorKeys_ ? 1 : 2));
    appendU8(out, header);
    if (!vectorKeys_) {
        for (const Controller1D& track : tracks_) {
            // Each track writes a header byte of 0, the only low nibble Controller1D::readBlock
            // accepts.
            track.writeBlock(out);
        }
        return;
    }
    // The count is a u16: more keys cannot be stored.
    if (times_.size() > 0xFFFF) {
        raiseFailure("Invalid 3D controller");
    }
    appendLe16(out, static_cast<std::uint32_t>(times_.size()));
    for (const std::int32_t time : times_) {
        appendLe32(out, static_cast<std::uint32_t>(time));
    }
    for (const Key3D& key : keys_) {
        appendU8(out, key.type);
        appendVector(out, key.value);
        appendVector(out, key.value1);
        appendVector(out, key.value2);
    }
}

void Controller3D::prepareSegment(std::int32_t index, std::uint8_t curve)
{
    cachedSegment_ = index;
    if (static_cast<std::uint32_t>(index) >= keys_.size() - 1) {
        return;
    }
    const Key3D& key = keys_[index];
    const D3DXVECTOR3& p1 = keys_[index + 1].value;
    // One control point per row with a zero fourth column: p0, value1, value2, then the next key's
    // value.
    const D3DXMATRIX geometry(key.value.x, key.value.y, key.value.z, 0,
                              key.value1.x, key.value1.y, key.value1.z, 0,
                              key.value2.x, key.value2.y, key.value2.z, 0,
                              p1.x, p1.y, p1.z, 0);
    // coef_ = basis x geometry, so its rows hold the x^3, x^2, x and constant coefficients for all
    // three components at once.
    D3DXMatrixMultiply(&coef_, curve == CurveBezier ? &bezierMatrix : &hermiteTransposed(), &geometry);
}

D3DXVECTOR3 Controller3D::evaluate(std::int32_t timeMs)
{
    if (!vectorKeys_) {
        // Each track keeps its own cached segment, so the three components may sit in different
        // segments.
        return {tracks_[0].evaluate(timeMs), tracks_[1].evaluate(timeMs), tracks_[2].evaluate(timeMs)};
    }
    const std::size_t n = times_.size();
    if (timeMs <= times_[0]) {
        return keys_[0].value;
    }
    if (timeMs >= times_[n - 1]) {
        return keys_[n - 1].value;
    }
    const std::size_t s = findSegment(times_, cachedSegment_, timeMs);
    const Key3D& key = keys_[s];
    if (key.type == CurveHold) {
        return key.value;
    }
    const float x = segmentFraction(times_, s, timeMs);
    if (key.type == CurveLinear) {
        const D3DXVECTOR3& a = key.value;
        const D3DXVECTOR3& b = keys_[s + 1].value;
        // Component-wise lerp: at x 0.25, a component going from 0 to 8 gives 2.
        return {(1.0f - x) * a.x + x * b.x, (1.0f - x) * a.y + x * b.y, (1.0f - x) * a.z + x * b.z};
    }
    if (static_cast<std::int32_t>(s) != cachedSegment_) {
        prepareSegment(static_cast<std::int32_t>(s), key.type);
    }
    // The row (x^3, x^2, x, 1) times coef_ sums the coefficient rows; at x 0 only the constant row
    // remains, which equals the key's value.
    const D3DXVECTOR4 powers(x * x * x, x * x, x, 1.0f);
    D3DXVECTOR4 result;
    D3DXVec4Transform(&result, &powers, &coef_);
    return {result.x, result.y, result.z};
}

bool Controller3D::isConstant() const
{
    // Only key counts are compared; two keys with equal values still count as animated.
    if (vectorKeys_) {
        return times_.size() < 2;
    }
    return tracks_[0].keyCount() < 2 && tracks_[1].keyCount() < 2 && tracks_[2].keyCount() < 2;
}
