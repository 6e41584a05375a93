#pragma once
// What the scalar and vector controllers share: the curve kinds of a key's outgoing segment,
// the two cubic basis matrices, and the search for the segment that holds a time.
#include "platform/d3dx8/math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The type byte of a key; every byte value is accepted, and 3..255 all mean Hermite.
enum CurveKind : std::uint8_t {
    CurveBezier = 0,
    CurveHold = 1,
    CurveLinear = 2,
};

// Cubic coefficients (x^3, x^2, x, 1) of a segment from its row vector (p0, a, b, p1):
// coefficients = v x bezierMatrix or v x hermiteMatrix. The vector controller multiplies from
// the other side, with bezierMatrix and the transpose of hermiteMatrix.
extern const D3DXMATRIX bezierMatrix;
extern const D3DXMATRIX hermiteMatrix;

// The segment s holding t, for times[0] < t < times[n-1]: a scan forward from the segment
// after the cached one while t has reached the next key, then back while the key lies after t.
// Equal times resolve to the later key. With these bounds the segment has times[s] <= t <
// times[s + 1], even for times that are not ascending.
inline std::size_t findSegment(const std::vector<std::int32_t>& times, std::int32_t cachedSegment,
                               std::int32_t t)
{
    const std::size_t n = times.size();
    // A cached segment beyond the keys (left by a reset) restarts the scan at the last key.
    std::size_t i = cachedSegment < 0 ? 0 : static_cast<std::size_t>(cachedSegment) + 1;
    if (i > n - 1) {
        i = n - 1;
    }
    while (i < n && t >= times[i]) {
        ++i;
    }
    std::size_t s = i - 1;
    while (s > 0 && times[s] > t) {
        --s;
    }
    return s;
}

// Where t lies in segment s, 0 at its first key: computed from the integer times (in 64 bits,
// so widely spaced keys cannot overflow) and rounded to float.
inline float segmentFraction(const std::vector<std::int32_t>& times, std::size_t s, std::int32_t t)
{
    const std::int64_t start = times[s];
    const std::int64_t length = static_cast<std::int64_t>(times[s + 1]) - start;
    return static_cast<float>(static_cast<double>(t - start) / static_cast<double>(length));
}
