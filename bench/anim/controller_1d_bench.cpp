// Controller1D::evaluate as every animated value calls it each frame: time moving forward over
// a 1 000-key Hermite track (target: under 20 ns per call).
#include "anim/controller_1d.h"
#include "data/byte_reader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t keyCount = 1000;
constexpr std::int32_t keySpacingMs = 100;

void put(std::vector<std::uint8_t>& bytes, const void* value, std::size_t size)
{
    const auto* b = static_cast<const std::uint8_t*>(value);
    bytes.insert(bytes.end(), b, b + size);
}

// The scene-file block of a Hermite track with a key every 100 ms.
Controller1D hermiteTrack()
{
    std::vector<std::uint8_t> block = {0x00, keyCount & 0xFF, keyCount >> 8};
    for (std::int32_t i = 0; i < keyCount; ++i) {
        const std::int32_t time = i * keySpacingMs;
        put(block, &time, 4);
    }
    for (std::int32_t i = 0; i < keyCount; ++i) {
        const std::uint8_t type = 3;
        const float value = static_cast<float>(i % 17), tangentOut = 0.5f, tangentIn = -0.25f;
        put(block, &type, 1);
        put(block, &value, 4);
        put(block, &tangentOut, 4);
        put(block, &tangentIn, 4);
    }
    ByteReader reader(block.data(), block.size());
    Controller1D track;
    track.readBlock(reader, 0.0f);
    return track;
}

// Argument: milliseconds between calls (1: several calls per segment; 16: a 60 Hz frame).
void evaluateForward(benchmark::State& state)
{
    Controller1D track = hermiteTrack();
    const auto step = static_cast<std::int32_t>(state.range(0));
    const std::int32_t end = keyCount * keySpacingMs;
    std::int32_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.evaluate(t));
        t += step;
        if (t > end) {
            t = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(evaluateForward)->Arg(1)->Arg(16);

} // namespace

BENCHMARK_MAIN();
