/*
 * Splits one imported mesh into drawable parts. splitMesh first gathers each vertex's bone
 * weights, then walks the triangles, reversing their winding and choosing the bones each one
 * needs. It places each triangle in the newest open part that still has room for its vertices,
 * triangles and bones, and opens a new part when none does. Parts number their vertices themselves
 * in 16 bits, so a vertex shared by triangles in two parts is written into both. Finally
 * PartWriter turns each part into geometry in the player's axes, with weights over the part's
 * bones.
 */
#include "import_mesh.h"

#include "mesh_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace {

struct Influence {
    unsigned bone;
    float weight;
};

using Influences = std::vector<Influence>; // largest first

std::vector<Influences> influencesOf(const aiMesh& mesh)
{
    // One list per vertex, empty for vertices no bone touches.
    std::vector<Influences> out(mesh.mNumVertices);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone& bone = *mesh.mBones[b];
        for (unsigned i = 0; i < bone.mNumWeights; ++i) {
            const aiVertexWeight& w = bone.mWeights[i];
            // Weights naming a vertex outside the mesh, or not above 0, are ignored.
            if (w.mVertexId < mesh.mNumVertices && w.mWeight > 0) {
                out[w.mVertexId].push_back({ b, w.mWeight });
            }
        }
    }
    for (Influences& list : out) {
        // The stable sort keeps bones of equal weight in bone order, so ties always pick the same
        // bones.
        std::stable_sort(list.begin(), list.end(),
            [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    }
    return out;
}

// The bones that move a triangle: all of its vertices' bones when they are few enough, else
// those with the largest summed weight.
std::vector<unsigned> triangleBones(const std::vector<Influences>& influences, const unsigned (&corner)[3])
{
    std::vector<Influence> sums;
    for (const unsigned v : corner) {
        for (const Influence& influence : influences[v]) {
            auto it = std::find_if(
                sums.begin(), sums.end(), [&](const Influence& s) { return s.bone == influence.bone; });
            if (it == sums.end()) {
                sums.push_back(influence);
            } else {
                it->weight += influence.weight;
            }
        }
    }
    std::stable_sort(
        sums.begin(), sums.end(), [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    std::vector<unsigned> bones;
    // Example: corners weighing A 0.6 and B 0.4; A 1; and C 0.5, D 0.3, E 0.2 sum to A 1.6, C 0.5,
    // B 0.4, D 0.3, E 0.2, so A, C, B and D are kept.
    for (std::size_t i = 0; i < sums.size() && i < partBoneLimit; ++i) {
        bones.push_back(sums[i].bone);
    }
    return bones;
}

struct OpenPart {
    std::vector<unsigned> bones;
    std::vector<unsigned> source; // part vertex -> mesh vertex
    std::unordered_map<unsigned, std::uint16_t> local;
    std::vector<std::uint16_t> indices;
};

std::vector<unsigned> unionOf(const std::vector<unsigned>& a, const std::vector<unsigned>& b)
{
    std::vector<unsigned> out = a;
    for (const unsigned bone : b) {
        if (std::find(out.begin(), out.end(), bone) == out.end()) {
            out.push_back(bone);
        }
    }
    return out;
}

bool fits(const OpenPart& part, const unsigned (&corner)[3], const std::vector<unsigned>& bones)
{
    // A triangle fits only if the part stays within the triangle limit, the bone union within
    // partBoneLimit, and the vertex limit counting only corners the part has not yet numbered.
    if (part.indices.size() / 3 + 1 > geometryTriangleLimit
        || unionOf(part.bones, bones).size() > partBoneLimit) {
        return false;
    }
    std::size_t added = 0;
    for (const unsigned v : corner) {
        added += part.local.count(v) ? 0 : 1;
    }
    return part.source.size() + added <= geometryVertexLimit;
}

void addTriangle(OpenPart& part, const unsigned (&corner)[3], const std::vector<unsigned>& bones)
{
    part.bones = unionOf(part.bones, bones);
    for (const unsigned v : corner) {
        // A corner seen before keeps its local number; a new one takes the next, equal to the
        // part's vertex count so far.
        const auto [it, added] = part.local.emplace(v, static_cast<std::uint16_t>(part.source.size()));
        if (added) {
            part.source.push_back(v);
        }
        part.indices.push_back(it->second);
    }
}

class PartWriter {
public:
    PartWriter(const aiMesh& mesh, const ModelAxes& axes, unsigned uvSet, MeshSplit& split)
        : mesh_(mesh)
        , axes_(axes)
        , uvs_(uvSet < AI_MAX_NUMBER_OF_TEXTURECOORDS ? mesh.mTextureCoords[uvSet] : nullptr)
        , split_(split)
    {
    }

    MeshPart write(const OpenPart& open, const std::vector<Influences>& influences) const
    {
        MeshPart part;
        part.bones = open.bones;
        GeometryFile& g = part.geometry;
        g.indices = open.indices;
        for (const unsigned v : open.source) {
            g.positions.push_back(axes_.point(mesh_.mVertices[v]));
            D3DXVECTOR3 normal = mesh_.mNormals ? axes_.direction(mesh_.mNormals[v]) : D3DXVECTOR3(0, 1, 0);
            D3DXVec3Normalize(&normal, &normal);
            g.normals.push_back(normal);
            g.uvs.push_back(uvs_ ? std::array<float, 2> { uvs_[v].x, uvs_[v].y } : std::array<float, 2> {});
            if (!open.bones.empty()) {
                g.weights.push_back(weightsOf(influences[v], open.bones));
            }
        }
        // Skinned parts carry three weight slots per vertex, rigid parts none.
        g.weightCount = open.bones.empty() ? 0 : 3;
        return part;
    }

private:
    // The vertex's weights on the part's bones, renormalised; at most four of them count.
    std::array<float, 3> weightsOf(const Influences& influences, const std::vector<unsigned>& bones) const
    {
        float full[partBoneLimit] = {};
        float total = 0;
        std::size_t kept = 0;
        for (const Influence& influence : influences) {
            const auto it = std::find(bones.begin(), bones.end(), influence.bone);
            // Influences arrive largest first, so the heaviest ones up to four are kept. A bone
            // outside the part, or any beyond the fourth, is counted as dropped.
            if (it == bones.end() || kept == partBoneLimit) {
                ++split_.droppedInfluences;
                continue;
            }
            full[it - bones.begin()] += influence.weight;
            total += influence.weight;
            ++kept;
        }
        // A vertex with no weight on the part's bones is counted and given wholly to the part's
        // first bone.
        if (!(total > 0)) {
            ++split_.unweightedVertices;
            full[0] = total = 1;
        }
        std::array<float, 3> slots {};
        // Only the first n - 1 bones get a slot, and the last bone takes the rest. For bones A, B,
        // C with A 0.5, B 0.3 and an outside D 0.2, the total is 0.8 and the slots are 0.625 and
        // 0.375.
        for (std::size_t k = 0; k + 1 < bones.size(); ++k) {
            slots[k] = full[k] / total;
        }
        return slots;
    }

    const aiMesh& mesh_;
    const ModelAxes& axes_;
    const aiVector3D* uvs_;
    MeshSplit& split_;
};

} // namespace

MeshSplit splitMesh(const aiMesh& mesh, const ModelAxes& axes, unsigned uvSet)
{
    MeshSplit split;
    const std::vector<Influences> influences
        = mesh.mNumBones > 0 ? influencesOf(mesh) : std::vector<Influences>(mesh.mNumVertices);
    std::vector<OpenPart> open;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3) {
            continue;
        }
        // Counter-clockwise in the model's right-handed axes is clockwise in the player's.
        const unsigned corner[3] = { face.mIndices[0], face.mIndices[2], face.mIndices[1] };
        if (corner[0] >= mesh.mNumVertices || corner[1] >= mesh.mNumVertices
            || corner[2] >= mesh.mNumVertices) {
            continue;
        }
        std::vector<unsigned> bones
            = mesh.mNumBones > 0 ? triangleBones(influences, corner) : std::vector<unsigned>();
        // A skinned triangle whose corners no bone weighs is still placed, moved by bone 0.
        if (mesh.mNumBones > 0 && bones.empty()) {
            bones.push_back(0);
        }
        // Newest first: the parts before it are mostly full.
        const auto it = std::find_if(
            open.rbegin(), open.rend(), [&](const OpenPart& part) { return fits(part, corner, bones); });
        addTriangle(it == open.rend() ? open.emplace_back() : *it, corner, bones);
    }
    // Parts are written only after every triangle is placed, since a part's bone list can grow
    // until then.
    const PartWriter writer(mesh, axes, uvSet, split);
    for (const OpenPart& part : open) {
        split.parts.push_back(writer.write(part, influences));
    }
    return split;
}
