#pragma once
// The deformed grid the "DeformTarget" effect draws: a regular mesh over a viewport whose
// vertices keep the texture coordinates of their undeformed places while their screen
// positions move by one of four formulas. Pure arithmetic over buffers the grid keeps and
// reuses; it touches no device.
#include "drawing/overlay.h"
#include "resources/render_target_library.h"

#include <cstdint>
#include <vector>

// The fixed parameters of a deformation.
struct DeformShape {
    // 0 waves, 1 ripple, 2 twirl, 3 lens; any other value leaves the grid undeformed.
    std::int32_t mode = 0;
    // Vertices per grid row.
    std::int32_t columns = 0;
    // Milliseconds per full turn of the waves' time phase; 0 holds the waves still.
    std::int32_t period = 0;
    // Spatial wavelength of waves and ripple, in grid units (the grid spans 0..1).
    float wavelength = 0.0f;
    // Radians added to the horizontal and vertical waves.
    float phaseX = 0.0f;
    float phaseY = 0.0f;
};

// Rows of a grid with `columns` vertices per row over a viewport of the given width ÷ height,
// truncated toward zero. The aspect is a float, the division is not: 16 columns on 640 x 480
// give 11 rows, as 16 ÷ 1.3333334 = 11.9999996.
std::int32_t deformGridRows(std::int32_t columns, float aspect);

class DeformGrid {
public:
    // Builds the grid over the viewport for the amplitude (controller value times scale;
    // degrees for the twirl) and the elapsed time. `extent` is the part of the source texture
    // that holds its picture. False when the shape gives no drawable grid: fewer than two
    // columns or rows, more vertices than 16-bit indices reach, or a zero wavelength in a
    // mode that divides by it.
    bool build(const DeformShape& shape, const D3DVIEWPORT8& viewport, TextureFraction extent,
               float amplitude, std::int32_t elapsed);

    std::int32_t rows() const { return rowCount; }
    std::int32_t columns() const { return columnCount; }
    // Row by row; vertex (i, j) at i x columns + j.
    const std::vector<TexturedScreenVertex>& vertices() const { return vertexData; }
    // Two triangles per grid cell.
    const std::vector<WORD>& indices() const { return indexData; }

private:
    void buildIndices();

    std::int32_t rowCount = 0;
    std::int32_t columnCount = 0;
    std::vector<TexturedScreenVertex> vertexData;
    std::vector<WORD> indexData;
};
