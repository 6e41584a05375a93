// The sample show's 3D part as the player draws it: every scene of the packed show's
// scenes.bin, loaded by the player's own libraries on our Direct3D layer at 1280 x 720, drawn
// into target 1 (as the show's Scene commands do) at 60 frames per second of scene time over
// one whole loop of the scene. Each iteration is one frame, ended by reading one pixel back
// so the GPU (llvmpipe headless) has finished it; reports the median and 95th-percentile
// frame times. Also the particle step: 10 000 live particles under a uniform and a point
// force, with and without the random draws of Brownian motion and force influence.
// Run headless: env -u DISPLAY build/bench/scene/bench_scene_show [path of lumenforge-demo]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/bench_show.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/matrix_stack.h"
#include "resources/render_target_library.h"
#include "resources/shader_library.h"
#include "resources/shadow_target_pool.h"
#include "scene/model/particle_system.h"
#include "scene/model/scene.h"
#include "scene/model/scene_library.h"
#include "services/singletons.h"

namespace {

constexpr UINT kWidth = 1280;
constexpr UINT kHeight = 720;
constexpr std::int32_t kFrameMs = 1000 / 60;
std::string showPath = LF_DEMO_SHOW_PATH;

// The player's libraries loaded from the packed show, on a 1280 x 720 device.
class LoadedShow {
public:
    LoadedShow()
    {
        if (!show_.ready())
            return;
        randomSeed = &seed_;
        shadowTargetPool = new ShadowTargetPool;
        shaderLibrary = new ShaderLibrary;
        sceneLibrary = new SceneLibrary;
        sceneLibrary->loadSceneList();
    }
    ~LoadedShow()
    {
        delete sceneLibrary;
        sceneLibrary = nullptr;
        delete shaderLibrary;
        shaderLibrary = nullptr;
        delete shadowTargetPool;
        shadowTargetPool = nullptr;
        randomSeed = nullptr;
    }
    LoadedShow(const LoadedShow&) = delete;
    LoadedShow& operator=(const LoadedShow&) = delete;

    Scene* scene(const std::string& name) const { return show_.ready() ? sceneLibrary->findScene(name) : nullptr; }

    // One frame of the scene into target 1, waited for.
    void frame(Scene& scene, std::int32_t time)
    {
        show_.frame([&] { scene.render(1, 0, time); }, renderTargetLibrary->entry(1).colourSurface);
    }

private:
    BenchShow show_ { "LumenforgeShowBench", kWidth, kHeight, showPath };
    std::uint32_t seed_ = 12345;
};

double percentile(std::vector<double> times, double fraction)
{
    std::sort(times.begin(), times.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(times.size() - 1) + 0.5);
    return times[index];
}

void showScene(benchmark::State& state, const std::string& name)
{
    LoadedShow show;
    Scene* scene = show.scene(name);
    if (!scene) {
        state.SkipWithError(("no scene " + name + " in " + showPath).c_str());
        return;
    }
    // Warm: state blocks recorded, programs linked, textures resident.
    for (std::int32_t time = 0; time < 10 * kFrameMs; time += kFrameMs)
        show.frame(*scene, time);
    std::vector<double> milliseconds;
    std::int32_t time = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        show.frame(*scene, time);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / 1000.0);
        milliseconds.push_back(took.count());
        time += kFrameMs;
    }
    state.counters["median_ms"] = percentile(milliseconds, 0.5);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
}

// One loop of each scene at 60 frames per second (hall and vault loop in 15 s, the totem
// imported from a model in 6 s).
BENCHMARK_CAPTURE(showScene, hall, std::string("hall.scn"))
    ->Iterations(900)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(showScene, vault, std::string("vault.scn"))
    ->Iterations(900)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(showScene, totem, std::string("totem.scn"))
    ->Iterations(360)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 10 000 live particles, none dying or born, moved by a uniform and a point force; with
// random influence and Brownian motion when the argument is 1 (four draws per particle).
void particleStep(benchmark::State& state)
{
    std::uint32_t seed = 12345;
    randomSeed = &seed;
    ParticleSystemObject system;
    system.params.max_particles = 10000;
    system.params.min_lifetime = system.params.max_lifetime = 1 << 30;
    if (state.range(0) == 1) {
        system.params.brown = 0.5f;
        system.params.min_f_influence = 0.5f;
        system.params.max_f_influence = 1.5f;
    }
    ForceObject wind, pull;
    wind.offset = D3DXVECTOR3(0.5f, -2.0f, 0.0f);
    pull.isPointForce = true;
    pull.origin = D3DXVECTOR3(0, 5, 0);
    pull.offset = D3DXVECTOR3(0, 3, 0);
    system.uniformForces = { &wind };
    system.pointForces = { &pull };
    system.loopLength = 1 << 30;
    system.particles.resize(10000);
    for (std::size_t i = 0; i < system.particles.size(); ++i) {
        Particle& p = system.particles[i];
        p.position = D3DXVECTOR3(float(i % 100) * 0.1f, float(i / 100) * 0.1f, 1.0f);
        p.remainingLife = p.totalLife = 1 << 30;
    }
    ID3DXMatrixStack* stack = nullptr;
    D3DXCreateMatrixStack(0, &stack);
    std::int32_t time = 0;
    for (auto _ : state) {
        time += kFrameMs;
        stack->LoadIdentity();
        system.animate(time, stack);
        system.step();
        benchmark::DoNotOptimize(system.particles.data());
    }
    stack->Release();
    randomSeed = nullptr;
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(particleStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        showPath = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
