#include "effects/deform_grid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float degreesToRadians = 0.017453292f;
// 16-bit indices reach this many vertices.
constexpr std::int64_t maxVertices = 65536;

// What the formulas share for one frame.
struct Deformation {
    std::int32_t mode;
    float a;         // amplitude
    float twirl;     // amplitude in radians
    float phase;     // time phase of the waves
    float k, kx;     // wave numbers, vertical and aspect-corrected horizontal
    float phaseX, phaseY;
    float aspect, inverse;
};

// The displaced place (S, R), in viewport units, of the grid point (s, t).
void displace(const Deformation& d, float s, float t, float& S, float& R)
{
    const float cx = s - 0.5f;
    const float cy = (t - 0.5f) * d.inverse;
    const float r = std::sqrt(cx * cx + cy * cy);
    switch (d.mode) {
    case 0:
        S = s + d.a * std::sin(s * d.kx + d.phaseX + d.phase);
        R = t + d.a * std::sin(t * d.k + d.phaseY + d.phase);
        return;
    case 1: {
        // The centre itself has no direction to move in: it stays (the formula's r = 0
        // would make it 0 ÷ 0).
        const float f = r > 0.0f ? 1.0f + d.a * std::sin(r * d.k + d.phase) / r : 1.0f;
        S = cx * f + 0.5f;
        R = cy * f * d.aspect + 0.5f;
        return;
    }
    case 2: {
        const float g = std::max(1.0f - 2.0f * r, 0.0f);
        const float angle = g * d.twirl;
        S = cx * std::cos(angle) + 0.5f - std::sin(angle) * cy;
        R = (cx * std::sin(angle) + std::cos(angle) * cy) * d.aspect + 0.5f;
        return;
    }
    case 3: {
        const float g = std::max(1.0f - 2.0f * r, 0.0f);
        const float f = r > 0.0f ? 1.0f + d.a * std::sqrt(g) / r : 1.0f;  // the centre stays, as above
        S = cx * f + 0.5f;
        R = cy * f * d.aspect + 0.5f;
        return;
    }
    default:
        S = s;
        R = t;
        return;
    }
}

// Screen offset of a grid point within a viewport edge of `size` pixels; the first and last
// point of a line sit on the edges whatever the formula gives.
float onViewport(float place, float size, bool first, bool last)
{
    const float offset = place * size;
    // A place that is not a number (a broken curve) counts as the near edge.
    if (!(offset >= 0.0f) || first)
        return 0.0f;
    if (offset > size || last)
        return size;
    return offset;
}

}  // namespace

std::int32_t deformGridRows(std::int32_t columns, float aspect)
{
    const double rows = double(columns) / double(aspect);
    if (!(rows > 0.0))
        return 0;
    // Larger grids are refused anyway; the clamp keeps the conversion defined.
    return std::int32_t(std::min(rows, double(maxVertices) + 1.0));
}

bool DeformGrid::build(const DeformShape& shape, const D3DVIEWPORT8& viewport, TextureFraction extent,
                       float amplitude, std::int32_t elapsed)
{
    const float W = float(viewport.Width), H = float(viewport.Height);
    if (W <= 0.0f || H <= 0.0f)
        return false;
    const float aspect = W / H;
    columnCount = shape.columns;
    rowCount = columnCount >= 2 ? deformGridRows(columnCount, aspect) : 0;
    if (columnCount < 2 || rowCount < 2 || std::int64_t(rowCount) * columnCount > maxVertices)
        return false;
    const bool wavy = shape.mode == 0 || shape.mode == 1;
    if (wavy && shape.wavelength == 0.0f)
        return false;

    Deformation d{};
    d.mode = shape.mode;
    d.a = amplitude;
    d.twirl = amplitude * degreesToRadians;
    // A period of 0 holds the waves still rather than dividing by it.
    d.phase = shape.period != 0 ? float(elapsed) * twoPi / float(shape.period) : 0.0f;
    d.k = wavy ? twoPi / shape.wavelength : 0.0f;
    d.kx = d.k * aspect;
    d.phaseX = shape.phaseX;
    d.phaseY = shape.phaseY;
    d.aspect = aspect;
    d.inverse = H / W;

    const float du = 1.0f / float(columnCount - 1);
    const float dv = 1.0f / float(rowCount - 1);
    const float X0 = float(viewport.X), Y0 = float(viewport.Y);
    vertexData.resize(std::size_t(rowCount) * std::size_t(columnCount));
    for (std::int32_t i = 0; i < rowCount; ++i) {
        const float t = float(i) * dv;
        for (std::int32_t j = 0; j < columnCount; ++j) {
            const float s = float(j) * du;
            float S = 0.0f, R = 0.0f;
            displace(d, s, t, S, R);
            const float x = onViewport(S, W, j == 0, j == columnCount - 1);
            const float y = onViewport(R, H, i == 0, i == rowCount - 1);
            vertexData[std::size_t(i) * std::size_t(columnCount) + std::size_t(j)] =
                TexturedScreenVertex{X0 + x - 0.5f, Y0 + y - 0.5f, 1.0f, 1.0f, s * extent.u, t * extent.v};
        }
    }
    buildIndices();
    return true;
}

void DeformGrid::buildIndices()
{
    indexData.clear();
    indexData.reserve(std::size_t(rowCount - 1) * std::size_t(columnCount - 1) * 6);
    const auto at = [this](std::int32_t i, std::int32_t j) { return WORD(i * columnCount + j); };
    for (std::int32_t i = 1; i < rowCount; ++i) {
        for (std::int32_t j = 1; j < columnCount; ++j) {
            indexData.insert(indexData.end(), {at(i, j - 1), at(i - 1, j - 1), at(i - 1, j),
                                               at(i, j - 1), at(i - 1, j), at(i, j)});
        }
    }
}
