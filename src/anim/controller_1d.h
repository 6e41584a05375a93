#pragma once
// Controller1D: a keyed curve of one float over demo time (effect parameters, material
// constants and translucency, a camera's field of view, roll angles, the component tracks of
// a Controller3D). Loaded from a scene-file block (readBlock) or from a PropertySet record of
// "Type" "Controller1D" (readProps). evaluate caches the cubic coefficients of the segment in
// use and starts its search there, so time moving forward costs a short scan.
#include "anim/curves.h"
#include "data/property_record.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ByteReader;

// One key; a scene file stores it as 13 packed little-endian bytes in this order.
struct Key1D {
    std::uint8_t type = CurveHold; // CurveKind of the segment leaving this key
    float value = 0;
    float value1 = 0; // Bezier: first inner control value; Hermite: tangent leaving the key
    float value2 = 0; // Bezier: second inner control value; Hermite: tangent arriving at the next
};

class Controller1D : public PropertyRecord {
public:
    // One hold key of defaultValue at time 0.
    explicit Controller1D(float defaultValue = 0.0f);

    // The record "Type" "Controller1D" with key i as a nested record under "i" holding the
    // little-endian bytes of "time", "type", "value", "value1" and "value2".
    std::string writeProps() const override;
    // Another "Type" (letter case counts) or no keys leave a single hold key of 0; missing or
    // malformed fields read as 0. Never fails.
    void readProps(std::string_view text) override;

    // A single hold key of value at time 0; the cached segment is kept.
    void resetToConstant(float value);
    // A scene-file block: header u8 (low four bits 0), key count u16, the times (i32 each),
    // the keys (13 bytes each). A count of 0 gives the constant defaultValue. Raises "Damaged
    // data" when the block is cut short and "Invalid 1D controller" for a bad header.
    void readBlock(ByteReader& reader, float defaultValue);
    // Replaces the keys, as readBlock does: times and keys of equal, non-zero length (else
    // "Invalid 1D controller"), segment 0 prepared.
    void setKeys(std::vector<std::int32_t> times, std::vector<Key1D> keys);
    // Appends the scene-file block that readBlock reads back into the same keys. header is the
    // block's first byte; its low four bits must be 0 for the block to be readable.
    void writeBlock(std::vector<std::uint8_t>& out, std::uint8_t header = 0) const;
    // Computes the cubic coefficients of segment index (Bezier for curve 0, else Hermite);
    // an index without a following key only becomes the cached segment.
    void prepareSegment(std::int32_t index, std::uint8_t curve);
    // The value at timeMs, clamped to the first and last keys.
    float evaluate(std::int32_t timeMs);

    // Other code treats a controller with at least two keys as animated.
    std::size_t keyCount() const { return times_.size(); }
    const std::vector<std::int32_t>& times() const { return times_; }
    const std::vector<Key1D>& keys() const { return keys_; }
    std::int32_t cachedSegment() const { return cachedSegment_; }
    // c3, c2, c1, c0 of the cached segment: value = c3 x^3 + c2 x^2 + c1 x + c0.
    const D3DXVECTOR4& coef() const { return coef_; }

private:
    std::vector<std::int32_t> times_;
    std::int32_t cachedSegment_ = 0;
    std::vector<Key1D> keys_;
    D3DXVECTOR4 coef_;
};
