/*
 * The two cubic basis matrices, stored row by row, shared by the scalar and vector prepareSegment.
 */
#include "anim/curves.h"

const D3DXMATRIX bezierMatrix(-1, 3, -3, 1,
                              3, -6, 3, 0,
                              -3, 3, 0, 0,
                              1, 0, 0, 0);

const D3DXMATRIX hermiteMatrix(2, -3, 0, 1,
                               1, -2, 1, 0,
                               1, -1, 0, 0,
                               -2, 3, 0, 0);
