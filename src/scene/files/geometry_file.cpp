/*
 * Reads and writes the little-endian geometry format: an 11-byte header (magic, version, 16-bit
 * vertex count, weight count, 16-bit triangle count), then positions, normals, uvs, weights when
 * there are three, and 16-bit indices. readGeometryFile refuses an unknown header, a weight count
 * other than 0 or 3, and any index past the vertices. writeGeometryFile first passes the record
 * through checkWritable, which holds it to the same rules and to the 16-bit counts, so every file
 * it writes reads back.
 */
#include "scene/files/geometry_file.h"

#include "common/text_failure.h"
#include "data/byte_reader.h"
#include "data/byte_writer.h"

#include <cstring>

namespace {

float floatAt(const std::uint8_t* p)
{
    // memcpy reinterprets the little-endian bits as a float without aliasing the integer.
    const std::uint32_t bits = readLe32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// n records of `Width` floats each, taken whole from the reader.
// Records are plain structs of floats, filled and read float by float.
template <std::size_t Width, typename Record>
void readFloats(ByteReader& reader, std::vector<Record>& records, std::size_t n)
{
    // The assert rules out padding, so float j of record i sits at float offset i*Width+j; two uv
    // records take 16 bytes as four floats.
    static_assert(sizeof(Record) == Width * sizeof(float));
    const std::span<const std::uint8_t> bytes = reader.readBytes(n * Width * 4);
    records.resize(n);
    auto* out = reinterpret_cast<unsigned char*>(records.data());
    for (std::size_t i = 0; i < n * Width; ++i) {
        const float value = floatAt(bytes.data() + 4 * i);
        std::memcpy(out + 4 * i, &value, 4);
    }
}

template <std::size_t Width, typename Record>
void appendFloats(std::vector<std::uint8_t>& out, const std::vector<Record>& records)
{
    static_assert(sizeof(Record) == Width * sizeof(float));
    const auto* values = reinterpret_cast<const unsigned char*>(records.data());
    // An empty vector writes nothing, which is how the weights of a plain geometry are left out.
    for (std::size_t i = 0; i < records.size() * Width; ++i) {
        float value;
        std::memcpy(&value, values + 4 * i, 4);
        appendF32(out, value);
    }
}

// What writeGeometryFile refuses, so that every file it writes reads back.
void checkWritable(const GeometryFile& file)
{
    // An empty geometry, with no vertices and no indices, passes every check.
    const std::size_t n = file.vertexCount();
    if (n > 0xFFFF) {
        raiseFailure("A geometry holds at most 65535 vertices");
    }
    if (file.indices.size() % 3 != 0 || file.indices.size() / 3 > 0xFFFF) {
        raiseFailure("A geometry holds whole triangles, at most 65535 of them");
    }
    if (file.weightCount != 0 && file.weightCount != 3) {
        raiseFailure("A geometry has 0 or 3 weights per vertex");
    }
    const std::size_t weights = file.weightCount == 3 ? n : 0;
    // Weights must be absent unless the count is 3, because appendFloats writes whatever the
    // vector holds.
    if (file.normals.size() != n || file.uvs.size() != n || file.weights.size() != weights) {
        raiseFailure("A geometry has one normal, one uv and its weights for every vertex");
    }
    for (const std::uint16_t index : file.indices) {
        if (index >= n) {
            raiseFailure("A geometry index lies past the vertices");
        }
    }
}

} // namespace

GeometryFile readGeometryFile(std::span<const std::uint8_t> bytes, const std::string& name)
{
    ByteReader reader(bytes.data(), bytes.size());
    // All header fields are read before the magic and version are checked.
    const std::uint32_t magic = reader.readU32();
    const std::uint16_t version = reader.readU16();
    const std::uint16_t vertexCount = reader.readU16();
    GeometryFile file;
    file.weightCount = reader.readU8();
    const std::uint16_t triangleCount = reader.readU16();
    if (magic != geometryFileMagic || version != geometryFileVersion) {
        raiseFailure("Unknown geometry file format \"" + name + "\"");
    }
    if (file.weightCount != 0 && file.weightCount != 3) {
        raiseFailure("Unsupported number of weights in geometry file \"" + name + "\"");
    }
    // Each vertex takes 32 bytes, or 44 with weights; a plain file of 100 vertices and 50
    // triangles is 11 + 3200 + 300 = 3511 bytes. Bytes after the indices are not read.
    readFloats<3>(reader, file.positions, vertexCount);
    readFloats<3>(reader, file.normals, vertexCount);
    readFloats<2>(reader, file.uvs, vertexCount);
    if (file.weightCount == 3) {
        readFloats<3>(reader, file.weights, vertexCount);
    }
    const std::size_t indexCount = 3 * std::size_t{triangleCount};
    const std::span<const std::uint8_t> indexBytes = reader.readBytes(indexCount * 2);
    file.indices.resize(indexCount);
    for (std::size_t i = 0; i < indexCount; ++i) {
        file.indices[i] = readLe16(indexBytes.data() + 2 * i);
        // Our choice: an index past the vertices would draw outside this geometry's range of
        // the shared buffer, so such a file is refused as damaged.
        if (file.indices[i] >= vertexCount) {
            raiseFailure("Damaged data");
        }
    }
    return file;
}

std::vector<std::uint8_t> writeGeometryFile(const GeometryFile& file)
{
    checkWritable(file);
    std::vector<std::uint8_t> out;
    // 44 bytes per vertex is the blended size, so the reservation covers either kind.
    out.reserve(geometryHeaderSize + file.vertexCount() * 44 + file.indices.size() * 2);
    appendLe32(out, geometryFileMagic);
    appendLe16(out, geometryFileVersion);
    appendLe16(out, static_cast<std::uint32_t>(file.vertexCount()));
    appendU8(out, file.weightCount);
    appendLe16(out, static_cast<std::uint32_t>(file.indices.size() / 3));
    appendFloats<3>(out, file.positions);
    appendFloats<3>(out, file.normals);
    appendFloats<2>(out, file.uvs);
    appendFloats<3>(out, file.weights);
    for (const std::uint16_t index : file.indices) {
        appendLe16(out, index);
    }
    return out;
}
