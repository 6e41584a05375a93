// Material: the "Material" record, the state block recorded once per device, the per-frame
// tracks, and what apply binds before the objects of the material are drawn.
#include "scene/model/material.h"

#include "anim/controller_1d.h"
#include "data/property_set.h"
#include "display/display_context.h"
#include "drawing/overlay.h"
#include "resources/shader_library.h"
#include "resources/texture_library.h"
#include "scene/model/material_stages.h"
#include "scene/model/record_fields.h"
#include "services/error_log.h"
#include "services/singletons.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// setLightConstants fills this and every Material::apply reads its light count and colours, so the
// frame's lights must be set before its materials are applied.
LightConstantBlock lightConstantBlock;

namespace {

constexpr std::string_view recordType = "Material";
// About 1/255: it turns a colour byte 0..255 into 0..1.
constexpr float byteScale = 0.003921569f;

D3DCOLORVALUE product(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b)
{
    return { a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a };
}

// A shader of the library by name and kind; 0 when absent, of the other kind, or without
// a library.
DWORD shaderHandle(const std::string& name, bool pixel)
{
    if (!shaderLibrary)
        return 0;
    const ShaderEntry* entry = shaderLibrary->find(name);
    return entry && entry->isPixel == pixel ? entry->handle : 0;
}

TextureEntry* findTexture(const std::string& name)
{
    // An empty name gives null without asking the library.
    return textureLibrary && !name.empty() ? textureLibrary->find(name) : nullptr;
}

// The kind a record selects; a material_type that names no kind draws as kind 0.
const MaterialKind& kindOrBase(std::int32_t materialType)
{
    // Kind 0 is dereferenced unchecked, so it must always exist.
    const MaterialKind* kind = materialKind(materialType);
    return kind ? *kind : *materialKind(0);
}

void setSurface(std::int32_t surfaceType)
{
    struct Surface {
        DWORD fill, cull;
    };
    // surface_type indexes this table: 0 culls counter-clockwise faces, 1 clockwise, 2 culls
    // nothing, and 3 is wireframe with no culling.
    static constexpr Surface surfaces[] = { { D3DFILL_SOLID, D3DCULL_CCW }, { D3DFILL_SOLID, D3DCULL_CW },
        { D3DFILL_SOLID, D3DCULL_NONE }, { D3DFILL_WIREFRAME, D3DCULL_NONE } };
    // Any other value sets neither state, so a state block recorded around this call leaves fill
    // and cull out.
    if (surfaceType < 0 || surfaceType > 3)
        return;
    d3dDevice->SetRenderState(D3DRS_FILLMODE, surfaces[surfaceType].fill);
    d3dDevice->SetRenderState(D3DRS_CULLMODE, surfaces[surfaceType].cull);
}

void setTexcoordMode(DWORD stage, std::int32_t mode)
{
    // Mode 0 makes the stage read coordinate set 0 whatever the stage, so all three stages share
    // the first set. Any mode other than 0, 1 or 2 leaves the stage as it is.
    switch (mode) {
    case 0:
        setStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
        setStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        displayContext->setTextureFiltering(stage, true, false);
        break;
    case 1:
        sphereMapOnStage(stage);
        displayContext->setTextureFiltering(stage, true, false);
        break;
    case 2:
        cubeReflectionOnStage(stage);
        break;
    default:
        break;
    }
}

// Translucency x 255 truncated to an int32, of which the texture factor keeps the low byte.
// NaN and values past the int32 range (a broken or wild track) are clamped before the cast;
// every value that fits keeps its result.
DWORD textureFactorAlpha(float translucency)
{
    const float scaled = translucency * 255.0f;
    if (std::isnan(scaled))
        return 0;
    constexpr float lowest = -2147483648.0f;  // -2^31
    constexpr float highest = 2147483520.0f;  // the largest float below 2^31
    // Example: 0.5 gives 127.5, truncated to 127. 1.5 gives 382, and only its low byte 126
    // survives the shift in apply.
    return static_cast<DWORD>(static_cast<std::int32_t>(std::clamp(scaled, lowest, highest)));
}

} // namespace

// Clamps to 0..255 and rounds to nearest. For example, 0.5 gives 127.5 + 0.5 = 128.
std::uint32_t colourByte(float v)
{
    if (v >= 1.0f)
        return 255;
    // NaN from a broken track counts as 0.
    if (!(v > 0.0f))
        return 0;
    return static_cast<std::uint32_t>(v * 255.0f + 0.5f);
}

// The top byte of the ARGB colour becomes alpha. For example, 0xFF80FF00 gives r 1, g about 0.502,
// b 0 and a 1.
D3DCOLORVALUE colourValue(D3DCOLOR colour)
{
    return { static_cast<float>((colour >> 16) & 0xFF) * byteScale,
        static_cast<float>((colour >> 8) & 0xFF) * byteScale, static_cast<float>(colour & 0xFF) * byteScale,
        static_cast<float>(colour >> 24) * byteScale };
}

Material::Material(std::int32_t index)
    : index(index)
{
}

// Both colours are made opaque. Black specular with power 0 turns the highlight off when the block
// is recorded.
void Material::setColorsFromBytes(
    std::uint8_t dr, std::uint8_t dg, std::uint8_t db, std::uint8_t ar, std::uint8_t ag, std::uint8_t ab)
{
    diffuse = 0xFF000000u | static_cast<D3DCOLOR>(dr) << 16 | static_cast<D3DCOLOR>(dg) << 8 | db;
    ambient = 0xFF000000u | static_cast<D3DCOLOR>(ar) << 16 | static_cast<D3DCOLOR>(ag) << 8 | ab;
    specular = 0xFF000000u;
    emissive = 0xFF000000u;
    power = 0.0f;
}

// Ambient and diffuse get the same packed colour, with a as its alpha byte. Specular, emissive and
// power keep their values.
void Material::setColorsFromFloat(float r, float g, float b, float a)
{
    ambient = colourByte(a) << 24 | colourByte(r) << 16 | colourByte(g) << 8 | colourByte(b);
    diffuse = ambient;
}

std::string Material::writeProps() const
{
    PropertySet record;
    record.set("Type", recordType);
    record.set("orig_name", orig_name);
    record.set("texture1", texture1);
    record.set("texture2", texture2);
    record.set("texture3", texture3);
    writeInt32Field(record, "material_type", material_type);
    writeInt32Field(record, "surface_type", surface_type);
    writeInt32Field(record, "translucency_type", translucency_type);
    writeInt32Field(record, "translucency_base", translucency_base);
    record.set("pixel_shader", pixel_shader);
    writeInt32Field(record, "texcoord1", texcoord1);
    writeInt32Field(record, "texcoord2", texcoord2);
    writeInt32Field(record, "texcoord3", texcoord3);
    record.set("ps_ctrl1", ps_ctrl1.writeProps());
    record.set("ps_ctrl2", ps_ctrl2.writeProps());
    record.set("vertex_shader", vertex_shader);
    record.set("vs_ctrl1", vs_ctrl1.writeProps());
    record.set("vs_ctrl2", vs_ctrl2.writeProps());
    // Colours pass through int32, so an opaque colour is written as a negative number. The casts
    // here and in readProps keep the bit pattern.
    writeInt32Field(record, "ambient", static_cast<std::int32_t>(ambient));
    writeInt32Field(record, "diffuse", static_cast<std::int32_t>(diffuse));
    writeInt32Field(record, "specular", static_cast<std::int32_t>(specular));
    writeInt32Field(record, "emissive", static_cast<std::int32_t>(emissive));
    writeFloatField(record, "power", power);
    return record.write();
}

void Material::readProps(std::string_view text)
{
    const PropertySet record(text);
    // A record of another Type is ignored whole, and every field keeps its value.
    if (record.get("Type") != recordType)
        return;
    orig_name = record.get("orig_name");
    texture1 = record.get("texture1");
    texture2 = record.get("texture2");
    texture3 = record.get("texture3");
    material_type = readInt32Field(record, "material_type");
    surface_type = readInt32Field(record, "surface_type");
    translucency_type = readInt32Field(record, "translucency_type");
    translucency_base = readInt32Field(record, "translucency_base");
    pixel_shader = record.get("pixel_shader");
    texcoord1 = readInt32Field(record, "texcoord1");
    texcoord2 = readInt32Field(record, "texcoord2");
    texcoord3 = readInt32Field(record, "texcoord3");
    // The four controllers are nested records, stored as strings under their keys.
    ps_ctrl1.readProps(record.get("ps_ctrl1"));
    ps_ctrl2.readProps(record.get("ps_ctrl2"));
    vertex_shader = record.get("vertex_shader");
    vs_ctrl1.readProps(record.get("vs_ctrl1"));
    vs_ctrl2.readProps(record.get("vs_ctrl2"));
    ambient = static_cast<D3DCOLOR>(readInt32Field(record, "ambient"));
    diffuse = static_cast<D3DCOLOR>(readInt32Field(record, "diffuse"));
    specular = static_cast<D3DCOLOR>(readInt32Field(record, "specular"));
    emissive = static_cast<D3DCOLOR>(readInt32Field(record, "emissive"));
    power = readFloatField(record, "power");
}

void Material::recordStateBlock(D3DCOLOR sceneAmbient)
{
    // Any earlier block is let go first. Everything set until EndStateBlock goes into the new
    // block, so apply replays it with one call.
    releaseStateBlock();
    d3dDevice->BeginStateBlock();
    recordColoursAndBlending();
    // Shaders are resolved inside the recording so that SetPixelShader is captured. This must come
    // before the steps below, which test pixelShader and hasVertexShader.
    resolveShaders();
    if (hasVertexShader())
        setShaderColourConstants(sceneAmbient);

    const MaterialKind* kind = materialKind(material_type);
    // An unknown kind, or one that reports itself unsupported, falls back to kind 0. effectiveKind
    // keeps that choice for apply and bindTexturesForPass.
    effectiveKind = kind && kind->isSupported() ? material_type : 0;
    kindOrBase(effectiveKind).setupStages();
    // Texcoord modes are set only with a pixel shader; without one, the kind's own stage setup
    // decides.
    if (pixelShader != 0) {
        setTexcoordMode(0, texcoord1);
        setTexcoordMode(1, texcoord2);
        setTexcoordMode(2, texcoord3);
    }
    if (hasVertexShader()) {
        // Shaders read the coordinate set of their own stage, untransformed.
        for (DWORD stage = 0; stage < 3; ++stage) {
            setStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
            setStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        }
    }

    DWORD token = StateBlockHandle::none;
    // If EndStateBlock fails, stateBlock keeps its released value and valid stays unset.
    if (!failedResult(d3dDevice->EndStateBlock(&token), "EndStateBlock")) {
        stateBlock.handle = token;
        stateBlock.valid = true;
    }
    // With no pixel shader and a type below 128, kinds 6 and 7 use the environment map. Otherwise
    // any stage in texcoord mode 2 does.
    if (pixelShader == 0 && material_type < 128)
        usesEnvironmentMap = effectiveKind == 6 || effectiveKind == 7;
    else
        usesEnvironmentMap = texcoord1 == 2 || texcoord2 == 2 || texcoord3 == 2;
}

void Material::recordColoursAndBlending()
{
    D3DMATERIAL8 colours {};
    colours.Diffuse = colourValue(diffuse);
    colours.Ambient = colourValue(ambient);
    colours.Specular = colourValue(specular);
    colours.Emissive = colourValue(emissive);
    // A black specular colour switches the highlight off whatever the power.
    colours.Power = (specular & 0x00FFFFFF) == 0 ? 0.0f : power;
    d3dDevice->SetMaterial(&colours);
    setSurface(surface_type);
    // translucency_type 0 is opaque. Any other value goes, together with whether translucency_base
    // is nonzero, to setBlendMode.
    if (translucency_type == 0) {
        d3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    } else {
        d3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        setBlendMode(translucency_base != 0, translucency_type);
    }
}

void Material::resolveShaders()
{
    pixelShader = shaderHandle(pixel_shader, true);
    d3dDevice->SetPixelShader(pixelShader);
    vertexShader = shaderHandle(vertex_shader, false);
    // Each bone count uses the shader of the smallest count at or above it that exists.
    skinnedShader.fill(0);
    const std::string base = vertex_shader.substr(0, vertex_shader.size() < 4 ? 0 : vertex_shader.size() - 4);
    // The base is vertex_shader without its last four characters. Example: for "skin.vso", if only
    // "skin.2.vso" (h2) and "skin.4.vso" (h4) exist, k=4 fills slots 1..4 with h4 and k=2 then
    // overwrites 1..2 with h2, giving [0, h2, h2, h4, h4]. Slot 0 stays 0.
    for (int k = 4; k >= 1; --k) {
        const DWORD handle = shaderHandle(base + "." + std::to_string(k) + ".vso", false);
        if (handle != 0)
            std::fill(skinnedShader.begin() + 1, skinnedShader.begin() + k + 1, handle);
    }
}

void Material::setShaderColourConstants(D3DCOLOR sceneAmbient)
{
    const D3DCOLORVALUE e = colourValue(emissive), a = colourValue(ambient), s = colourValue(specular);
    const D3DCOLORVALUE scene = colourValue(sceneAmbient);
    // Register 41 holds emissive plus ambient lit by the scene ambient, with ambient alpha; for
    // example, emissive 0, ambient 1 and scene 0.2 give 0.2. Register 42 holds specular.
    // sceneAmbient is read only here, at recording time.
    const float registers[8]
        = { e.r + a.r * scene.r, e.g + a.g * scene.g, e.b + a.b * scene.b, a.a, s.r, s.g, s.b, s.a };
    d3dDevice->SetVertexShaderConstant(41, registers, 2);
}

void Material::releaseStateBlock()
{
    stateBlock = StateBlockHandle {};
}

void Material::animate(std::int32_t timeMs)
{
    // With a pixel shader, the two controllers fill pixel constant 0 as (p2, p2, p2, p1). Without
    // one, only the translucency track runs, feeding the texture factor in apply.
    if (pixelShader != 0) {
        const float p1 = ps_ctrl1.evaluate(timeMs);
        const float p2 = ps_ctrl2.evaluate(timeMs);
        psConstant = { p2, p2, p2, p1 };
    } else {
        translucencyValue = translucency.evaluate(timeMs);
    }
    // Vertex constant 43 becomes (vs_ctrl1, vs_ctrl2, 0.5, power).
    if (hasVertexShader())
        vsConstant = { vs_ctrl1.evaluate(timeMs), vs_ctrl2.evaluate(timeMs), 0.5f, power };
}

void Material::apply(std::int32_t pass)
{
    // Pass 2 takes neither the pixel constant nor the state block. Its fill mode comes from
    // surface_type alone, and kind 1 sets up its stages.
    if (pixelShader != 0 && pass != 2)
        d3dDevice->SetPixelShaderConstant(0, psConstant.data(), 1);
    if (hasVertexShader())
        d3dDevice->SetVertexShaderConstant(43, vsConstant.data(), 1);
    if (pass != 2) {
        d3dDevice->ApplyStateBlock(stateBlock.handle);
        const D3DCOLORVALUE own = colourValue(diffuse);
        for (std::uint32_t i = 0; i < lightConstantBlock.lightCount; ++i) {
            const D3DCOLORVALUE lit = product(lightConstantBlock.lightColor[i], own);
            // Fills the third register of each light's triple c29+3i..c31+3i begun by
            // setLightConstants, with that light's diffuse times the material's diffuse. With four
            // lights the last is c40, just below the colour constants at c41.
            d3dDevice->SetVertexShaderConstant(31 + 3 * i, &lit, 1);
        }
    } else {
        d3dDevice->SetRenderState(D3DRS_FILLMODE, surface_type == 3 ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
        materialKind(1)->setupStages();
    }
    texture1Entry = findTexture(texture1);
    bindTexturesForPass(pass);
    // This is set after the state block is replayed so that it overrides the block. Stage 0 then
    // takes its alpha from the texture factor, whose alpha byte comes from the translucency track.
    if (translucency_base == 2 && pixelShader == 0) {
        setStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        d3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, textureFactorAlpha(translucencyValue) << 24);
    }
}

void Material::bindTexturesForPass(std::int32_t pass)
{
    const MaterialKind& kind = kindOrBase(effectiveKind);
    if (pass == 2) {
        const TextureEntry* colour[3] = { texture1Entry, findTexture(texture2), findTexture(texture3) };
        // Pass 2 binds one colour texture, on stage 0, chosen by the kind's slot clamped to 0..2.
        bindLibraryTexture(0, colour[std::clamp(kind.colorTextureSlot(), 0, 2)]);
        return;
    }
    // Fixed-function kinds bind their own textures. The shader path binds each stage itself: the
    // environment cube in mode 2, else its own texture.
    if (pixelShader == 0 && effectiveKind < 128) {
        kind.bindTextures(texture1Entry, findTexture(texture2), findTexture(texture3));
        return;
    }
    const std::int32_t modes[3] = { texcoord1, texcoord2, texcoord3 };
    const TextureEntry* entries[3] = { texture1Entry, findTexture(texture2), findTexture(texture3) };
    for (DWORD stage = 0; stage < 3; ++stage) {
        if (modes[stage] == 2)
            bindEnvironmentCube(stage);
        else
            bindLibraryTexture(stage, entries[stage]);
    }
}

void Material::setLightConstants(
    const D3DXMATRIX& a, const D3DXMATRIX& b, const D3DXVECTOR3& eye, const std::vector<D3DLIGHT8>& lights)
{
    // At most four lights are used and any further ones are ignored; registers of lights that are
    // absent stay zero.
    const std::size_t n = std::min<std::size_t>(lights.size(), 4);
    lightConstantBlock.lightCount = static_cast<std::uint32_t>(n);
    D3DXMatrixMultiply(&lightConstantBlock.transform, &a, &b);

    // This is the layout from c20: c20-c23 the transposed product a*b, c24-c27 transposed a, c28
    // the eye with w 1, then per light c29+3i its position (w 1) and c30+3i its direction (w 0). 9
    // + 3 x 4 = 21 registers.
    float registers[21][4] = {};
    D3DXMATRIX transposed;
    D3DXMatrixTranspose(&transposed, &lightConstantBlock.transform);
    std::memcpy(&registers[0], &transposed, sizeof(D3DMATRIX));
    D3DXMatrixTranspose(&transposed, &a);
    std::memcpy(&registers[4], &transposed, sizeof(D3DMATRIX));
    const float eyePosition[4] = { eye.x, eye.y, eye.z, 1.0f };
    std::copy_n(eyePosition, 4, registers[8]);
    for (std::size_t i = 0; i < n; ++i) {
        const D3DLIGHT8& light = lights[i];
        const float position[4] = { light.Position.x, light.Position.y, light.Position.z, 1.0f };
        const float direction[4] = { light.Direction.x, light.Direction.y, light.Direction.z, 0.0f };
        std::copy_n(position, 4, registers[9 + 3 * i]);
        std::copy_n(direction, 4, registers[10 + 3 * i]);
        // Colours are kept rather than uploaded, since apply multiplies them by each material's
        // diffuse.
        lightConstantBlock.lightColor[i] = light.Diffuse;
    }
    d3dDevice->SetVertexShaderConstant(20, registers, 21);
}
