#pragma once
// ScenePassStates: the device states that every scene's main pass switches between, recorded
// once for all scenes (lazily, like every StateBlockCache) and applied by block index.
#include "services/state_block_cache.h"

#include <cstddef>

class ScenePassStates final : public StateBlockCache {
public:
    // Block indices, in recording order.
    enum Block : std::size_t {
        DepthWriteOff = 0,
        // Everything a scene pass may have changed, back to what the other drawing expects.
        Defaults = 1,
        VertexProcessingReset = 2,
        DepthWriteOn = 3,
    };

    static ScenePassStates& instance();

private:
    ScenePassStates() = default;
    void record() override;
};
