#pragma once
// Controller3D: a keyed curve of a 3-vector (a position, euler angles in radians, a scale, a
// colour), read from a scene-file block. Its keys are either vector keys with one curve per
// key, or three separate Controller1D tracks, one per component.
#include "anim/controller_1d.h"
#include "platform/d3dx8/math.h"

#include <array>
#include <cstdint>
#include <vector>

class ByteReader;

// One vector key; a scene file stores it as 37 packed little-endian bytes in this order.
struct Key3D {
    std::uint8_t type = CurveHold; // CurveKind of the segment leaving this key
    D3DXVECTOR3 value;
    D3DXVECTOR3 value1; // Bezier: first inner control point; Hermite: tangent leaving the key
    D3DXVECTOR3 value2; // Bezier: second inner control point; Hermite: tangent arriving at the next
};

class Controller3D {
public:
    // Component tracks of 0 and one hold vector key of defaultValue at time 0.
    explicit Controller3D(const D3DXVECTOR3& defaultValue = D3DXVECTOR3());

    // A single hold vector key of v at time 0.
    void resetToConstant(const D3DXVECTOR3& v);
    // A scene-file block. Its header's low four bits give the form: 0 is invalid ("Invalid 3D
    // controller"), 1 holds vector keys (u16 count, the times, 37-byte keys; a count of 0 only
    // sets the last key's value to defaultValue), 2..15 hold three Controller1D blocks x, y, z.
    // Returns the header's high four bits (a rotation block's euler order). Raises "Damaged
    // data" when the block is cut short.
    std::uint8_t readBlock(ByteReader& reader, const D3DXVECTOR3& defaultValue);
    // Vector keys, as a form-1 block gives them: times and keys of equal, non-zero length (else
    // "Invalid 3D controller"), segment 0 prepared.
    void setVectorKeys(std::vector<std::int32_t> times, std::vector<Key3D> keys);
    // Three component tracks, as a form-2 block gives them.
    void setTracks(const Controller1D& x, const Controller1D& y, const Controller1D& z);
    // Appends the block that readBlock reads back into the same keys: form 1 for vector keys,
    // form 2 for component tracks, with `high` (0..15) in the header's high four bits.
    void writeBlock(std::vector<std::uint8_t>& out, std::uint8_t high) const;
    D3DXVECTOR3 evaluate(std::int32_t timeMs);
    // Coefficient rows (x^3, x^2, x, 1) of vector segment index (Bezier for curve 0, else
    // Hermite); an index without a following key only becomes the cached segment.
    void prepareSegment(std::int32_t index, std::uint8_t curve);
    // Fewer than two vector keys, or fewer than two keys in every component track.
    bool isConstant() const;

    bool vectorKeys() const { return vectorKeys_; }
    const std::vector<std::int32_t>& times() const { return times_; }
    const std::vector<Key3D>& keys() const { return keys_; }
    std::int32_t cachedSegment() const { return cachedSegment_; }
    const D3DXMATRIX& coef() const { return coef_; }
    // Component track 0 (x), 1 (y) or 2 (z).
    const Controller1D& track(int component) const { return tracks_[component]; }

private:
    std::vector<std::int32_t> times_;
    std::int32_t cachedSegment_ = 0;
    bool vectorKeys_ = true;
    std::vector<Key3D> keys_;
    D3DXMATRIX coef_;
    std::array<Controller1D, 3> tracks_;
};
