#include "platform/d3d8/program_cache.h"

#include <cstdio>
#include <string>

namespace d3d8 {
namespace {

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
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    std::fprintf(stderr, "d3d8: generated shader failed to compile: %s\n%s\n", log, text);
    glDeleteShader(shader);
    return 0;
}

std::unique_ptr<FfpProgram> link(const FfpKey& key)
{
    const FfpSource source = generateFfpSource(key);
    const GLuint vs = compile(GL_VERTEX_SHADER, source.vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, source.fragment);
    auto program = std::make_unique<FfpProgram>();
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return program;  // program 0: drawing with this key is skipped
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "d3d8: generated program failed to link (%s): %s\n",
                     key.describe().c_str(), log);
        glDeleteProgram(p);
        return program;
    }
    program->program = p;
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
    return program;
}

}  // namespace

FfpProgram::~FfpProgram()
{
    if (program)
        glDeleteProgram(program);
}

FfpProgram* ProgramCache::get(const FfpKey& key)
{
    auto found = programs_.find(key);
    if (found == programs_.end())
        found = programs_.emplace(key, link(key)).first;
    return found->second->program ? found->second.get() : nullptr;
}

}  // namespace d3d8
