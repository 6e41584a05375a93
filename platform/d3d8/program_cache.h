#pragma once
// Compiled fixed-function programs, one per FfpKey, made on first use and kept for the
// device's life. Each remembers its uniform locations and the device's uniform serial it last
// received, so uniforms are uploaded only after their state changed.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <epoxy/gl.h>

#include "platform/d3d8/ffp_shader_gen.h"

namespace d3d8 {

struct FfpProgram {
    GLuint program = 0;
    GLint viewport = -1;
    GLint textureFactor = -1;
    GLint alphaRef = -1;
    GLint fogColor = -1;
    GLint fogParams = -1;
    // The transformed pipeline's uniforms; -1 where the program has none.
    GLint worldView = -1;
    GLint normalMatrix = -1;
    GLint projection = -1;
    GLint textureMatrix = -1;
    GLint depthRange = -1;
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
    std::uint64_t uniformSerial = 0;  // device uniform serial last uploaded; 0 = never

    FfpProgram() = default;
    FfpProgram(const FfpProgram&) = delete;
    FfpProgram& operator=(const FfpProgram&) = delete;
    ~FfpProgram();
};

class ProgramCache {
public:
    // The program for `key`; null when it does not compile (the reason goes to stderr once).
    FfpProgram* get(const FfpKey& key);
    std::size_t size() const { return programs_.size(); }

private:
    std::unordered_map<FfpKey, std::unique_ptr<FfpProgram>, FfpKeyHash> programs_;
};

}  // namespace d3d8
