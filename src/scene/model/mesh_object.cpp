// Rigid and skinned meshes drawn from the shared geometry buffers, with the vertex-shader
// registers c0-c19 their shaders read and the view test the renderer culls by.
#include "scene/model/mesh_object.h"

#include "common/identity_matrix.h"
#include "scene/model/material.h"
#include "scene/model/scene_library.h"
#include "services/singletons.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr UINT plainStride = 32;
constexpr UINT blendedStride = 44;
// Only four world matrices and vertex-blend blocks exist: further bones are not drawn.
constexpr std::size_t maxBones = 4;

GeometryEntry* findGeometry(const std::string& name)
{
    return sceneLibrary ? sceneLibrary->findGeometry(name) : nullptr;
}

void drawGeometry(const GeometryEntry& geometry, UINT stride)
{
    d3dDevice->SetStreamSource(0, geometry.vertexBuffer, stride);
    d3dDevice->SetIndices(geometry.indexBuffer, geometry.baseVertex);
    d3dDevice->DrawIndexedPrimitive(
        D3DPT_TRIANGLELIST, 0, geometry.vertexCount, geometry.startIndex, geometry.indexCount / 3);
}

// One placement (a world or bone matrix) seen from the view: its view-space position and
// the reach of the bounding radius under it.
struct ViewPlacement {
    D3DXVECTOR4 position;
    float reach = 0.0f;
};

ViewPlacement placeInView(const D3DXMATRIX& placement, const D3DXMATRIX& view, float radius)
{
    ViewPlacement placed;
    const D3DXVECTOR3 origin(placement._41, placement._42, placement._43);
    D3DXVec3Transform(&placed.position, &origin, &view);
    const D3DXVECTOR3 corner(radius, radius, radius);
    D3DXVECTOR3 reach;
    D3DXVec3TransformNormal(&reach, &corner, &placement);
    placed.reach = D3DXVec3Length(&reach);
    return placed;
}

// Behind the near limit, or wholly beside the view cone.
bool outsideView(const ViewPlacement& placed, const D3DXMATRIX& projection)
{
    const D3DXVECTOR4& v = placed.position;
    const float l = placed.reach;
    return v.z + l < 1.0f || std::fabs(v.x) - l > v.z / projection._11
        || std::fabs(v.y) - l > v.z / projection._22;
}

void markUsage(Material* material, std::uint32_t bit)
{
    if (material)
        material->usageMask |= bit;
}

} // namespace

bool bindVertexShader(
    const Material& material, int boneCount, const LightConstantBlock& block, const D3DXMATRIX* matrices)
{
    const DWORD shader = boneCount == 0 ? material.vertexShader
                                        : material.skinnedShader[static_cast<std::size_t>(boneCount)];
    if (shader == 0)
        return false;
    D3DXMATRIX registers[5]; // c0-c19, zero where no bone fills them
    for (int i = 0; i < std::max(boneCount, 1); ++i)
        D3DXMatrixTranspose(&registers[i], &matrices[i]);
    D3DXMATRIX worldViewProjection;
    D3DXMatrixMultiply(&worldViewProjection, &matrices[0], &block.transform);
    D3DXMatrixTranspose(&registers[4], &worldViewProjection);
    d3dDevice->SetVertexShaderConstant(0, registers, 20);
    VertexProcessingStates::instance().apply(5);
    d3dDevice->SetVertexShader(shader);
    return true;
}

void MeshObject::draw()
{
    if (!geometry || geometry->fvf != plainMeshFvf)
        return;
    if (!material || !bindVertexShader(*material, 0, lightConstantBlock, &world)) {
        d3dDevice->SetTransform(D3DTS_WORLD, &world);
        VertexProcessingStates::instance().apply(0);
        d3dDevice->SetVertexShader(plainMeshFvf);
    }
    drawGeometry(*geometry, plainStride);
}

void MeshObject::bindGeometry()
{
    geometry = findGeometry(geometryName);
    markUsage(material, 1u);
}

bool MeshObject::viewDepth(const D3DXMATRIX& view, const D3DXMATRIX& projection, float& depth)
{
    if (!geometry)
        return false;
    const ViewPlacement placed = placeInView(world, view, geometry->boundingRadius);
    depth = placed.position.z;
    if (outsideView(placed, projection))
        return false;
    depth = placed.position.z - placed.reach;
    return true;
}

void SkinnedMeshObject::animate(std::int32_t, ID3DXMatrixStack*)
{
    // The scene file gives a skinned mesh no transform of its own: its bones place it, so the
    // parent's matrix stays as it is.
}

void SkinnedMeshObject::boneMatrices(D3DXMATRIX (&out)[4]) const
{
    const std::size_t n = std::min(bones.size(), maxBones);
    for (std::size_t i = 0; i < maxBones; ++i) {
        // A bone without a node stands at its offset.
        if (i < n && bones[i].node)
            D3DXMatrixMultiply(&out[i], &bones[i].offset, &bones[i].node->world);
        else
            out[i] = i < n ? bones[i].offset : identityMatrix;
    }
}

void SkinnedMeshObject::draw()
{
    if (!geometry || geometry->fvf != blendedMeshFvf)
        return;
    const int n = static_cast<int>(std::min(bones.size(), maxBones));
    D3DXMATRIX b[4];
    boneMatrices(b);
    if (!material || !bindVertexShader(*material, n, lightConstantBlock, b)) {
        for (DWORD i = 0; i < 4; ++i)
            d3dDevice->SetTransform(D3DTS_WORLDMATRIX(i), &b[i]);
        VertexProcessingStates::instance().apply(static_cast<std::size_t>(n));
        d3dDevice->SetVertexShader(blendedMeshFvf);
    }
    drawGeometry(*geometry, blendedStride);
}

void SkinnedMeshObject::bindGeometry()
{
    geometry = findGeometry(geometryName);
    markUsage(material, 1u << std::min(bones.size(), maxBones));
}

bool SkinnedMeshObject::viewDepth(const D3DXMATRIX& view, const D3DXMATRIX& projection, float& depth)
{
    const std::size_t n = std::min(bones.size(), maxBones);
    if (!geometry || n == 0)
        return false;
    D3DXMATRIX b[4];
    boneMatrices(b);
    bool visible = false;
    for (std::size_t i = 0; i < n; ++i) {
        const ViewPlacement placed = placeInView(b[i], view, geometry->boundingRadius);
        const float near = placed.position.z - placed.reach;
        depth = i == 0 ? near : std::min(depth, near);
        visible = visible || !outsideView(placed, projection);
    }
    return visible;
}
