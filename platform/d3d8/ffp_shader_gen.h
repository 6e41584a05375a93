#pragma once
// Fixed-function program generation: a compact key of the Direct3D state that shapes the
// program (vertex layout, the texture-stage cascade, texture kinds, alpha test, fog,
// specular, shading) and the GLSL 3.30 text made from it. Pure code: knows nothing of
// OpenGL objects or of the device; the program cache compiles what it returns.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d8/device_state.h"

namespace d3d8 {

// What a stage's texture is, as the program samples it.
enum class TextureKind : std::uint8_t {
    None,      // nothing bound: the stage's texture reads as opaque white
    Flat,      // 2D texture
    Cube,
    Shadow16,  // depth texture: compared, z in units of 2^16 - 1
    Shadow24,  // depth texture: compared, z in units of 2^24 - 1
};

struct StageKey {
    std::uint8_t colorOp = 0;  // 0 past the last enabled stage
    std::uint8_t colorArg[3] = {};
    std::uint8_t alphaOp = 0;
    std::uint8_t alphaArg[3] = {};
    std::uint8_t texCoordIndex = 0;
    std::uint8_t texGen = 0;          // D3DTSS_TCI_* >> 16: 0 reads the vertex's set
    std::uint8_t transformCount = 0;  // D3DTTFF_COUNT1..4: through TEXTURE<n>; 0 untouched
    std::uint8_t projectedCount = 0;  // component count divided through; 0 when not projected
    TextureKind texture = TextureKind::None;
    std::uint8_t resultTemp = 0;
};

// Where the fog factor of a pixel comes from.
enum class FogSource : std::uint8_t {
    None,
    Specular,  // the vertex's specular alpha as the vertex or lighting leaves it
    Vertex,    // fogMode's equation on the camera-space depth, into the specular alpha
    Table,     // fogMode's equation on the depth per pixel (vFogDepth)
    Shader,    // a vertex shader's oFog (vFogDepth)
};

// Every member is a byte, so the key has no padding and compares and hashes as bytes.
struct FfpKey {
    std::uint8_t preTransformed = 0;
    std::uint8_t hasDiffuse = 0;
    std::uint8_t hasSpecular = 0;
    std::uint8_t texSetCount = 0;
    std::array<std::uint8_t, 8> texSetSize{};  // floats per coordinate set
    std::array<StageKey, kStageCount> stages{};
    std::uint8_t alphaFunc = 0;  // D3DCMPFUNC; 0 when the alpha test is off
    FogSource fog = FogSource::None;
    std::uint8_t fogMode = 0;  // D3DFOGMODE of Vertex and Table fog; 0 otherwise
    std::uint8_t specularAdd = 0;
    std::uint8_t flatShade = 0;
    std::uint8_t hasPointSize = 0;  // the vertex carries its point size (D3DFVF_PSIZE)
    std::uint8_t pointSprite = 0;   // a point list drawn with POINTSPRITEENABLE
    // The transformed pipeline (preTransformed == 0).
    std::uint8_t blendWeights = 0;   // weights read from the vertex; blendWeights + 1 matrices
    std::uint8_t vertexWeights = 0;  // weights the vertex carries (attribute 11)
    std::uint8_t hasNormal = 0;
    std::uint8_t normalize = 0;
    std::uint8_t lighting = 0;
    std::uint8_t localViewer = 0;
    std::uint8_t rangeFog = 0;
    std::uint8_t pointScale = 0;  // POINTSCALEENABLE
    // D3DMCS_* of diffuse, ambient, specular, emissive, already resolved to MATERIAL where the
    // vertex lacks the colour or COLORVERTEX is off.
    std::array<std::uint8_t, 4> materialSource{};
    std::array<std::uint8_t, 8> lightType{};  // D3DLIGHTTYPE of each enabled light; 0 off

    bool operator==(const FfpKey& other) const;
    // One line naming every non-default field, for debugging.
    std::string describe() const;
};

struct FfpKeyHash {
    std::size_t operator()(const FfpKey& key) const;
};

// The kind of texture bound to each stage; the device fills it from the bound objects.
using StageTextureKinds = std::array<TextureKind, kStageCount>;

// The key for drawing vertices of this FVF code with this state.
FfpKey makeFfpKey(const DeviceState& state, DWORD fvf, const StageTextureKinds& textures);

// Marks a key as drawing point sprites: every stage reads the sprite's own coordinates, which
// are final (no projective divide).
void usePointSprites(FfpKey& key);

// The sprite coordinates as a vec4 GLSL expression for the fragment halves: (0, 0) at the
// sprite's top-left, (1, 1) at its bottom-right, then 0 and 1.
std::string pointSpriteCoordinate();

// The key of the pixel half when a vertex shader replaces the vertex half: the texture
// stages, alpha test, fog, specular add and shading; every vertex field stays zero.
FfpKey makeShaderFfpKey(const DeviceState& state, const StageTextureKinds& textures);

// Texture stages a pixel shader can sample (ps.1.4 has six, earlier versions four).
constexpr DWORD kPixelShaderStages = 6;

// The key when a pixel shader replaces the stages: the vertex half's fields as makeFfpKey (or
// makeShaderFfpKey under a vertex shader) gives them; stages 0-5 all in use, each with its
// coordinates and texture kind; fog, alpha test and shading for the epilogue.
FfpKey makePixelShaderFfpKey(const DeviceState& state, DWORD fvf, bool vertexShader,
                             const StageTextureKinds& textures);

struct FfpSource {
    std::string vertex;
    std::string fragment;
};

// Uniform and attribute names the generated programs use: attributes at fixed locations
// (position 0, diffuse 1, specular 2, coordinate set n at 3 + n, blend weights 11, normal 12,
// point size 13),
// "uWorldView" / "uNormalMat" (arrays of 4: world matrix n times view, and its inverse
// transpose), "uProj", "uTexMat" (array of 8), "uDepthRange" (viewport MinZ, MaxZ),
// "uMaterial" (diffuse, ambient, specular, emissive), "uPower", "uAmbient", light arrays
// "uLightDiffuse", "uLightSpecular", "uLightAmbient", "uLightPos" (view space),
// "uLightDir" (view space, towards the light), "uLightAtten" (range, a0, a1, a2),
// "uLightSpot" (cos theta/2, cos phi/2, falloff), samplers "uTex<n>",
// "uTFactor" (vec4), "uViewport" (x, y, width, height of the viewport in pixels),
// "uAlphaRef" (0..255), "uFogColor" (vec4), "uFogParams" (start, end, density),
// "uPointSize" (POINTSIZE, then the lower and upper clamp in pixels), "uPointScale" (POINTSCALE
// A, B, C),
// "uBumpMat<n>" (mat2, column-major from BUMPENVMAT00/01/10/11) and "uBumpLum<n>" (scale,
// offset).
FfpSource generateFfpSource(const FfpKey& key);
std::string ffpVertexSource(const FfpKey& key);
std::string ffpFragmentSource(const FfpKey& key);

// The statement placing a Direct3D clip-space position (a vec4 expression) in gl_Position:
// the viewport's depth range, rows running downwards and Direct3D's pixel centres. Needs the
// uniforms "uViewport" and "uDepthRange". Shared by the fixed-function and shader vertex halves.
std::string glPositionFromClip(const std::string& clip);

// The end of every fragment half, fixed-function or pixel shader: fog, then the alpha test, then
// the output, as Direct3D 8 applies them after the pixel shader too. The statements read the
// pixel colour from a vec4 variable `current` and the varyings vSpecular (vertex fog factor of
// the fixed-function vertex half) and vFogDepth (depth for table fog, or a vertex shader's oFog),
// which the fragment text must declare. fragmentEpilogueDeclarations() declares the uniforms
// they use ("uAlphaRef", "uFogColor", "uFogParams") and the output "fragColor".
std::string fragmentEpilogueDeclarations();
std::string fragmentEpilogue(const FfpKey& key);

}  // namespace d3d8
