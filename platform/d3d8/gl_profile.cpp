/*
 * Settles every difference between desktop GL 3.3 and ES 3.0 that the device meets. requestedGlApi
 * picks the flavour from the environment. glslFor rewrites generated desktop GLSL for ES, and the
 * remaining helpers either map Direct3D state to the flavour's call or do nothing where ES lacks
 * the feature. Each takes the GlApi of the current context, so callers pass the context's api
 * rather than asking again.
 */
#include "platform/d3d8/gl_profile.h"

#include <cstdlib>


namespace d3d8 {
namespace {

constexpr const char kDesktopVersion[] = "#version 330 core\n";

// ES has no default precision for floats in fragment halves nor for shadow samplers anywhere,
// and samples textures at low precision unless told otherwise.
constexpr const char kEsPreamble[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp samplerCube;\n"
    "precision highp sampler2DShadow;\n";

// "layout(location = N) in vec4 NAME;" becomes an input NAME_bgra and NAME reads it exchanged.
void exchangeColourInput(std::string& text, int location)
{
    // Example: with location 3 and "layout(location = 3) in vec4 aColor;", name is "aColor". The
    // line becomes the declaration "aColor_bgra;" followed by "#define aColor (aColor_bgra.bgra)".
    const std::string declaration = "layout(location = " + std::to_string(location) + ") in vec4 ";
    const std::size_t at = text.find(declaration);
    // Only the first declaration at this location is rewritten; with none, or no closing
    // semicolon, the text is left unchanged.
    if (at == std::string::npos)
        return;
    const std::size_t nameStart = at + declaration.size();
    const std::size_t end = text.find(';', nameStart);
    if (end == std::string::npos)
        return;
    const std::string name = text.substr(nameStart, end - nameStart);
    // The replaced span runs through the semicolon, hence the + 1.
    text.replace(nameStart, end - nameStart + 1,
                 name + "_bgra;\n#define " + name + " (" + name + "_bgra.bgra)");
}

}  // namespace

GlApi requestedGlApi()
{
    const char* value = std::getenv("LUMENFORGE_GLES");
    // Unset, empty and "0" all select the desktop; any other value selects ES.
    return value && *value && std::string(value) != "0" ? GlApi::Es30 : GlApi::Desktop33;
}

std::string glslFor(GlApi api, const std::string& source, std::uint32_t colourInputs)
{
    // Text without the exact desktop version line at its start is returned unchanged even on ES.
    if (api == GlApi::Desktop33 || source.rfind(kDesktopVersion, 0) != 0)
        return source;
    // sizeof counts the terminating null, so subtracting 1 strips exactly the version line.
    std::string text = kEsPreamble + source.substr(sizeof(kDesktopVersion) - 1);
    // Each set bit of colourInputs names one input location, from 0 to 31, to exchange.
    for (int location = 0; location < 32; ++location)
        if (colourInputs & (1u << location))
            exchangeColourInput(text, location);
    return text;
}

// A size of GL_BGRA makes desktop GL swap red and blue while fetching; ES lacks it and swaps in
// the shader instead.
GLint colourAttributeSize(GlApi api) { return api == GlApi::Desktop33 ? GL_BGRA : 4; }

GLint addressMode(GlApi api, DWORD mode)
{
    const bool desktop = api == GlApi::Desktop33;
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    // ES has no border clamp, so BORDER falls back to edge clamping; MIRRORONCE becomes plain
    // mirrored repeat.
    case D3DTADDRESS_BORDER: return desktop ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_MIRRORONCE: return desktop ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
    // WRAP and any unknown mode repeat.
    default: return GL_REPEAT;
    }
}

void setDepthRange(GlApi api, float nearZ, float farZ)
{
    if (api == GlApi::Desktop33)
        glDepthRange(nearZ, farZ);
    else
        glDepthRangef(nearZ, farZ);
}

void setClearDepth(GlApi api, float z)
{
    if (api == GlApi::Desktop33)
        glClearDepth(z);
    else
        glClearDepthf(z);
}

void setFillMode(GlApi api, DWORD fillMode)
{
    // On ES the fill mode is ignored and everything draws solid.
    if (api != GlApi::Desktop33)
        return;
    glPolygonMode(GL_FRONT_AND_BACK, fillMode == D3DFILL_POINT       ? GL_POINT
                                     : fillMode == D3DFILL_WIREFRAME ? GL_LINE
                                                                     : GL_FILL);
}

void setMultisample(GlApi api, bool on)
{
    // ES multisamples whatever draws into a multisampled target.
    if (api != GlApi::Desktop33)
        return;
    if (on)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
}

void setLodBias(GlApi api, GLuint sampler, float bias)
{
    // Without LOD bias on ES the call is dropped.
    if (api == GlApi::Desktop33)
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
}

void setBorderColour(GlApi api, GLuint sampler, const float rgba[4])
{
    if (api == GlApi::Desktop33)
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, rgba);
}

void setDeviceDefaults(GlApi api)
{
    // ES sizes points from every vertex half and takes a flat colour from the last vertex.
    if (api != GlApi::Desktop33)
        return;
    // Flat-shaded values come from the first vertex, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex
    glEnable(GL_PROGRAM_POINT_SIZE);                // every vertex half sizes its points
}

bool keepsOpaqueAlpha(GlApi api, D3DFORMAT format)
{
    // Only the colour formats without alpha that ES widens to RGBA need their alpha held at 1.
    return api == GlApi::Es30 && (format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
                                  format == D3DFMT_X1R5G5B5);
}

bool hasBaseVertex(GlApi api) { return api == GlApi::Desktop33; }

bool countsFragments(GlApi api) { return api == GlApi::Desktop33; }

}  // namespace d3d8
