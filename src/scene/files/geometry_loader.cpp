// SceneLibrary::loadGeometries: every geometry file the scenes named, read once and packed into
// as few shared vertex and index buffers (write-only, managed pool) as the device's limits
// allow; then every renderable object of every scene binds to its entry. Geometries are packed
// sorted by vertex format and size: a vertex buffer holds one format, and an index buffer may
// hold both formats when they share the vertex-processing usage. A geometry larger than the
// limits still gets a buffer of its own size.
#include "scene/model/scene_library.h"

#include "common/text_failure.h"
#include "data/data_archive.h"
#include "display/display_context.h"
#include "platform/d3dx8/math.h"
#include "platform/win32/debug_output.h"
#include "scene/files/geometry_file.h"
#include "scene/model/mesh_object.h"
#include "scene/model/scene.h"
#include "services/error_log.h"
#include "services/progress_report.h"
#include "services/singletons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace {

// One geometry on its way into the buffers; a sentinel has no entry.
struct PackedGeometry {
    GeometryEntry* entry = nullptr;
    UINT vertexCount = 0;
    UINT indexCount = 0;
    DWORD fvf = 0;
    std::vector<float> vertices;  // interleaved in the buffer's layout
    std::vector<std::uint16_t> indices;
};

const char* processing(DWORD usage)
{
    return usage != 0 ? "SW" : "HW";
}

// Positions, (blend weights,) normals and uvs per vertex, as the FVF lays them out.
std::vector<float> interleave(const GeometryFile& file)
{
    const bool blended = file.weightCount == 3;
    const std::size_t n = file.vertexCount();
    std::vector<float> out(n * (blended ? 11 : 8));
    float* v = out.data();
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(v, &file.positions[i], 12);
        v += 3;
        if (blended) {
            std::memcpy(v, file.weights[i].data(), 12);
            v += 3;
        }
        std::memcpy(v, &file.normals[i], 12);
        std::memcpy(v + 3, file.uvs[i].data(), 8);
        v += 5;
    }
    return out;
}

// `fetched` holds the archive names taken so far. The archive looks names up lower-cased, so a
// second name that differs only in case would find the file already taken (empty): it is named
// as a file that cannot be loaded instead of read as damaged data.
PackedGeometry loadGeometry(const std::string& name, GeometryEntry& entry, std::set<std::string>& fetched)
{
    std::vector<std::uint8_t> bytes;
    if (!fetched.insert(fetchName(name)).second || !dataArchive->fetch(name, bytes))
        raiseFailure("Cannot load geometry file \"" + name + "\"");
    GeometryFile file = readGeometryFile(bytes, name);
    PackedGeometry g;
    g.entry = &entry;
    g.vertexCount = static_cast<UINT>(file.vertexCount());
    g.indexCount = static_cast<UINT>(file.indices.size());
    g.fvf = file.weightCount == 3 ? blendedMeshFvf : plainMeshFvf;
    g.vertices = interleave(file);
    g.indices = std::move(file.indices);
    entry.vertexCount = g.vertexCount;
    entry.indexCount = g.indexCount;
    entry.fvf = g.fvf;
    D3DXVECTOR3 centre;
    float radius = 0.0f;
    D3DXComputeBoundingSphere(g.vertices.data(), g.vertexCount, g.fvf, &centre, &radius);
    entry.boundingRadius = radius + std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)});
    return g;
}

// The walk over the sorted geometries: open vertex and index batches grow until the next
// geometry would pass a limit or needs another format, then become one buffer each.
class BufferPacker {
public:
    BufferPacker(SceneLibrary& library, DWORD plainUsage, DWORD blendedUsage, UINT vertexLimit, UINT indexLimit)
        : library(library), plainUsage(plainUsage), blendedUsage(blendedUsage), vertexLimit(vertexLimit),
          indexLimit(indexLimit)
    {
    }

    void pack(std::vector<PackedGeometry>& records);

private:
    void createVertexBuffer(std::size_t end, DWORD usage);
    void createIndexBuffer(std::size_t end, DWORD usage);

    SceneLibrary& library;
    const DWORD plainUsage, blendedUsage;
    const UINT vertexLimit, indexLimit;
    std::vector<PackedGeometry>* records = nullptr;
    std::size_t vertexFirst = 0, indexFirst = 0;  // first record of each open batch
    UINT openVertices = 0, openIndices = 0;
    DWORD openFvf = 0;
};

void BufferPacker::pack(std::vector<PackedGeometry>& sorted)
{
    records = &sorted;
    const PackedGeometry& first = sorted.front();
    openVertices = first.vertexCount;
    openIndices = first.indexCount;
    openFvf = first.fvf;
    if (first.entry) {
        first.entry->baseVertex = 0;
        first.entry->startIndex = 0;
    }
    for (std::size_t k = 1; k < sorted.size(); ++k) {
        const PackedGeometry& r = sorted[k];
        // Sums in 64 bits: the sentinel's counts sit just past the limits.
        const bool newVertexBatch = std::uint64_t{openVertices} + r.vertexCount > vertexLimit || r.fvf != openFvf;
        const bool newIndexBatch = std::uint64_t{openIndices} + r.indexCount > indexLimit ||
                                   (r.fvf != openFvf && plainUsage != blendedUsage);
        if (r.entry) {
            r.entry->baseVertex = newVertexBatch ? 0 : openVertices;
            r.entry->startIndex = newIndexBatch ? 0 : openIndices;
        }
        // Both buffers made in one step take the usage of the vertex batch that closes.
        const DWORD usage = openFvf == plainMeshFvf ? plainUsage : blendedUsage;
        if (newVertexBatch) {
            createVertexBuffer(k, usage);
            vertexFirst = k;
            openVertices = r.vertexCount;
            openFvf = r.fvf;
        } else {
            openVertices += r.vertexCount;
        }
        if (newIndexBatch) {
            createIndexBuffer(k, usage);
            indexFirst = k;
            openIndices = r.indexCount;
        } else {
            openIndices += r.indexCount;
        }
    }
}

// A batch without vertices (or indices) gets no buffer: the device refuses a length of 0, and
// geometries without triangles draw nothing.
void BufferPacker::createVertexBuffer(std::size_t end, DWORD usage)
{
    if (openVertices == 0)
        return;
    const UINT stride = D3DXGetFVFVertexSize(openFvf);
    IDirect3DVertexBuffer8* buffer = nullptr;
    const HRESULT hr = d3dDevice->CreateVertexBuffer(stride * openVertices, usage | D3DUSAGE_WRITEONLY, openFvf,
                                                     D3DPOOL_MANAGED, &buffer);
    if (failedResult(hr, "CreateVertexBuffer"))
        raiseFailure("Error creating vertex buffer");
    library.vertexBuffers.push_back(buffer);
    for (std::size_t k = vertexFirst; k < end; ++k)
        (*records)[k].entry->vertexBuffer = buffer;
    BYTE* data = nullptr;
    // A failed lock is logged and leaves the buffer unfilled.
    if (failedResult(buffer->Lock(0, 0, &data, 0), "VertexBuffer::Lock"))
        return;
    for (std::size_t k = vertexFirst; k < end; ++k) {
        const std::vector<float>& vertices = (*records)[k].vertices;
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(float));
        data += vertices.size() * sizeof(float);
    }
    buffer->Unlock();
}

void BufferPacker::createIndexBuffer(std::size_t end, DWORD usage)
{
    if (openIndices == 0)
        return;
    IDirect3DIndexBuffer8* buffer = nullptr;
    const HRESULT hr = d3dDevice->CreateIndexBuffer(2 * openIndices, usage | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                    D3DPOOL_MANAGED, &buffer);
    if (failedResult(hr, "CreateIndexBuffer"))
        raiseFailure("Error creating index buffer");
    library.indexBuffers.push_back(buffer);
    for (std::size_t k = indexFirst; k < end; ++k)
        (*records)[k].entry->indexBuffer = buffer;
    BYTE* data = nullptr;
    if (failedResult(buffer->Lock(0, 0, &data, 0), "IndexBuffer::Lock"))
        return;
    // Indices stay relative to their geometry; the base vertex of SetIndices places them.
    for (std::size_t k = indexFirst; k < end; ++k) {
        const std::vector<std::uint16_t>& indices = (*records)[k].indices;
        std::memcpy(data, indices.data(), indices.size() * 2);
        data += indices.size() * 2;
    }
    buffer->Unlock();
}

// The largest bone count of any scene, counting only counts above 1.
std::int32_t maxBones(const std::map<std::string, std::unique_ptr<Scene>>& scenes)
{
    std::int32_t most = 0;
    for (const auto& [name, scene] : scenes) {
        if (scene->maxBoneCount > 1)
            most = std::max(most, scene->maxBoneCount);
    }
    return most;
}

}  // namespace

void SceneLibrary::loadGeometries()
{
    DisplayContext& display = *displayContext;
    const std::int32_t bones = maxBones(scenes);
    // Blending with three or four matrices takes the processing of four.
    if (bones > 2)
        display.usageVP2 = display.usageVP4;
    const DWORD blendedUsage = bones < 3 ? display.usageVP2 : display.usageVP4;
    const std::string line = std::string("Lumenforge: VP ") + processing(display.usageVP) + ", VP2 " +
                             processing(display.usageVP2) + ", VP4 " + processing(display.usageVP4) +
                             ", ShaderVP " + processing(display.usageShaderVP) + ", MaxBones " +
                             std::to_string(bones) + ", BlendedVP " + processing(blendedUsage) + "\r\n";
    OutputDebugStringA(line.c_str());

    releaseBuffers();

    const D3DCAPS8& caps = display.caps;
    const UINT vertexLimit = std::min({caps.MaxPrimitiveCount, caps.MaxVertexIndex, DWORD{0xFFFF}});
    const UINT indexLimit = caps.MaxPrimitiveCount / 3;

    std::vector<PackedGeometry> records;
    records.reserve(geometries.size() + 1);
    std::set<std::string> fetched;
    std::size_t i = 0;
    for (auto& [name, entry] : geometries) {
        records.push_back(loadGeometry(name, entry, fetched));
        if (i % 4 == 0 && progressReport)
            progressReport->report(static_cast<int>(40 + i * 60 / geometries.size()));
        ++i;
    }
    std::stable_sort(records.begin(), records.end(), [](const PackedGeometry& a, const PackedGeometry& b) {
        return a.fvf != b.fvf ? a.fvf < b.fvf : a.vertexCount < b.vertexCount;
    });
    PackedGeometry& sentinel = records.emplace_back();
    sentinel.vertexCount = vertexLimit + 1;
    sentinel.indexCount = indexLimit + 1;
    BufferPacker(*this, display.usageVP, blendedUsage, vertexLimit, indexLimit).pack(records);

    for (const auto& [name, scene] : scenes) {
        for (RenderableObject* object : scene->opaqueObjects)
            object->bindGeometry();
        for (RenderableObject* object : scene->translucentObjects)
            object->bindGeometry();
    }
}
