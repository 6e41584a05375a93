#pragma once
// A model's triangle mesh as geometry files the player can draw: positions and normals in the
// player's axes, one texture-coordinate set, triangles turned clockwise (the player's front
// faces), split into parts of at most 65535 vertices and 65535 triangles. A skinned mesh keeps
// the four largest weights of each vertex, renormalised, and is split further so that each
// part is moved by at most four bones (each vertex then weighs exactly its part's bones: bone
// k < n - 1 in weight slot k, the last bone takes the rest).
#include "import_axes.h"
#include "scene/files/geometry_file.h"

#include <assimp/mesh.h>

#include <cstddef>
#include <vector>

constexpr std::size_t partBoneLimit = 4;

struct MeshPart {
    GeometryFile geometry;
    std::vector<unsigned> bones; // indices into the mesh's bones; empty for a rigid part
};

struct MeshSplit {
    std::vector<MeshPart> parts;
    std::size_t droppedInfluences = 0; // vertex weights beyond what a part's bones can carry
    std::size_t unweightedVertices = 0; // skinned vertices no bone moved, given to one bone
};

// `uvSet` picks the texture coordinates (none: all 0). Faces other than triangles are skipped.
MeshSplit splitMesh(const aiMesh& mesh, const ModelAxes& axes, unsigned uvSet);
