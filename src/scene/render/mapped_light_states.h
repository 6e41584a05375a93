#pragma once
// MappedLightStates: the device states of the mapped lights' shadow and projected-light
// stages, recorded once for all scenes (lazily, like every StateBlockCache) and applied by
// block index.
#include "services/state_block_cache.h"

#include <cstddef>

class MappedLightStates final : public StateBlockCache {
public:
    // Block indices, in recording order.
    enum Block : std::size_t {
        Caster = 0, // colour shadow target: casters flat and black
        Depth = 1, // depth shadow target: depth only
        AfterShadow = 2,
        BlendAdd = 3, // the four blends of blending_type 0-3, in that order
        BlendMax = 4,
        BlendReverseSubtract = 5,
        BlendMultiply = 6,
        Projection = 7, // the projected texture on stage 0
        ProjectionShadow = 8, // and the depth shadow target on stage 1
        AfterProjection = 9,
    };

    static MappedLightStates& instance();

private:
    MappedLightStates() = default;
    void record() override;
};
