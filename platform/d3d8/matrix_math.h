#pragma once
// The little matrix arithmetic the transformed pipeline needs, in Direct3D's row-vector
// convention (v' = v * M, translation in _41.._43).
#include <array>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8 {

D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b);  // a then b
// The 3x3 matrix that carries normals through `m` (inverse transpose of its upper-left 3x3),
// column-major for GL; zero when that part is singular.
std::array<float, 9> normalMatrix(const D3DMATRIX& m);
D3DVECTOR transformPoint(const D3DVECTOR& v, const D3DMATRIX& m);
D3DVECTOR transformDirection(const D3DVECTOR& v, const D3DMATRIX& m);

}  // namespace d3d8
