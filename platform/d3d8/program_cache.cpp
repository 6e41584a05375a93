/*
 * Turns generated GLSL source into linked GL programs and keeps them in ProgramCache, keyed by
 * ProgramKey. link compiles both halves through compile and links them. It then binds each stage's
 * sampler to its texture unit and records every uniform location in the GlProgram. A missing
 * source, a compile failure or a link failure still yields a GlProgram with program 0, so the key
 * stays cached and is not tried again. Each created GL program is counted with countGlObjects(1)
 * and uncounted when deleted, either on link failure or in ~GlProgram.
 */
#include "platform/d3d8/program_cache.h"

#include "platform/d3d8/gl_object_count.h"

#include <cstdio>
#include <string>

namespace d3d8 {
namespace {

// Returns the compiled shader name, or 0 after printing the info log and the source and deleting
// the shader; callers treat 0 as failure.
GLuint compile(GLenum type, const std::string& source)
{
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    // The log gets at most its size minus one bytes, so the zeroed last byte always ends the
    // string for printing.
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    std::fprintf(stderr, "d3d8: generated shader failed to compile: %s\n%s\n", log, text);
    glDeleteShader(shader);
    return 0;
}

std::unique_ptr<GlProgram> link(const ProgramKey& key, const std::optional<ProgramSource>& source)
{
    auto program = std::make_unique<GlProgram>();
    if (!source)
        return program;  // program 0: drawing with this key is skipped
    const GLuint vs = compile(GL_VERTEX_SHADER, source->vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, source->fragment);
    // One half may still have compiled. glDeleteShader ignores the name 0, so both are deleted
    // without checking which one failed.
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return program;  // program 0: drawing with this key is skipped
    }
    const GLuint p = glCreateProgram();
    countGlObjects(1);
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // After linking, the shader objects are no longer needed; while attached they are only
    // flagged, and GL frees them with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "d3d8: generated program failed to link (%s, shaders %u/%u): %s\n",
                     key.ffp.describe().c_str(), unsigned(key.vertexShader),
                     unsigned(key.pixelShader), log);
        glDeleteProgram(p);
        countGlObjects(-1);
        return program;
    }
    program->program = p;
    // glUniform1i sets uniforms of the current program, so p is made current first and is still
    // current when link returns. Sampler uTex<s> gets texture unit s.
    glUseProgram(p);
    for (DWORD s = 0; s < kStageCount; ++s) {
        const std::string n = std::to_string(s);
        const GLint sampler = glGetUniformLocation(p, ("uTex" + n).c_str());
        if (sampler >= 0)
            glUniform1i(sampler, GLint(s));
        program->bumpMatrix[s] = glGetUniformLocation(p, ("uBumpMat" + n).c_str());
        program->bumpLuminance[s] = glGetUniformLocation(p, ("uBumpLum" + n).c_str());
    }
    program->viewport = glGetUniformLocation(p, "uViewport");
    program->textureFactor = glGetUniformLocation(p, "uTFactor");
    program->alphaRef = glGetUniformLocation(p, "uAlphaRef");
    program->fogColor = glGetUniformLocation(p, "uFogColor");
    program->fogParams = glGetUniformLocation(p, "uFogParams");
    program->worldView = glGetUniformLocation(p, "uWorldView");
    program->normalMatrix = glGetUniformLocation(p, "uNormalMat");
    program->projection = glGetUniformLocation(p, "uProj");
    program->textureMatrix = glGetUniformLocation(p, "uTexMat");
    program->depthRange = glGetUniformLocation(p, "uDepthRange");
    program->pointSize = glGetUniformLocation(p, "uPointSize");
    program->pointScale = glGetUniformLocation(p, "uPointScale");
    program->material = glGetUniformLocation(p, "uMaterial");
    program->power = glGetUniformLocation(p, "uPower");
    program->ambient = glGetUniformLocation(p, "uAmbient");
    program->lightDiffuse = glGetUniformLocation(p, "uLightDiffuse");
    program->lightSpecular = glGetUniformLocation(p, "uLightSpecular");
    program->lightAmbient = glGetUniformLocation(p, "uLightAmbient");
    program->lightPosition = glGetUniformLocation(p, "uLightPos");
    program->lightDirection = glGetUniformLocation(p, "uLightDir");
    program->lightAttenuation = glGetUniformLocation(p, "uLightAtten");
    program->lightSpot = glGetUniformLocation(p, "uLightSpot");
    program->vertexConstants = glGetUniformLocation(p, "uVsConst");
    // When the uVsConst array is absent, every register location is set to -1 without querying the
    // per-element names.
    for (DWORD i = 0; i < kVertexShaderConstants; ++i)
        program->vertexConstantLocation[i] =
            program->vertexConstants < 0
                ? -1 : glGetUniformLocation(p, ("uVsConst[" + std::to_string(i) + "]").c_str());
    program->pixelConstants = glGetUniformLocation(p, "uPsConst");
    return program;
}

}  // namespace

// Each handle is scaled by a different constant before the XOR, so swapping the vertex and pixel
// handles generally changes the hash.
std::size_t ProgramKeyHash::operator()(const ProgramKey& key) const
{
    return FfpKeyHash{}(key.ffp) ^ (std::size_t(key.vertexShader) * 0x9E3779B97F4A7C15ull) ^
           (std::size_t(key.pixelShader) * 0xC2B2AE3D27D4EB4Full);
}

GlProgram::~GlProgram()
{
    if (program) {
        glDeleteProgram(program);
        countGlObjects(-1);
    }
}

GlProgram* ProgramCache::find(const ProgramKey& key)
{
    const auto found = programs_.find(key);
    return found == programs_.end() ? nullptr : found->second.get();
}

// operator[] creates the slot or reuses it. Assigning the new result destroys any earlier
// GlProgram there, deleting its GL program. The slot is filled even when link fails.
GlProgram* ProgramCache::make(const ProgramKey& key, const std::optional<ProgramSource>& source)
{
    auto& slot = programs_[key];
    slot = link(key, source);
    return slot.get();
}

// Removes keys that name the handle in either half. Erasing an entry destroys its GlProgram and so
// its GL program, and find then returns null for that key.
void ProgramCache::forgetShader(DWORD handle)
{
    std::erase_if(programs_, [handle](const auto& entry) {
        return entry.first.vertexShader == handle || entry.first.pixelShader == handle;
    });
}

}  // namespace d3d8
