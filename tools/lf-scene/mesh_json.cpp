/*
 * Turns the JSON "mesh" of a scene object into a MeshDescription, and writes a geometry file back
 * out in the inline form. meshAt picks one of two paths. The generated path, primitiveAt, lays
 * each shape's optional members over its defaults, checks the vertex and triangle counts, then
 * builds the shape. The inline path, inlineAt, reads positions and indices, takes normals as given
 * or makes them, and reads optional uvs. After either path, uv_scale multiplies the texture
 * coordinates and weights are read against the finished vertex count; a JSON path is passed down
 * through every read so each failure names its member.
 */
#include "mesh_json.h"

#include "primitives.h"

#include <cmath>

namespace {

// Counts lie in least..65535: a sphere needs at least 3 segments and 2 rings, a cylinder at least
// 3 segments and 1 ring, a torus at least 3 segments and sides, and a grid at least 1 per side.
std::uint32_t countAt(const json& value, const std::string& path, std::uint32_t least)
{
    return static_cast<std::uint32_t>(integerAt(value, path, least, 65535));
}

float positiveAt(const json& value, const std::string& path)
{
    const float number = floatAt(value, path);
    // Written as !(number > 0) so that NaN, for which every comparison is false, is rejected along
    // with zero and negatives; the isinf test catches +infinity, which passes the first test.
    if (!(number > 0) || std::isinf(number)) {
        failAt(path, "expected a number above 0");
    }
    return number;
}

// The optional member `name`, when present, replaces the shape's default.
void readPositive(const json& object, const char* name, const std::string& path, float& out)
{
    if (const json& value = memberOf(object, name); !value.is_null()) {
        out = positiveAt(value, memberPath(path, name));
    }
}

void readCount(
    const json& object, const char* name, const std::string& path, std::uint32_t least, std::uint32_t& out)
{
    if (const json& value = memberOf(object, name); !value.is_null()) {
        out = countAt(value, memberPath(path, name), least);
    }
}

// Reads `count` positive sizes and `count` segment counts into the shape's arrays.
void gridAt(
    const json& value, const std::string& path, std::size_t count, float* size, std::uint32_t* segments)
{
    // Each array's exact length is checked before any element is read, so a box needs all three
    // sizes at once: [2, 1, 2] sets all three, while [2, 1] fails as a whole rather than keeping
    // the third default.
    if (const json& sizes = memberOf(value, "size"); !sizes.is_null()) {
        if (!sizes.is_array() || sizes.size() != count) {
            failAt(memberPath(path, "size"), "expected " + std::to_string(count) + " sizes");
        }
        for (std::size_t i = 0; i < count; ++i) {
            size[i] = positiveAt(sizes[i], indexPath(memberPath(path, "size"), i));
        }
    }
    if (const json& counts = memberOf(value, "segments"); !counts.is_null()) {
        if (!counts.is_array() || counts.size() != count) {
            failAt(memberPath(path, "segments"), "expected " + std::to_string(count) + " segment counts");
        }
        for (std::size_t i = 0; i < count; ++i) {
            segments[i] = countAt(counts[i], indexPath(memberPath(path, "segments"), i), 1);
        }
    }
}

// Inline meshes call this twice, once with only a vertex count and once with only a triangle
// count, each time with the path of the member that carries them.
void checkLimits(const PrimitiveCounts& counts, const std::string& path)
{
    if (counts.vertices > geometryVertexLimit) {
        failAt(path, std::to_string(counts.vertices) + " vertices; a geometry file holds at most 65535");
    }
    if (counts.triangles > geometryTriangleLimit) {
        failAt(path, std::to_string(counts.triangles) + " triangles; a geometry file holds at most 65535");
    }
}

template <typename Shape> GeometryFile built(const Shape& shape, const std::string& path)
{
    // The counts come from countOf before build, so a shape that is too large fails without
    // generating its vertices; a sphere whose segments and rings each pass the 65535 member cap
    // can still fail here.
    checkLimits(countOf(shape), path);
    return build(shape);
}

GeometryFile primitiveAt(const json& value, const std::string& path)
{
    // A missing or non-string primitive becomes the empty string, which matches no shape and so
    // reaches the unknown-primitive failure at the end.
    const std::string primitive
        = memberOf(value, "primitive").is_string() ? value["primitive"].get<std::string>() : "";
    if (primitive == "box") {
        // The list carries uv_scale and weights beside the shape's own members because meshAt
        // reads those two after the geometry is built.
        requireMembers(value, path, { "primitive", "size", "segments", "uv_scale", "weights" });
        BoxShape shape;
        gridAt(value, path, 3, shape.size, shape.segments);
        return built(shape, path);
    }
    if (primitive == "plane") {
        requireMembers(value, path, { "primitive", "size", "segments", "uv_scale", "weights" });
        PlaneShape shape;
        gridAt(value, path, 2, shape.size, shape.segments);
        return built(shape, path);
    }
    if (primitive == "sphere") {
        requireMembers(value, path, { "primitive", "radius", "segments", "rings", "uv_scale", "weights" });
        SphereShape shape;
        readPositive(value, "radius", path, shape.radius);
        readCount(value, "segments", path, 3, shape.segments);
        readCount(value, "rings", path, 2, shape.rings);
        return built(shape, path);
    }
    if (primitive == "cylinder") {
        requireMembers(value, path,
            { "primitive", "radius", "height", "segments", "rings", "caps", "uv_scale", "weights" });
        CylinderShape shape;
        readPositive(value, "radius", path, shape.radius);
        readPositive(value, "height", path, shape.height);
        readCount(value, "segments", path, 3, shape.segments);
        readCount(value, "rings", path, 1, shape.rings);
        if (const json& caps = memberOf(value, "caps"); !caps.is_null()) {
            shape.caps = boolAt(caps, memberPath(path, "caps"));
        }
        return built(shape, path);
    }
    if (primitive == "torus") {
        requireMembers(
            value, path, { "primitive", "radius", "tube", "segments", "sides", "uv_scale", "weights" });
        TorusShape shape;
        readPositive(value, "radius", path, shape.radius);
        readPositive(value, "tube", path, shape.tube);
        readCount(value, "segments", path, 3, shape.segments);
        readCount(value, "sides", path, 3, shape.sides);
        return built(shape, path);
    }
    failAt(memberPath(path, "primitive"), "unknown primitive (box, plane, sphere, cylinder or torus)");
}

// Area-weighted normals of the triangles around each vertex; +y for a vertex no triangle uses.
void makeNormals(GeometryFile& mesh)
{
    // assign zeroes every normal first, so the sums start from nothing even if the mesh already
    // carried normals.
    mesh.normals.assign(mesh.vertexCount(), D3DXVECTOR3());
    // The i + 2 < size test stops at the last full triple, so trailing indices that do not make a
    // whole triangle are not read.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const std::uint16_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        const D3DXVECTOR3 ab = mesh.positions[b] - mesh.positions[a];
        const D3DXVECTOR3 ac = mesh.positions[c] - mesh.positions[a];
        D3DXVECTOR3 face;
        // The cross product's length is twice the triangle's area, so adding it unnormalised
        // weights each face by its area; its direction follows the order a, b, c.
        D3DXVec3Cross(&face, &ab, &ac);
        for (const std::uint16_t v : { a, b, c }) {
            mesh.normals[v] += face;
        }
    }
    for (D3DXVECTOR3& normal : mesh.normals) {
        // The sum is copied so that the source and destination passed to the normalize call are
        // separate vectors.
        const D3DXVECTOR3 sum = normal;
        D3DXVec3Normalize(&normal, &sum);
        if (normal == D3DXVECTOR3()) {
            normal = D3DXVECTOR3(0, 1, 0);
        }
    }
}

template <std::size_t N> std::array<float, N> floatsAt(const json& value, const std::string& path)
{
    // N fixes the length: floatsAt<2> reads a uv pair and floatsAt<3> a weight triple, so [0.5]
    // given as a uv fails before any element is read.
    if (!value.is_array() || value.size() != N) {
        failAt(path, "expected " + std::to_string(N) + " numbers");
    }
    std::array<float, N> out {};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = floatAt(value[i], indexPath(path, i));
    }
    return out;
}

// A per-vertex array of `count` entries.
const json& vertexArrayAt(const json& value, const std::string& path, std::size_t count)
{
    // Returns the array itself so callers can check and iterate in one expression; as a loop
    // condition the check runs on every test, which keeps the loop bound equal to count.
    if (!value.is_array() || value.size() != count) {
        failAt(path, "expected one entry per position (" + std::to_string(count) + ")");
    }
    return value;
}

GeometryFile inlineAt(const json& value, const std::string& path)
{
    requireMembers(value, path, { "positions", "normals", "uvs", "indices", "weights" });
    const json& positions = memberOf(value, "positions");
    const std::string positionsPath = memberPath(path, "positions");
    if (!positions.is_array() || positions.empty()) {
        failAt(positionsPath, "expected an array of [x, y, z] positions");
    }
    // The vertex count is checked before any position is read, so 70000 positions fail at once
    // against the 65535 limit.
    checkLimits({ positions.size(), 0 }, positionsPath);
    GeometryFile mesh;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        mesh.positions.push_back(vectorAt(positions[i], indexPath(positionsPath, i)));
    }
    const json& indices = memberOf(value, "indices");
    const std::string indicesPath = memberPath(path, "indices");
    // Empty indices, or a count not divisible by three, fail: 7 indices make 2 triangles with one
    // index left over and are rejected.
    if (!indices.is_array() || indices.empty() || indices.size() % 3 != 0) {
        failAt(indicesPath, "expected three vertex indices per triangle");
    }
    checkLimits({ 0, indices.size() / 3 }, indicesPath);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // Each index is bounded to 0..vertexCount-1, at most 65534 because positions are capped at
        // 65535, so the cast to 16 bits keeps every value; with 4 positions, index 4 fails.
        mesh.indices.push_back(static_cast<std::uint16_t>(integerAt(
            indices[i], indexPath(indicesPath, i), 0, static_cast<std::int64_t>(mesh.vertexCount()) - 1)));
    }
    // Given normals are taken as they stand, one [x, y, z] per position; only when the member is
    // absent are they made from the triangles, which is why the indices are read first.
    if (const json& normals = memberOf(value, "normals"); !normals.is_null()) {
        for (std::size_t i = 0;
             i < vertexArrayAt(normals, memberPath(path, "normals"), mesh.vertexCount()).size(); ++i) {
            mesh.normals.push_back(vectorAt(normals[i], indexPath(memberPath(path, "normals"), i)));
        }
    } else {
        makeNormals(mesh);
    }
    // Every vertex starts at uv (0, 0), so a mesh without uvs still has one uv entry per vertex.
    mesh.uvs.assign(mesh.vertexCount(), { 0, 0 });
    if (const json& uvs = memberOf(value, "uvs"); !uvs.is_null()) {
        for (std::size_t i = 0; i < vertexArrayAt(uvs, memberPath(path, "uvs"), mesh.vertexCount()).size();
             ++i) {
            mesh.uvs[i] = floatsAt<2>(uvs[i], indexPath(memberPath(path, "uvs"), i));
        }
    }
    return mesh;
}

void scaleUvs(GeometryFile& mesh, const json& value, const std::string& path)
{
    // Applies to both forms: [2, 3] turns a uv of (0.5, 1) into (1, 3), repeating the texture
    // twice along u and three times along v.
    const std::array<float, 2> scale = floatsAt<2>(value, path);
    for (std::array<float, 2>& uv : mesh.uvs) {
        uv[0] *= scale[0];
        uv[1] *= scale[1];
    }
}

void weightsAt(MeshDescription& mesh, const json& value, const std::string& path)
{
    // The object form records only an axis index, by offset from 'x', and leaves geometry.weights
    // empty and weightCount unchanged, so geometryJson writes no weights for it.
    if (value.is_object()) {
        requireMembers(value, path, { "along" });
        const json& along = memberOf(value, "along");
        const std::string axis = along.is_string() ? along.get<std::string>() : "";
        if (axis != "x" && axis != "y" && axis != "z") {
            failAt(memberPath(path, "along"), "expected \"x\", \"y\" or \"z\"");
        }
        mesh.weightAxis = axis[0] - 'x';
        return;
    }
    GeometryFile& geometry = mesh.geometry;
    // Per-vertex weights must match the mesh's final vertex count; for a primitive that is the
    // number its builder produced, not any number written in the JSON.
    for (std::size_t i = 0; i < vertexArrayAt(value, path, geometry.vertexCount()).size(); ++i) {
        geometry.weights.push_back(floatsAt<3>(value[i], indexPath(path, i)));
    }
    // A weightCount of 3 marks the geometry as carrying weights, and geometryJson writes them only
    // in that case.
    geometry.weightCount = 3;
}

ordered_json rowsJson(const std::vector<D3DXVECTOR3>& rows)
{
    ordered_json out = ordered_json::array();
    for (const D3DXVECTOR3& row : rows) {
        out.push_back(vectorJson(row));
    }
    return out;
}

// Each inner array becomes a JSON array of its N floats, so uvs print as [u, v] and weights as
// [w0, w1, w2].
template <std::size_t N> ordered_json rowsJson(const std::vector<std::array<float, N>>& rows)
{
    ordered_json out = ordered_json::array();
    for (const std::array<float, N>& row : rows) {
        ordered_json entry = ordered_json::array();
        for (const float value : row) {
            entry.push_back(floatJson(value));
        }
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace

MeshDescription meshAt(const json& value, const std::string& path)
{
    if (!value.is_object()) {
        failAt(path, "expected a mesh: {\"primitive\": ...} or {\"positions\": ..., \"indices\": ...}");
    }
    MeshDescription mesh;
    // The presence of "primitive", whatever its value, selects the generated form; otherwise the
    // object is read as inline and must have positions and indices.
    mesh.geometry = value.contains("primitive") ? primitiveAt(value, path) : inlineAt(value, path);
    // uv_scale and weights are read after the geometry exists because both act on its vertices:
    // one scales their uvs, the other is matched to their count.
    if (const json& scale = memberOf(value, "uv_scale"); !scale.is_null()) {
        scaleUvs(mesh.geometry, scale, memberPath(path, "uv_scale"));
    }
    if (const json& weights = memberOf(value, "weights"); !weights.is_null()) {
        weightsAt(mesh, weights, memberPath(path, "weights"));
    }
    return mesh;
}

ordered_json geometryJson(const GeometryFile& geometry)
{
    ordered_json out;
    out["positions"] = rowsJson(geometry.positions);
    out["normals"] = rowsJson(geometry.normals);
    out["uvs"] = rowsJson(geometry.uvs);
    if (geometry.weightCount == 3) {
        out["weights"] = rowsJson(geometry.weights);
    }
    // Indices go out as one flat array of 16-bit numbers, three per triangle, the same inline form
    // that meshAt reads back.
    out["indices"] = geometry.indices;
    return out;
}
