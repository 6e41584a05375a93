// The geometry file codec: plain and blended geometries written and read back, the field order
// of the header, and every refusal.
#include "scene_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares the weight count, then every position, normal and texture pair by index, reporting the
// first index that differs, then the weight and index arrays whole.
void expectSame(const GeometryFile& a, const GeometryFile& b)
{
    EXPECT_EQ(a.weightCount, b.weightCount);
    ASSERT_EQ(a.vertexCount(), b.vertexCount());
    for (std::size_t i = 0; i < a.vertexCount(); ++i) {
        EXPECT_TRUE(a.positions[i] == b.positions[i]) << i;
        EXPECT_TRUE(a.normals[i] == b.normals[i]) << i;
        EXPECT_EQ(a.uvs[i], b.uvs[i]) << i;
    }
    EXPECT_EQ(a.weights, b.weights);
    EXPECT_EQ(a.indices, b.indices);
}

TEST(GeometryFile, WrittenAndReadBack)
{
    for (const bool weighted : {false, true}) {
        const GeometryFile g = test::geometry(5, weighted);
        const std::vector<std::uint8_t> bytes = writeGeometryFile(g);
        // An 11-byte header, then 32 bytes per plain vertex (3 position, 3 normal and 2 texture
        // floats) or 44 with three weights, then 2 bytes for each of the 9 indices.
        EXPECT_EQ(bytes.size(), 11 + 5 * (weighted ? 44 : 32) + 9 * 2u);
        expectSame(readGeometryFile(bytes, "g.geo"), g);
    }
}

TEST(GeometryFile, HeaderAndArraysInFileOrder)
{
    BlockBytes b;
    // Header: magic, version, 3 vertices, weight count 3, one triangle; then positions, normals,
    // texture pairs, weights and the 3 indices, in that order.
    b.u32(geometryFileMagic).u16(geometryFileVersion).u16(3).u8(3).u16(1);
    b.vec({1, 2, 3}).vec({4, 5, 6}).vec({7, 8, 9});
    b.vec({0, 0, 1}).vec({0, 1, 0}).vec({1, 0, 0});
    b.f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).f32(0.5f).f32(0.6f);
    b.vec({1, 0, 0}).vec({0, 1, 0}).vec({0, 0, 1});
    b.u16(2).u16(0).u16(1).u8(0xAB);  // a trailing byte is ignored
    const GeometryFile g = readGeometryFile(b.bytes, "tri.geo");
    EXPECT_EQ(g.positions[2].x, 7.0f);
    EXPECT_EQ(g.normals[1].y, 1.0f);
    EXPECT_EQ(g.uvs[2][1], 0.6f);
    EXPECT_EQ(g.weights[2][2], 1.0f);
    EXPECT_EQ(g.indices, (std::vector<std::uint16_t>{2, 0, 1}));
}

TEST(GeometryFile, Failures)
{
    const std::vector<std::uint8_t> good = writeGeometryFile(test::geometry(4));
    // changed overwrites one byte of a good 4-vertex file and cut truncates it: byte 0 lies in the
    // magic, byte 4 in the version, and byte 8 is the weight count.
    auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string failure;
    } cases[] = {
        {"header cut short", cut(10), "Damaged data"},
        {"magic", changed(0, 'g'), "Unknown geometry file format \"g.geo\""},
        {"version", changed(4, 0x41), "Unknown geometry file format \"g.geo\""},
        {"two weights", changed(8, 2), "Unsupported number of weights in geometry file \"g.geo\""},
        {"arrays cut short", cut(11 + 4 * 32), "Damaged data"},
        {"indices cut short", cut(good.size() - 1), "Damaged data"},
        {"index past the vertices", changed(good.size() - 2, 4), "Damaged data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { readGeometryFile(c.bytes, "g.geo"); }), c.failure) << c.what;
    }
}

TEST(GeometryFile, WriterRefusesWhatCannotReadBack)
{
    GeometryFile missingNormal = test::geometry(4);
    missingNormal.normals.pop_back();
    GeometryFile badIndex = test::geometry(4);
    badIndex.indices[1] = 4;
    GeometryFile partTriangle = test::geometry(4);
    partTriangle.indices.pop_back();
    GeometryFile tooLarge = test::geometry(3);
    tooLarge.positions.resize(0x10000);
    // The writer refuses a missing normal, an index equal to the vertex count, an index count that
    // is not a multiple of three, and 65,536 vertices, one more than a 16-bit count holds.
    for (const GeometryFile& g : {missingNormal, badIndex, partTriangle, tooLarge}) {
        EXPECT_NE(failureOf([&] { writeGeometryFile(g); }), "no failure");
    }
}

} // namespace
