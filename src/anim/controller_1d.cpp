/*
 * Stores a scalar curve as parallel arrays of key times and keys, and converts it to and from two
 * encodings: a packed binary block and a PropertySet text record whose key fields are raw
 * little-endian bytes. Every way of loading keys leaves at least one key, which evaluate relies on
 * when it reads times_[0] unchecked. evaluate clamps outside the key range, then finds the segment
 * with findSegment starting from cachedSegment_. It recomputes coef_ through prepareSegment only
 * when it reaches a cubic segment other than the cached one.
 */
#include "anim/controller_1d.h"

#include "common/text_failure.h"
#include "data/byte_reader.h"
#include "data/byte_writer.h"
#include "data/property_set.h"

#include <cstring>
#include <utility>

namespace {

constexpr std::string_view recordType = "Controller1D";

// Assembles the four stored bytes low byte first, so bytes 01 02 03 04 give 0x04030201 whatever
// the host's byte order.
std::uint32_t readLittleEndian32(const PropertySet& record, std::string_view key)
{
    std::uint8_t bytes[4];
    record.getBytes(key, bytes, sizeof bytes);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reinterprets the 32 stored bits as a float through memcpy rather than a pointer cast.
float readFloat(const PropertySet& record, std::string_view key)
{
    const std::uint32_t bits = readLittleEndian32(record, key);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Mirror of readLittleEndian32: the lowest byte is stored first.
void writeLittleEndian32(PropertySet& record, std::string_view key, std::uint32_t word)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                   static_cast<std::uint8_t>(word >> 16),
                                   static_cast<std::uint8_t>(word >> 24)};
    record.setBytes(key, bytes, sizeof bytes);
}

void writeFloat(PropertySet& record, std::string_view key, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeLittleEndian32(record, key, bits);
}

} // namespace

Controller1D::Controller1D(float defaultValue)
{
    resetToConstant(defaultValue);
}

void Controller1D::resetToConstant(float value)
{
    // Both arrays are kept the same length, since evaluate, writeBlock and writeProps index them
    // in parallel.
    times_.assign(1, 0);
    keys_.assign(1, Key1D{CurveHold, value, 0.0f, 0.0f});
}

void Controller1D::readBlock(ByteReader& reader, float defaultValue)
{
    const std::uint8_t header = reader.readU8();
    const std::uint16_t count = reader.readU16();
    // Only the high four bits of the header may be set; the count has already been consumed when
    // this check fails.
    if ((header & 0x0F) != 0) {
        raiseFailure("Invalid 1D controller");
    }
    if (count == 0) {
        resetToConstant(defaultValue);
        return;
    }
    // All times come before all keys in the block, so they are read in two passes rather than
    // interleaved.
    times_.assign(count, 0);
    keys_.assign(count, Key1D{});
    for (auto& time : times_) {
        time = reader.readI32();
    }
    for (auto& key : keys_) {
        key.type = reader.readU8();
        key.value = reader.readF32();
        key.value1 = reader.readF32();
        key.value2 = reader.readF32();
    }
    // Caches segment 0, computed with the first key's curve; with a single key this only sets
    // cachedSegment_ to 0.
    prepareSegment(0, keys_[0].type);
}

void Controller1D::setKeys(std::vector<std::int32_t> times, std::vector<Key1D> keys)
{
    // Checked before anything is moved, so a refused call leaves the old keys in place.
    if (times.empty() || times.size() != keys.size()) {
        raiseFailure("Invalid 1D controller");
    }
    times_ = std::move(times);
    keys_ = std::move(keys);
    prepareSegment(0, keys_[0].type);
}

void Controller1D::writeBlock(std::vector<std::uint8_t>& out, std::uint8_t header) const
{
    // The count is a u16: more keys cannot be stored.
    if (times_.size() > 0xFFFF) {
        raiseFailure("Invalid 1D controller");
    }
    // Same layout readBlock expects: header, count, every time, then every 13-byte key.
    appendU8(out, header);
    appendLe16(out, static_cast<std::uint32_t>(times_.size()));
    for (const std::int32_t time : times_) {
        appendLe32(out, static_cast<std::uint32_t>(time));
    }
    for (const Key1D& key : keys_) {
        appendU8(out, key.type);
        appendF32(out, key.value);
        appendF32(out, key.value1);
        appendF32(out, key.value2);
    }
}

void Controller1D::readProps(std::string_view text)
{
    times_.clear();
    keys_.clear();
    // The whole text is parsed once; a record whose Type is not exactly recordType skips the loop
    // and falls into the empty case below.
    const PropertySet record(text);
    if (record.get("Type") == recordType) {
        for (int i = 0;; ++i) {
            const std::string& child = record.child(i);
            // Children are read from index 0 up to the first empty one; nothing after that is
            // read.
            if (child.empty()) {
                break;
            }
            const PropertySet fields(child);
            std::uint8_t type = 0;
            fields.getBytes("type", &type, 1);
            times_.push_back(static_cast<std::int32_t>(readLittleEndian32(fields, "time")));
            keys_.push_back(Key1D{type, readFloat(fields, "value"), readFloat(fields, "value1"),
                                  readFloat(fields, "value2")});
        }
    }
    // A record without keys must still leave one key, because evaluate reads times_[0] without a
    // check.
    if (times_.empty()) {
        resetToConstant(0.0f);
    }
    // -1 matches no segment, so findSegment scans from key 0 and the next cubic evaluation
    // recomputes coef_ for the new keys.
    cachedSegment_ = -1;
}

std::string Controller1D::writeProps() const
{
    PropertySet record;
    record.set("Type", recordType);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const Key1D& key = keys_[i];
        PropertySet fields;
        writeLittleEndian32(fields, "time", static_cast<std::uint32_t>(times_[i]));
        fields.setBytes("type", &key.type, 1);
        writeFloat(fields, "value", key.value);
        writeFloat(fields, "value1", key.value1);
        writeFloat(fields, "value2", key.value2);
        // Each key becomes a nested record named by its decimal index: "0", "1", and so on.
        record.set(std::to_string(i), fields.write());
    }
    return record.write();
}

void Controller1D::prepareSegment(std::int32_t index, std::uint8_t curve)
{
    // cachedSegment_ is set even when no coefficients are computed, so evaluate does not retry
    // this index.
    cachedSegment_ = index;
    // Unsigned, so that -1 stops here too.
    if (static_cast<std::uint32_t>(index) >= keys_.size() - 1) {
        return;
    }
    const Key1D& key = keys_[index];
    // Row vector (p0, a, b, p1) with a and b taken from value1 and value2 and p1 from the next
    // key; times the basis matrix it gives coef_ as (c3, c2, c1, c0).
    const D3DXVECTOR4 v(key.value, key.value1, key.value2, keys_[index + 1].value);
    D3DXVec4Transform(&coef_, &v, curve == CurveBezier ? &bezierMatrix : &hermiteMatrix);
}

float Controller1D::evaluate(std::int32_t timeMs)
{
    const std::size_t n = times_.size();
    // Clamping here means findSegment only ever sees times strictly between the first and last
    // keys, the range it requires.
    if (timeMs <= times_[0]) {
        return keys_[0].value;
    }
    if (timeMs >= times_[n - 1]) {
        return keys_[n - 1].value;
    }
    // Example: times 0, 100, 200, cachedSegment_ 0 and timeMs 150: the scan starts at key 1,
    // passes it since 150 >= 100, stops at key 2, so s is 1.
    const std::size_t s = findSegment(times_, cachedSegment_, timeMs);
    const Key1D& key = keys_[s];
    if (key.type == CurveHold) {
        return key.value;
    }
    // For that example x is (150 - 100) / 100 = 0.5; with linear key values 2 and 4 the result is
    // 0.5 * 2 + 0.5 * 4 = 3.
    const float x = segmentFraction(times_, s, timeMs);
    if (key.type == CurveLinear) {
        return (1.0f - x) * key.value + x * keys_[s + 1].value;
    }
    // Hold and linear segments never touch coef_ or cachedSegment_; only a cubic segment other
    // than the cached one pays for prepareSegment.
    if (static_cast<std::int32_t>(s) != cachedSegment_) {
        prepareSegment(static_cast<std::int32_t>(s), key.type);
    }
    // The summation order is part of the result.
    return (x * x * coef_.y + x * coef_.z) + x * x * x * coef_.x + coef_.w;
}
