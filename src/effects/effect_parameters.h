#pragma once
// The parameters of every effect kind, one structure per kind holding the values its effect
// reads. The catalogue (effect_catalogue.cpp) declares, for each kind, which Animate
// parameter fills which field and in what form; the effects read their parameters through
// readParameters and nothing else, so the reference the tools print from the catalogue is the
// one the player parses by. Device-free: the tools link it.
#include "anim/controller_1d.h"

#include <cstdint>
#include <string>
#include <string_view>

struct BlurParameters {
    static constexpr std::string_view kindName = "Blur";
    std::string source;
    std::int32_t intermediateTarget = 0;
    Controller1D radius;
};

struct CrossFadeParameters {
    static constexpr std::string_view kindName = "CrossFade";
    std::int32_t sourceTarget = 0;
    std::int32_t blendMode = 0;
    Controller1D opacity;
};

struct DeformTargetParameters {
    static constexpr std::string_view kindName = "DeformTarget";
    std::int32_t sourceTarget = 0;
    std::int32_t mode = 0;
    std::int32_t columns = 0;
    float scale = 0.0f;
    Controller1D amplitude;
    std::int32_t period = 0;
    float wavelength = 0.0f;
    float phaseX = 0.0f;
    float phaseY = 0.0f;
};

struct FadeParameters {
    static constexpr std::string_view kindName = "Fade";
    std::uint32_t colour = 0;
    Controller1D visibility;
};

struct FrameParameters {
    static constexpr std::string_view kindName = "Frame";
    std::uint32_t colour = 0;
};

struct ImageParameters {
    static constexpr std::string_view kindName = "Image";
    std::string picture;
    std::int32_t blendMode = 0;
    Controller1D opacity;
};

struct RadialBlurParameters {
    static constexpr std::string_view kindName = "RadialBlur";
    std::string picture;
    std::int32_t blendMode = 0;
    std::int32_t blendFirst = 0;
    std::int32_t copies = 0;
    Controller1D zoom;
    Controller1D centreX;
    Controller1D centreY;
    Controller1D spin;
};

struct SceneParameters {
    static constexpr std::string_view kindName = "Scene";
    std::string scene;
    std::int32_t camera = 0;
};

struct ScrollParameters {
    static constexpr std::string_view kindName = "Scroll";
    std::string textFile;
    std::int32_t speed = 0;
    std::int32_t unused = 0;
};

struct StencilWorksParameters {
    static constexpr std::string_view kindName = "StencilWorks";
    std::int32_t mode = 0;
    std::string mask;
    Controller1D threshold;
};
