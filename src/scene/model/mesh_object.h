#pragma once
// The drawable objects that carry surfaces: rigid meshes and meshes skinned by up to four
// bone objects (both drawn from the shared geometry buffers), and sprites, quads that always
// face the camera. Also the vertex-processing state blocks and the camera-facing basis that
// sprites, particles and beams share.
#include "platform/d3d8/d3d8.h"
#include "scene/model/scene_object.h"
#include "services/state_block_cache.h"

#include <string>
#include <vector>

struct GeometryEntry;
struct LightConstantBlock;

constexpr DWORD plainMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;     // 0x112, 32 bytes
constexpr DWORD blendedMeshFvf = D3DFVF_XYZB3 | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x11A, 44 bytes

// A vertex of FVF 0x112, as sprites, particles and beams draw them.
struct SceneVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u, v;
};
static_assert(sizeof(SceneVertex) == 32);

// World-space unit vectors of the current view, refreshed by the renderer per view.
struct BillboardBasis {
    D3DXVECTOR3 right;
    D3DXVECTOR3 down;
    D3DXVECTOR3 towardViewer;
};
extern BillboardBasis billboardBasis;
void computeBillboardBasis(const D3DXMATRIX& view);

// Six blocks: 0 plain, 1-4 skinned with that many bones, 5 vertex shaders.
class VertexProcessingStates final : public StateBlockCache {
public:
    static VertexProcessingStates& instance();

private:
    VertexProcessingStates() = default;
    void record() override;
};

// Sets c0-c19 and the material's shader for n bones (0: rigid); false when the material has
// no shader for that count.
bool bindVertexShader(const Material& material, int boneCount, const LightConstantBlock& block,
                      const D3DXMATRIX* matrices);

class MeshObject final : public RenderableObject {
public:
    void draw() override;
    void bindGeometry() override;
    bool viewDepth(const D3DXMATRIX& view, const D3DXMATRIX& projection, float& depth) override;

    std::string geometryName;
    GeometryEntry* geometry = nullptr;
};

struct Bone {
    SceneObject* node = nullptr;
    D3DXMATRIX offset;
};

class SkinnedMeshObject final : public RenderableObject {
public:
    // A skinned mesh has no transform track of its own in the scene file; its bones move it.
    void animate(std::int32_t timeMs, ID3DXMatrixStack* stack) override;
    void draw() override;
    void bindGeometry() override;
    bool viewDepth(const D3DXMATRIX& view, const D3DXMATRIX& projection, float& depth) override;

    // B[i] = offset of bone i x world of its node, identity past the bones.
    void boneMatrices(D3DXMATRIX (&out)[4]) const;

    std::string geometryName;
    GeometryEntry* geometry = nullptr;
    std::vector<Bone> bones;  // at most four
};

class SpriteObject final : public RenderableObject {
public:
    void draw() override;

    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
};
