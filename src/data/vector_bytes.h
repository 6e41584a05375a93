#pragma once
// A vector in the binary scene and controller formats: x, y and z as little-endian floats, in
// that order.
#include "data/byte_reader.h"
#include "data/byte_writer.h"
#include "platform/d3dx8/math.h"

#include <cstdint>
#include <vector>

inline D3DXVECTOR3 readVector(ByteReader& reader)
{
    const float x = reader.readF32();
    const float y = reader.readF32();
    const float z = reader.readF32();
    return {x, y, z};
}

inline void appendVector(std::vector<std::uint8_t>& out, const D3DXVECTOR3& v)
{
    appendF32(out, v.x);
    appendF32(out, v.y);
    appendF32(out, v.z);
}
