#pragma once
// The geometry file as a record: one indexed triangle list with positions, normals, one
// texture-coordinate set and, for skinned meshes, three blend weights per vertex. The one
// reader of the format (the player's geometry loader) and its writer (lf-scene).
#include "platform/d3dx8/math.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr std::uint32_t geometryFileMagic = 0x4D4F4547;  // "GEOM"
constexpr std::uint16_t geometryFileVersion = 0x0240;
constexpr std::size_t geometryHeaderSize = 11;

struct GeometryFile {
    std::uint8_t weightCount = 0;  // 0 plain, 3 blended
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<float, 3>> weights;  // blended only
    std::vector<std::uint16_t> indices;          // 3 per triangle

    std::size_t vertexCount() const { return positions.size(); }
};

// Raises "Unknown geometry file format \"<name>\"", "Unsupported number of weights in
// geometry file \"<name>\"" or "Damaged data" (short file, or an index past the vertices).
GeometryFile readGeometryFile(std::span<const std::uint8_t> bytes, const std::string& name);
std::vector<std::uint8_t> writeGeometryFile(const GeometryFile& file);
