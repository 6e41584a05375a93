#include "platform/d3d8/ffp_shader_gen.h"

#include "platform/d3d8/fvf_layout.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace d3d8 {
namespace {

std::uint8_t setSize(DWORD fvf, DWORD set)
{
    switch ((fvf >> (16 + set * 2)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;
    }
}

bool validOp(DWORD op) { return op >= D3DTOP_DISABLE && op <= D3DTOP_LERP; }

bool isBump(std::uint8_t op) { return op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE; }

std::string argument(std::uint8_t arg)
{
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "diffuse"; break;
    case D3DTA_TEXTURE: base = "tex"; break;
    case D3DTA_TFACTOR: base = "uTFactor"; break;
    case D3DTA_SPECULAR: base = "specular"; break;
    case D3DTA_TEMP: base = "temp"; break;
    default: base = "current"; break;
    }
    if (arg & D3DTA_ALPHAREPLICATE)
        base = "vec4(" + base + ".a)";
    if (arg & D3DTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base;
}

// The operation on arguments x0, x1, x2 restricted to the channels `c` (".rgb" or ".a").
std::string operation(std::uint8_t op, const std::string& x, const std::string& c)
{
    const std::string a0 = x + "0" + c, a1 = x + "1" + c, a2 = x + "2" + c;
    switch (op) {
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " * (1.0 - " + a1 + ")";
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - tex.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a1 + " + " + x + "1.a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a1 + " * " + a2 + " + " + x + "1.a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - " + x + "1.a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(1.0 - " + a1 + ") * " + a2 + " + " + x + "1.a";
    case D3DTOP_DOTPRODUCT3:
        return (c == ".a" ? "" : "vec3(") + std::string("dot((") + x + "1.rgb - 0.5) * 2.0, (" + x +
               "2.rgb - 0.5) * 2.0)" + (c == ".a" ? "" : ")");
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;  // SELECTARG1, and operations ValidateDevice refuses
    }
}

std::string sample(const StageKey& stage, int s)
{
    const std::string sampler = "uTex" + std::to_string(s);
    switch (stage.texture) {
    case TextureKind::None:
        // A texture argument on a stage without a texture reads opaque white in its colour
        // (so texture x diffuse stays the diffuse colour, not its square) and the diffuse
        // alpha: the default stage setup draws untextured geometry in its vertex colour and
        // alpha.
        return "vec4(1.0, 1.0, 1.0, diffuse.a)";
    case TextureKind::Cube:
        return "texture(" + sampler + ", coord.xyz)";
    case TextureKind::Shadow16:
    case TextureKind::Shadow24: {
        const char* scale = stage.texture == TextureKind::Shadow16 ? "65535.0" : "16777215.0";
        const std::string p = stage.projectedCount == 4 ? "(coord.xyz / coord.w)" : "coord.xyz";
        return "vec4(texture(" + sampler + ", vec3(" + p + ".xy, " + p + ".z / " + scale + ")))";
    }
    case TextureKind::Flat:
        break;
    }
    if (stage.projectedCount == 4)
        return "textureProj(" + sampler + ", coord)";
    if (stage.projectedCount == 3)
        return "textureProj(" + sampler + ", coord.xyz)";
    return "texture(" + sampler + ", coord.xy)";
}

const char* samplerType(TextureKind kind)
{
    switch (kind) {
    case TextureKind::Cube: return "samplerCube";
    case TextureKind::Shadow16:
    case TextureKind::Shadow24: return "sampler2DShadow";
    default: return "sampler2D";
    }
}

// Declarations both vertex programs share: attributes, the colour and coordinate outputs.
void vertexInterface(std::ostringstream& vs, const FfpKey& key)
{
    const std::string interp = key.flatShade ? "flat " : "";
    vs << "#version 330 core\n"
          "layout(location = 0) in vec4 inPosition;\n"
          "layout(location = 1) in vec4 inDiffuse;\n"
          "layout(location = 2) in vec4 inSpecular;\n"
          "layout(location = 11) in vec4 inWeights;\n"
          "layout(location = 12) in vec3 inNormal;\n";
    for (int i = 0; i < key.texSetCount; ++i)
        vs << "layout(location = " << 3 + i << ") in vec4 inTex" << i << ";\n";
    if (key.hasPointSize)
        vs << "layout(location = 13) in float inPointSize;\n";
    if (key.pointScale)
        vs << "uniform vec3 uPointScale;\n";
    vs << "uniform vec4 uViewport;\n"
          "uniform vec3 uFogParams;\n"
          "uniform vec3 uPointSize;\n"
          "uniform mat4 uTexMat[8];\n"
       << interp << "out vec4 vDiffuse;\n"
       << interp << "out vec4 vSpecular;\n"
       << "out float vFogDepth;\n";
    for (int s = 0; s < int(kStageCount) && key.stages[s].colorOp; ++s)
        vs << "out vec4 vCoord" << s << ";\n";
}

// Each stage's coordinates: generated or read from the vertex, then through the stage's
// texture matrix. A transformed set gets a 1 after its last component, so a 2D set's
// translation sits in the matrix's third row as in Direct3D.
void stageCoordinates(std::ostringstream& vs, const FfpKey& key)
{
    static const char* const generated[] = {"", "vec4(eyeNormal, 1.0)", "vec4(eyePos, 1.0)",
                                            "vec4(reflected, 1.0)"};
    for (int s = 0; s < int(kStageCount) && key.stages[s].colorOp; ++s) {
        const StageKey& st = key.stages[s];
        std::string coord = "vec4(0.0, 0.0, 0.0, 1.0)";
        if (st.texGen) {
            coord = generated[st.texGen];
        } else if (st.texCoordIndex < key.texSetCount) {
            const std::string t = "inTex" + std::to_string(st.texCoordIndex);
            coord = t;
            if (st.transformCount) {
                switch (key.texSetSize[st.texCoordIndex]) {
                case 1: coord = "vec4(" + t + ".x, 1.0, 0.0, 0.0)"; break;
                case 2: coord = "vec4(" + t + ".xy, 1.0, 0.0)"; break;
                case 3: coord = "vec4(" + t + ".xyz, 1.0)"; break;
                default: break;
                }
            }
        }
        if (st.transformCount)
            coord = "uTexMat[" + std::to_string(s) + "] * " + coord;
        vs << "    vCoord" << s << " = " << coord << ";\n";
    }
}

// Direct3D's point size in pixels: the vertex's own size, else POINTSIZE; with point scaling
// times the viewport height and sqrt(1 / (A + B d + C d^2)) at the camera-space distance d;
// then clamped to POINTSIZE_MIN and the upper bound. Where A + B d + C d^2 is not positive the
// size is unbounded: it takes the upper bound.
void pointSizeCode(std::ostringstream& vs, const FfpKey& key)
{
    vs << "    float pointSize = " << (key.hasPointSize ? "inPointSize" : "uPointSize.x") << ";\n";
    if (key.pointScale)
        vs << "    float pointDistance = length(eyePos);\n"
              "    float pointScale = uPointScale.x + uPointScale.y * pointDistance"
              " + uPointScale.z * pointDistance * pointDistance;\n"
              "    pointSize = pointScale > 0.0"
              " ? uViewport.w * pointSize * inversesqrt(pointScale) : uPointSize.z;\n";
    vs << "    gl_PointSize = clamp(pointSize, uPointSize.y, uPointSize.z);\n";
}

std::string screenSpaceVertexShader(const FfpKey& key)
{
    std::ostringstream vs;
    vertexInterface(vs, key);
    // Pixel centres lie on integer coordinates, so x + 0.5 is the GL window coordinate; rows
    // grow downwards in memory as in Direct3D, so no flip happens here.
    vs << "void main() {\n"
          "    float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;\n"
          "    vec2 ndc = (inPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;\n"
          "    gl_Position = vec4(ndc, inPosition.z * 2.0 - 1.0, 1.0) * w;\n"
          "    vFogDepth = w;\n";
    vs << "    vDiffuse = " << (key.hasDiffuse ? "inDiffuse" : "vec4(1.0)") << ";\n";
    vs << "    vSpecular = " << (key.hasSpecular ? "inSpecular" : "vec4(1.0)") << ";\n";
    stageCoordinates(vs, key);
    pointSizeCode(vs, key);
    vs << "}\n";
    return vs.str();
}

std::string materialColour(std::uint8_t source, int slot)
{
    if (source == D3DMCS_COLOR1)
        return "inDiffuse";
    if (source == D3DMCS_COLOR2)
        return "inSpecular";
    return "uMaterial[" + std::to_string(slot) + "]";
}

// The Direct3D 8 lighting equations in view space: emissive + ambient * (global ambient +
// the lights' ambient) + diffuse * sum(N.L) + specular * sum((N.H)^power), each light's share
// scaled by its attenuation (zero beyond its range) and its spot factor.
void lightingCode(std::ostringstream& vs, const FfpKey& key)
{
    vs << "    vec4 mDiffuse = " << materialColour(key.materialSource[0], 0) << ";\n"
       << "    vec4 mAmbient = " << materialColour(key.materialSource[1], 1) << ";\n"
       << "    vec4 mSpecular = " << materialColour(key.materialSource[2], 2) << ";\n"
       << "    vec4 mEmissive = " << materialColour(key.materialSource[3], 3) << ";\n"
       << "    vec3 ambient = uAmbient.rgb;\n"
          "    vec3 diffuseSum = vec3(0.0);\n"
          "    vec3 specularSum = vec3(0.0);\n"
          "    vec3 toViewer = "
       << (key.localViewer ? "normalize(-eyePos)" : "vec3(0.0, 0.0, -1.0)") << ";\n";
    for (int i = 0; i < int(kMaxLights); ++i) {
        const int type = key.lightType[i];
        if (!type)
            continue;
        std::string n = "[";
        n += std::to_string(i);
        n += ']';
        vs << "    {\n        vec3 L = uLightDir" << n << ";\n        float share = 1.0;\n";
        if (type != D3DLIGHT_DIRECTIONAL) {
            vs << "        vec3 d = uLightPos" << n << " - eyePos;\n"
               << "        float dist = length(d);\n"
               << "        L = dist > 0.0 ? d / dist : vec3(0.0);\n"
               << "        vec4 at = uLightAtten" << n << ";\n"
               << "        share = dist <= at.x ? 1.0 / (at.y + at.z * dist + at.w * dist * dist)"
                  " : 0.0;\n";
        }
        if (type == D3DLIGHT_SPOT) {
            vs << "        vec3 spot = uLightSpot" << n << ";\n"
               << "        float rho = dot(uLightDir" << n << ", L);\n"
               << "        share *= rho > spot.x ? 1.0 : rho <= spot.y ? 0.0\n"
                  "            : pow((rho - spot.y) / (spot.x - spot.y), spot.z);\n";
        }
        vs << "        ambient += share * uLightAmbient" << n << ".rgb;\n"
           << "        float nDotL = max(dot(eyeNormal, L), 0.0);\n"
           << "        diffuseSum += share * nDotL * uLightDiffuse" << n << ".rgb;\n";
        if (key.specularAdd) {
            vs << "        if (nDotL > 0.0) {\n"
               << "            float nDotH = max(dot(eyeNormal, normalize(L + toViewer)), 0.0);\n"
               << "            specularSum += share * (uPower > 0.0 ? pow(nDotH, uPower) : 1.0)"
                  " * uLightSpecular" << n << ".rgb;\n        }\n";
        }
        vs << "    }\n";
    }
    vs << "    vDiffuse = clamp(vec4(mEmissive.rgb + mAmbient.rgb * ambient"
          " + mDiffuse.rgb * diffuseSum, mDiffuse.a), 0.0, 1.0);\n"
          "    vSpecular = clamp(vec4(mSpecular.rgb * specularSum, mSpecular.a), 0.0, 1.0);\n";
}

std::string transformedVertexShader(const FfpKey& key)
{
    std::ostringstream vs;
    vertexInterface(vs, key);
    vs << "uniform mat4 uWorldView[4];\n"
          "uniform mat3 uNormalMat[4];\n"
          "uniform mat4 uProj;\n"
          "uniform vec2 uDepthRange;\n";
    if (key.lighting)
        vs << "uniform vec4 uMaterial[4];\n"
              "uniform float uPower;\n"
              "uniform vec4 uAmbient;\n"
              "uniform vec4 uLightDiffuse[8];\n"
              "uniform vec4 uLightSpecular[8];\n"
              "uniform vec4 uLightAmbient[8];\n"
              "uniform vec3 uLightPos[8];\n"
              "uniform vec3 uLightDir[8];\n"
              "uniform vec4 uLightAtten[8];\n"
              "uniform vec3 uLightSpot[8];\n";
    vs << "void main() {\n"
          "    vec4 position = vec4(inPosition.xyz, 1.0);\n"
          "    vec3 normal = "
       << (key.hasNormal ? "inNormal" : "vec3(0.0)") << ";\n";
    // Blending: the last matrix takes what the vertex's weights leave over.
    if (key.blendWeights == 0) {
        vs << "    vec4 eye = uWorldView[0] * position;\n"
              "    vec3 eyeNormal = uNormalMat[0] * normal;\n";
    } else {
        vs << "    float rest = 1.0;\n    vec4 eye = vec4(0.0);\n"
              "    vec3 eyeNormal = vec3(0.0);\n";
        for (int i = 0; i <= key.blendWeights; ++i) {
            const std::string n = std::to_string(i);
            const std::string weight = i < key.blendWeights ? "inWeights[" + n + "]" : "rest";
            vs << "    eye += " << weight << " * (uWorldView[" << n << "] * position);\n"
               << "    eyeNormal += " << weight << " * (uNormalMat[" << n << "] * normal);\n";
            if (i < key.blendWeights)
                vs << "    rest -= " << weight << ";\n";
        }
    }
    if (key.normalize)
        vs << "    if (dot(eyeNormal, eyeNormal) > 0.0) eyeNormal = normalize(eyeNormal);\n";
    // Direct3D reflects the eye vector about the normal with the eye at the camera-space
    // origin, whatever LIGHTING and LOCALVIEWER say: R = 2(E.N)N - E, E = normalize(-eyePos);
    // GLSL's reflect takes -E. A vertex at the eye has no direction; it takes the view axis.
    vs << "    vec3 eyePos = eye.xyz / eye.w;\n"
          "    vec3 fromEye = dot(eyePos, eyePos) > 0.0 ? normalize(eyePos) : vec3(0.0, 0.0, 1.0);\n"
          "    vec3 reflected = reflect(fromEye, eyeNormal);\n";
    vs << "    vec4 clip = uProj * eye;\n"
          "    " << glPositionFromClip("clip") << "\n"
          "    vFogDepth = clip.w;\n";
    if (key.lighting) {
        lightingCode(vs, key);
    } else {
        vs << "    vDiffuse = " << (key.hasDiffuse ? "inDiffuse" : "vec4(1.0)") << ";\n";
        vs << "    vSpecular = " << (key.hasSpecular ? "inSpecular" : "vec4(1.0)") << ";\n";
    }
    if (key.fog == FogSource::Vertex) {
        vs << "    float fogDistance = " << (key.rangeFog ? "length(eyePos)" : "eyePos.z") << ";\n";
        if (key.fogMode == D3DFOG_LINEAR)
            vs << "    vSpecular.a = (uFogParams.y - fogDistance) / (uFogParams.y - uFogParams.x);\n";
        else if (key.fogMode == D3DFOG_EXP)
            vs << "    vSpecular.a = exp(-uFogParams.z * fogDistance);\n";
        else
            vs << "    vSpecular.a = exp(-(uFogParams.z * fogDistance) * (uFogParams.z * fogDistance));\n";
    }
    stageCoordinates(vs, key);
    pointSizeCode(vs, key);
    vs << "}\n";
    return vs.str();
}

}  // namespace

bool FfpKey::operator==(const FfpKey& other) const
{
    return std::memcmp(this, &other, sizeof *this) == 0;
}

std::size_t FfpKeyHash::operator()(const FfpKey& key) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    std::size_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < sizeof key; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::string FfpKey::describe() const
{
    std::ostringstream out;
    out << (preTransformed ? "rhw" : "xyz") << (hasDiffuse ? " diffuse" : "")
        << (hasSpecular ? " specular" : "") << " tex" << int(texSetCount);
    for (int s = 0; s < int(kStageCount) && stages[s].colorOp; ++s) {
        const StageKey& st = stages[s];
        out << " | s" << s << " c" << int(st.colorOp) << "(" << int(st.colorArg[0]) << ","
            << int(st.colorArg[1]) << "," << int(st.colorArg[2]) << ") a" << int(st.alphaOp) << "("
            << int(st.alphaArg[0]) << "," << int(st.alphaArg[1]) << "," << int(st.alphaArg[2])
            << ") t" << int(st.texture) << " i" << int(st.texCoordIndex);
        if (st.projectedCount)
            out << " proj" << int(st.projectedCount);
        if (st.resultTemp)
            out << " ->temp";
    }
    if (alphaFunc)
        out << " | alpha" << int(alphaFunc);
    static const char* const fogSources[] = {"", "specular", "vertex", "table", "shader"};
    if (fog != FogSource::None)
        out << " | fog " << fogSources[int(fog)] << int(fogMode);
    if (specularAdd)
        out << " | +specular";
    if (flatShade)
        out << " | flat";
    if (hasPointSize)
        out << " | psize";
    if (pointSprite)
        out << " | sprite";
    if (!preTransformed)
        out << " | blend" << int(blendWeights) << "/" << int(vertexWeights)
            << (hasNormal ? " normal" : "") << (normalize ? " normalize" : "")
            << (rangeFog ? " rangefog" : "") << (pointScale ? " pointscale" : "");
    if (lighting) {
        out << " | lit" << (localViewer ? " local" : "") << " src" << int(materialSource[0])
            << int(materialSource[1]) << int(materialSource[2]) << int(materialSource[3])
            << " lights";
        for (auto type : lightType)
            out << int(type);
    }
    for (int s = 0; s < int(kStageCount) && stages[s].colorOp; ++s)
        if (stages[s].texGen || stages[s].transformCount)
            out << " | s" << s << " gen" << int(stages[s].texGen) << " ttff"
                << int(stages[s].transformCount);
    return out.str();
}

namespace {

// Where a stage's coordinates come from in the fixed-function vertex half: the vertex's set or
// a generator, the texture matrix, and the projective divide.
void keyStageCoordinates(StageKey& st, const std::array<DWORD, D3DTSS_COUNT>& ts, const FfpKey& key)
{
    st.texCoordIndex = std::uint8_t(ts[D3DTSS_TEXCOORDINDEX] & 7);
    const DWORD generate = (ts[D3DTSS_TEXCOORDINDEX] >> 16) & 0xFFFF;
    if (!key.preTransformed && generate <= 3)
        st.texGen = std::uint8_t(generate);
    const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    const DWORD count = flags & 0xFF;
    if (!key.preTransformed && count >= D3DTTFF_COUNT1 && count <= D3DTTFF_COUNT4)
        st.transformCount = std::uint8_t(count);
    if (flags & D3DTTFF_PROJECTED) {
        const DWORD available = st.texGen ? 3
            : st.texCoordIndex < key.texSetCount ? key.texSetSize[st.texCoordIndex] : 0;
        st.projectedCount = std::uint8_t(count >= 1 && count <= 4 ? count : available);
    }
}

// Under a vertex shader only D3DTTFF_PROJECTED applies, dividing by the component COUNTn
// names, by w when no count is given.
std::uint8_t shaderProjectedCount(DWORD flags)
{
    const DWORD count = flags & 0xFF;
    return (flags & D3DTTFF_PROJECTED)
        ? std::uint8_t(count >= D3DTTFF_COUNT1 && count <= D3DTTFF_COUNT4 ? count : 4) : 0;
}

bool fogEquation(DWORD mode) { return mode >= D3DFOG_EXP && mode <= D3DFOG_LINEAR; }

// Table fog takes precedence over vertex fog. Otherwise the factor is the specular alpha: the
// transformed pipeline computes it there from FOGVERTEXMODE's equation; pre-transformed
// vertices, or any vertex when no vertex mode is set, bring it as the vertex (or lighting)
// leaves it. An unlit vertex without a specular colour reads alpha 1, which fogs nothing.
// Needs the key's vertex fields and `lighting`.
void keyFog(FfpKey& key, const std::array<DWORD, D3DRS_COUNT>& rs)
{
    if (fogEquation(rs[D3DRS_FOGTABLEMODE])) {
        key.fog = FogSource::Table;
        key.fogMode = std::uint8_t(rs[D3DRS_FOGTABLEMODE]);
    } else if (!key.preTransformed && fogEquation(rs[D3DRS_FOGVERTEXMODE])) {
        key.fog = FogSource::Vertex;
        key.fogMode = std::uint8_t(rs[D3DRS_FOGVERTEXMODE]);
        key.rangeFog = rs[D3DRS_RANGEFOGENABLE] != FALSE;
    } else if (key.hasSpecular || key.lighting) {
        key.fog = FogSource::Specular;
    }
}

// Alpha is compared as a value in 0..255.
bool alphaTestPassesAll(std::uint8_t func, DWORD ref)
{
    return (func == D3DCMP_GREATEREQUAL && ref == 0) || (func == D3DCMP_LESSEQUAL && ref == 255);
}

}  // namespace

FfpKey makeFfpKey(const DeviceState& state, DWORD fvf, const StageTextureKinds& textures)
{
    FfpKey key;
    key.preTransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    key.hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    key.hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    key.hasPointSize = (fvf & D3DFVF_PSIZE) != 0;
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    key.texSetCount = std::uint8_t(sets > 8 ? 8 : sets);
    for (DWORD i = 0; i < key.texSetCount; ++i)
        key.texSetSize[i] = setSize(fvf, i);

    // The cascade ends at the first stage whose colour operation is disabled.
    for (DWORD s = 0; s < kStageCount; ++s) {
        const auto& ts = state.stageStates[s];
        const DWORD colorOp = ts[D3DTSS_COLOROP];
        if (colorOp == D3DTOP_DISABLE || !validOp(colorOp))
            break;
        StageKey& st = key.stages[s];
        st.colorOp = std::uint8_t(colorOp);
        st.colorArg[0] = std::uint8_t(ts[D3DTSS_COLORARG0] & 0x3F);
        st.colorArg[1] = std::uint8_t(ts[D3DTSS_COLORARG1] & 0x3F);
        st.colorArg[2] = std::uint8_t(ts[D3DTSS_COLORARG2] & 0x3F);
        const DWORD alphaOp = ts[D3DTSS_ALPHAOP];
        st.alphaOp = std::uint8_t(validOp(alphaOp) ? alphaOp : D3DTOP_DISABLE);
        st.alphaArg[0] = std::uint8_t(ts[D3DTSS_ALPHAARG0] & 0x3F);
        st.alphaArg[1] = std::uint8_t(ts[D3DTSS_ALPHAARG1] & 0x3F);
        st.alphaArg[2] = std::uint8_t(ts[D3DTSS_ALPHAARG2] & 0x3F);
        keyStageCoordinates(st, ts, key);
        st.texture = textures[s];
        st.resultTemp = (ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
    }

    const auto& rs = state.renderStates;
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS &&
        rs[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER && rs[D3DRS_ALPHAFUNC] <= D3DCMP_ALWAYS)
        key.alphaFunc = std::uint8_t(rs[D3DRS_ALPHAFUNC]);
    if (alphaTestPassesAll(key.alphaFunc, rs[D3DRS_ALPHAREF] & 0xFF))
        key.alphaFunc = 0;
    // A pass that writes no colour and tests no alpha reads nothing the stages compute
    // (depth comes from the vertices), so its program samples no texture.
    if ((rs[D3DRS_COLORWRITEENABLE] & 0xF) == 0 && !key.alphaFunc)
        key.stages = {};
    key.flatShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    if (!key.preTransformed) {
        const FvfLayout layout = fvfLayout(fvf);
        key.vertexWeights = std::uint8_t(std::min<UINT>(layout.blendWeights, 4));
        const DWORD blend = rs[D3DRS_VERTEXBLEND];
        if (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS && blend <= key.vertexWeights)
            key.blendWeights = std::uint8_t(blend);
        key.hasNormal = layout.normal >= 0;
        key.normalize = rs[D3DRS_NORMALIZENORMALS] != FALSE;
        key.lighting = rs[D3DRS_LIGHTING] != FALSE;
        // Pre-transformed points have no camera-space distance: their size is in pixels.
        key.pointScale = rs[D3DRS_POINTSCALEENABLE] != FALSE;
    }
    if (rs[D3DRS_FOGENABLE])
        keyFog(key, rs);
    if (key.lighting) {
        const D3DRENDERSTATETYPE sources[4] = {
            D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
            D3DRS_SPECULARMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE};
        for (int i = 0; i < 4; ++i) {
            const DWORD source = rs[sources[i]];
            const bool present = (source == D3DMCS_COLOR1 && key.hasDiffuse) ||
                                 (source == D3DMCS_COLOR2 && key.hasSpecular);
            key.materialSource[i] =
                std::uint8_t(rs[D3DRS_COLORVERTEX] && present ? source : D3DMCS_MATERIAL);
        }
        for (DWORD i = 0; i < kMaxLights; ++i)
            if (state.lights[i].enabled)
                key.lightType[i] = std::uint8_t(state.lights[i].light.Type);
        key.specularAdd = rs[D3DRS_SPECULARENABLE] != FALSE;
        // The viewer's place only moves specular highlights.
        key.localViewer = key.specularAdd && rs[D3DRS_LOCALVIEWER] != FALSE;
    } else {
        key.specularAdd = rs[D3DRS_SPECULARENABLE] && key.hasSpecular;
    }
    return key;
}

void usePointSprites(FfpKey& key)
{
    key.pointSprite = 1;
    for (StageKey& st : key.stages)
        st.projectedCount = 0;
}

// Surfaces keep Direct3D's rows top-down in GL memory, so the sprite's top is GL's lower edge,
// where gl_PointCoord's t is 1 (its origin is the upper left in GL window coordinates).
std::string pointSpriteCoordinate()
{
    return "vec4(gl_PointCoord.x, 1.0 - gl_PointCoord.y, 0.0, 1.0)";
}

// With a vertex shader only the pixel half of the fixed-function state applies. Stage n reads
// oTn: Direct3D requires each stage's TEXCOORDINDEX to stay at its default (the stage) under a
// vertex shader, and coordinate generation and texture matrices are fixed-function vertex work.
// Of the transform flags only D3DTTFF_PROJECTED applies, dividing by the component COUNTn names,
// by w when no count is given. Vertex fog takes its factor from oFog whatever FOGVERTEXMODE
// says; table fog works on oPos.w as it does on the fixed-function clip w.
FfpKey makeShaderFfpKey(const DeviceState& state, const StageTextureKinds& textures)
{
    const FfpKey full = makeFfpKey(state, D3DFVF_XYZ, textures);
    FfpKey key;
    key.stages = full.stages;
    for (DWORD s = 0; s < kStageCount && key.stages[s].colorOp; ++s) {
        StageKey& st = key.stages[s];
        st.texCoordIndex = std::uint8_t(s);
        st.texGen = 0;
        st.transformCount = 0;
        st.projectedCount = shaderProjectedCount(state.stageStates[s][D3DTSS_TEXTURETRANSFORMFLAGS]);
    }
    key.alphaFunc = full.alphaFunc;
    key.flatShade = full.flatShade;
    const auto& rs = state.renderStates;
    key.specularAdd = rs[D3DRS_SPECULARENABLE] != FALSE;
    if (rs[D3DRS_FOGENABLE]) {
        const bool table = full.fog == FogSource::Table;
        key.fog = table ? FogSource::Table : FogSource::Shader;
        key.fogMode = table ? full.fogMode : 0;
    }
    return key;
}

// With a pixel shader the stages' operations are the shader's: every stage it can sample takes
// part, with its coordinates (from the fixed-function vertex half, or oTn) and the kind of its
// texture. Specular is not added: the shader reads v1 itself.
FfpKey makePixelShaderFfpKey(const DeviceState& state, DWORD fvf, bool vertexShader,
                             const StageTextureKinds& textures)
{
    FfpKey key = vertexShader ? makeShaderFfpKey(state, textures) : makeFfpKey(state, fvf, textures);
    key.specularAdd = 0;
    for (DWORD s = 0; s < kStageCount; ++s) {
        StageKey st;
        if (s < kPixelShaderStages) {
            st.colorOp = D3DTOP_SELECTARG1;  // in use; the operation itself is not looked at
            st.texture = textures[s];
            if (vertexShader) {
                st.texCoordIndex = std::uint8_t(s);
                st.projectedCount = shaderProjectedCount(state.stageStates[s][D3DTSS_TEXTURETRANSFORMFLAGS]);
            } else {
                keyStageCoordinates(st, state.stageStates[s], key);
            }
        }
        key.stages[s] = st;
    }
    return key;
}

std::string glPositionFromClip(const std::string& clip)
{
    // Direct3D clips z to 0..w and maps it onto the viewport's MinZ..MaxZ; its screen rows run
    // downwards and its pixel centres sit half a pixel before GL's.
    const std::string& c = clip;
    return "gl_Position = vec4(" + c + ".x + " + c + ".w / uViewport.z, " + c + ".w / uViewport.w - " +
           c + ".y, (2.0 * uDepthRange.x - 1.0) * " + c + ".w + 2.0 * (uDepthRange.y - uDepthRange.x) * " +
           c + ".z, " + c + ".w);";
}

std::string ffpVertexSource(const FfpKey& key)
{
    return key.preTransformed ? screenSpaceVertexShader(key) : transformedVertexShader(key);
}

std::string fragmentEpilogueDeclarations()
{
    return "uniform float uAlphaRef;\n"
           "uniform vec4 uFogColor;\n"
           "uniform vec3 uFogParams;\n"
           "out vec4 fragColor;\n";
}

std::string fragmentEpilogue(const FfpKey& key)
{
    std::ostringstream fs;
    if (key.fog != FogSource::None) {
        if (key.fog == FogSource::Shader)
            fs << "    float fog = vFogDepth;\n";
        else if (key.fog != FogSource::Table)
            fs << "    float fog = vSpecular.a;\n";
        else if (key.fogMode == D3DFOG_LINEAR)
            fs << "    float fog = (uFogParams.y - vFogDepth) / (uFogParams.y - uFogParams.x);\n";
        else if (key.fogMode == D3DFOG_EXP)
            fs << "    float fog = exp(-uFogParams.z * vFogDepth);\n";
        else
            fs << "    float fog = exp(-(uFogParams.z * vFogDepth) * (uFogParams.z * vFogDepth));\n";
        fs << "    current.rgb = mix(uFogColor.rgb, current.rgb, clamp(fog, 0.0, 1.0));\n";
    }
    if (key.alphaFunc) {
        // The test compares 8-bit values, as the alpha reference is one.
        static const char* const tests[] = {"", "false", "a < ref", "a == ref", "a <= ref",
                                            "a > ref", "a != ref", "a >= ref", "true"};
        fs << "    float a = floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5);\n"
              "    float ref = uAlphaRef;\n"
              "    if (!(" << tests[key.alphaFunc] << ")) discard;\n";
    }
    fs << "    fragColor = current;\n";
    return fs.str();
}

std::string ffpFragmentSource(const FfpKey& key)
{
    const std::string interp = key.flatShade ? "flat " : "";
    std::ostringstream fs;
    fs << "#version 330 core\n"
       << interp << "in vec4 vDiffuse;\n"
       << interp << "in vec4 vSpecular;\n"
       << "in float vFogDepth;\n";
    for (int s = 0; s < int(kStageCount) && key.stages[s].colorOp; ++s)
        fs << "in vec4 vCoord" << s << ";\n";
    fs << "uniform vec4 uTFactor;\n" << fragmentEpilogueDeclarations();
    for (int s = 0; s < int(kStageCount) && key.stages[s].colorOp; ++s) {
        const StageKey& st = key.stages[s];
        if (st.texture != TextureKind::None)
            fs << "uniform " << samplerType(st.texture) << " uTex" << s << ";\n";
        if (isBump(st.colorOp))
            fs << "uniform mat2 uBumpMat" << s << ";\nuniform vec2 uBumpLum" << s << ";\n";
    }
    fs << "void main() {\n"
          "    vec4 diffuse = vDiffuse;\n"
          "    vec4 specular = vSpecular;\n"
          "    vec4 current = diffuse;\n"
          "    vec4 temp = vec4(0.0);\n"
          "    vec2 bumpOffset = vec2(0.0);\n"
          "    float bumpLuminance = 1.0;\n";
    for (int s = 0; s < int(kStageCount) && key.stages[s].colorOp; ++s) {
        const StageKey& st = key.stages[s];
        const bool afterBump = s > 0 && isBump(key.stages[s - 1].colorOp);
        fs << "    {\n";
        fs << "        vec4 coord = "
           << (key.pointSprite ? pointSpriteCoordinate() : "vCoord" + std::to_string(s)) << ";\n";
        if (afterBump)
            fs << "        coord.xy += bumpOffset;\n";
        fs << "        vec4 tex = " << sample(st, s) << ";\n";
        if (afterBump && key.stages[s - 1].colorOp == D3DTOP_BUMPENVMAPLUMINANCE)
            fs << "        tex.rgb *= bumpLuminance;\n";
        if (isBump(st.colorOp)) {
            // The bump stage only perturbs the next stage; CURRENT passes through it.
            fs << "        bumpOffset = uBumpMat" << s << " * tex.xy;\n"
               << "        bumpLuminance = clamp(tex.b * uBumpLum" << s << ".x + uBumpLum" << s
               << ".y, 0.0, 1.0);\n    }\n";
            continue;
        }
        for (int i = 0; i < 3; ++i)
            fs << "        vec4 c" << i << " = " << argument(st.colorArg[i]) << ";\n";
        fs << "        vec4 result;\n";
        fs << "        result.rgb = " << operation(st.colorOp, "c", ".rgb") << ";\n";
        if (st.colorOp == D3DTOP_DOTPRODUCT3) {
            fs << "        result.a = result.r;\n";
        } else if (st.alphaOp == D3DTOP_DISABLE) {
            fs << "        result.a = current.a;\n";
        } else {
            for (int i = 0; i < 3; ++i)
                fs << "        vec4 a" << i << " = " << argument(st.alphaArg[i]) << ";\n";
            fs << "        result.a = " << operation(st.alphaOp, "a", ".a") << ";\n";
        }
        fs << "        " << (st.resultTemp ? "temp" : "current")
           << " = clamp(result, 0.0, 1.0);\n    }\n";
    }
    if (key.specularAdd)
        fs << "    current.rgb = min(current.rgb + specular.rgb, vec3(1.0));\n";
    fs << fragmentEpilogue(key) << "}\n";
    return fs.str();
}

FfpSource generateFfpSource(const FfpKey& key)
{
    return FfpSource{ffpVertexSource(key), ffpFragmentSource(key)};
}

}  // namespace d3d8
