// Audio engine figures: decoding a five-minute OGG/Vorbis file from memory (target: under
// 1 s), and the cost of one mixing block on the audio thread, alone and while another
// thread keeps calling into the engine (the audio thread only ever waits for short
// bookkeeping, never for decoding or device work).
#include "platform/audio/engine.h"
#include "platform/audio/memory_decoder.h"
#include "platform/audio/output.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

const std::vector<std::byte>& fiveMinuteOgg()
{
    static const std::vector<std::byte> bytes = audio::readWholeFile(LF_BENCH_MUSIC).value_or(std::vector<std::byte>{});
    return bytes;
}

void BM_DecodeFiveMinuteOgg(benchmark::State& state)
{
    const auto& file = fiveMinuteOgg();
    if (file.empty()) {
        state.SkipWithError("the five-minute music file is missing");
        return;
    }
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto samples = audio::decodeFromMemory(file);
        frames = samples ? static_cast<std::int64_t>(samples->size() / 2) : 0;
        benchmark::DoNotOptimize(frames);
    }
    state.counters["music_seconds"] = static_cast<double>(frames) / audio::kSampleRate;
    state.counters["file_MiB"] = static_cast<double>(file.size()) / (1 << 20);
}
BENCHMARK(BM_DecodeFiveMinuteOgg)->Unit(benchmark::kMillisecond)->Iterations(3);

// An engine whose clock never moves, so only the benchmark mixes.
std::unique_ptr<audio::Engine> frozenEngine()
{
    static const audio::HostClock frozen{[] { return true; }, [] { return std::int64_t{0}; }};
    audio::OpenError error = audio::OpenError::none;
    return audio::Engine::open(-1, frozen, error);
}

std::uint32_t addPlayingStream(audio::Engine& engine)
{
    // Ten minutes of a quiet ramp, with a sync every 5 s as the music player's FMOD path has.
    audio::PcmSamples samples(static_cast<std::size_t>(600) * audio::kSampleRate * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i % 2000);
    const std::uint32_t stream = engine.addStream(std::move(samples));
    for (int s = 1; s < 120; ++s)
        engine.addSync(stream, std::int64_t{s} * 5 * audio::kSampleRate, [] {});
    engine.play(stream, false);
    return stream;
}

void mixBlocks(benchmark::State& state, audio::Engine& engine, std::uint32_t stream)
{
    std::array<std::int16_t, 1024 * 2> block{};
    audio::FiredSyncs fired;
    fired.reserve(16);
    double worstMicroseconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fired.clear();
        engine.mix(block.data(), 1024, fired);
        audio::Engine::fire(fired);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        worstMicroseconds = std::max(worstMicroseconds, took.count());
        if (engine.position(stream).value_or(0) > 500 * audio::kSampleRate) {
            state.PauseTiming();
            engine.setPosition(stream, 0);
            state.ResumeTiming();
        }
    }
    // One block is 23 220 us of sound: the time left for everything else on that thread.
    state.counters["worst_block_us"] = worstMicroseconds;
}

void BM_MixBlock(benchmark::State& state)
{
    const auto engine = frozenEngine();
    const std::uint32_t stream = addPlayingStream(*engine);
    mixBlocks(state, *engine, stream);
}
BENCHMARK(BM_MixBlock)->Unit(benchmark::kMicrosecond);

void BM_MixBlockWhileMainThreadCalls(benchmark::State& state)
{
    const auto engine = frozenEngine();
    const std::uint32_t stream = addPlayingStream(*engine);
    std::atomic<bool> stop = false;
    std::thread mainThread([&] {
        while (!stop) {
            benchmark::DoNotOptimize(engine->position(stream));
            const std::uint32_t sync = engine->addSync(stream, 12345, [] {});
            engine->removeSync(stream, sync);
        }
    });
    mixBlocks(state, *engine, stream);
    stop = true;
    mainThread.join();
}
BENCHMARK(BM_MixBlockWhileMainThreadCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
