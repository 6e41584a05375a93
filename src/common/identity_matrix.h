#pragma once
// The identity matrix: the world or texture transform that leaves vertices where they are, and
// the start of a chain of products.
#include "platform/d3dx8/math.h"

inline const D3DXMATRIX identityMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
