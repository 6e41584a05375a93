#pragma once
// Linked GL programs, one per ProgramKey, made on first use and kept for the device's life (or
// until a shader object they were made from is deleted). A program is a vertex half and a
// fragment half, each either fixed function (generated from the FfpKey) or made from a shader
// object; the device supplies the source text. Each program remembers its uniform locations and
// the device serials it last received, so uniforms and shader constants are uploaded only after
// they changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <epoxy/gl.h>

#include "platform/d3d8/ffp_shader_gen.h"

namespace d3d8 {

struct ProgramKey {
    FfpKey ffp;  // with a vertex shader, only its pixel-half fields are set (makeShaderFfpKey)
    DWORD vertexShader = 0;  // shader handle; 0: the fixed-function vertex half
    DWORD pixelShader = 0;   // shader handle; 0: the fixed-function fragment half

    bool operator==(const ProgramKey& other) const = default;
};

struct ProgramKeyHash {
    std::size_t operator()(const ProgramKey& key) const;
};

struct ProgramSource {
    std::string vertex;
    std::string fragment;
};

struct GlProgram {
    GLuint program = 0;
    GLint viewport = -1;
    GLint textureFactor = -1;
    GLint alphaRef = -1;
    GLint fogColor = -1;
    GLint fogParams = -1;
    GLint depthRange = -1;
    GLint pointSize = -1;
    GLint pointScale = -1;
    // The fixed-function vertex half's uniforms; -1 where the program has none.
    GLint worldView = -1;
    GLint normalMatrix = -1;
    GLint projection = -1;
    GLint textureMatrix = -1;
    GLint material = -1;
    GLint power = -1;
    GLint ambient = -1;
    GLint lightDiffuse = -1;
    GLint lightSpecular = -1;
    GLint lightAmbient = -1;
    GLint lightPosition = -1;
    GLint lightDirection = -1;
    GLint lightAttenuation = -1;
    GLint lightSpot = -1;
    std::array<GLint, kStageCount> bumpMatrix{};
    std::array<GLint, kStageCount> bumpLuminance{};
    // Shader constants ("uVsConst", "uPsConst"); -1 where the program has none.
    GLint vertexConstants = -1;
    GLint pixelConstants = -1;
    std::array<GLint, kVertexShaderConstants> vertexConstantLocation{};  // of each register
    std::uint64_t uniformSerial = 0;  // device uniform serial last uploaded; 0 = never
    std::uint64_t vertexConstantSerial = 0;
    std::uint64_t pixelConstantSerial = 0;

    GlProgram() = default;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();
};

class ProgramCache {
public:
    // The program made for `key`, or null when none was made yet.
    GlProgram* find(const ProgramKey& key);
    // Links `source` as the program of `key`. A source that is missing or does not compile
    // (the reason goes to stderr once) is kept as program 0, so it is not tried again.
    GlProgram* make(const ProgramKey& key, const std::optional<ProgramSource>& source);
    // Drops the programs made with a shader object that is being deleted.
    void forgetShader(DWORD handle);
    std::size_t size() const { return programs_.size(); }

private:
    std::unordered_map<ProgramKey, std::unique_ptr<GlProgram>, ProgramKeyHash> programs_;
};

}  // namespace d3d8
