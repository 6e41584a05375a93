// Particles drawn through Scene::render on the real (off-screen GL) device with their
// material: born at the emitter, carried by its speed and bent by a uniform force, and the
// same frames again for the same RandomSeed.
#include "scene/model/particle_system.h"
#include "tests/unit/effects/effect_fixture.h"
#include "tests/unit/scene/render/scene_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using d3d8test::colourNear;

constexpr D3DCOLOR background = 0x102030;

class ParticlePixels : public lftest::EffectPixelTest {
protected:
    void SetUp() override
    {
        EffectPixelTest::SetUp();
        const std::vector<D3DCOLOR> white(4, 0xFFFFFFFF);
        openShow({ 5 }, 0, { { "white.tga", lftest::tgaPicture(2, 2, white) } });
        randomSeed = &seed;
    }

    void TearDown() override
    {
        scene.reset();
        randomSeed = nullptr;
        EffectPixelTest::TearDown();
    }

    // A camera 10 units in front of the origin; a white particle system at the origin whose
    // emitter (a child force) is offset along +x by `speed` (launching at `speed` x 1/60 s) and whose uniform
    // force pulls down by `pull`.
    ParticleSystemObject& build(float speed, float pull)
    {
        scene.emplace("test");
        scene->loopLength = 100000;
        scene->params.bg_color = background;
        scene->params.ambient_color = 0;
        lftest::addCamera(*scene, { 0, 0, -10 }, { 0, 0, 0 }, 100.0f);
        lftest::addMaterials(*scene, 1);
        Material& white = scene->materials[0];
        white.setColorsFromFloat(0.0f, 0.0f, 0.0f, 1.0f);
        white.emissive = 0xFFFFFFFF;
        white.texture1 = "white.tga";

        ParticleSystemObject& system = lftest::addRoot(*scene, std::make_unique<ParticleSystemObject>());
        lftest::holdAt(system.tm, { 0, 0, 0 });
        system.material = &white;
        system.loopLength = scene->loopLength;
        system.params.initial_size = system.params.final_size = 0.3f;
        auto emitter = std::make_unique<ForceObject>();
        lftest::holdAt(emitter->tm, { speed, 0, 0 });
        system.emitter = emitter.get();
        system.children.push_back(std::move(emitter));
        ForceObject& gravity = lftest::addRoot(*scene, std::make_unique<ForceObject>());
        lftest::holdAt(gravity.tm, { 0, -pull, 0 });
        system.uniformForces.push_back(&gravity);
        scene->opaqueObjects.push_back(&system);
        return system;
    }

    std::vector<DWORD> frameAt(std::int32_t time)
    {
        beginFrame(background);
        scene->render(0, 0, time);
        return endFrame();
    }

    // The pixel where the camera sees the point (x, y, 0).
    static DWORD seenAt(const std::vector<DWORD>& pixels, float x, float y)
    {
        // Quarter-turn field of view, 64 x 48: one unit at distance 10 is 5.79 pixels.
        const float unit = static_cast<float>(height) / 2 / (10.0f * 0.41421356f);
        return at(pixels, static_cast<UINT>(width / 2 + x * unit), static_cast<UINT>(height / 2 - y * unit)) & 0xFFFFFF;
    }

    std::uint32_t seed = 20240607;
    std::optional<Scene> scene;
};

TEST_F(ParticlePixels, AParticleLeavesTheEmitterAtItsSpeedAndFallsUnderTheForce)
{
    // An offset of 2 launches at 2 x (1/60 s) = 1/30 unit per second; steps of 30 s make that
    // a unit a step, under a pull of 1/900 unit per second squared.
    ParticleSystemObject& system = build(2.0f, 1.0f / 900.0f);
    system.params.max_particles = 1;
    system.params.birth_rate = 1000;
    system.params.initial_angle = 0.0f;
    system.params.min_lifetime = system.params.max_lifetime = 90000;

    // Born in the first step at the emitter, (2, 0, 0).
    std::vector<DWORD> pixels = frameAt(100);
    EXPECT_TRUE(colourNear(seenAt(pixels, 2, 0), 0xFFFFFF));
    EXPECT_TRUE(colourNear(seenAt(pixels, 0, 0), background));
    // Thirty seconds at 1/30 unit per second: (3, 0, 0), now falling at 1/30 per second.
    pixels = frameAt(30100);
    EXPECT_TRUE(colourNear(seenAt(pixels, 3, 0), 0xFFFFFF));
    EXPECT_TRUE(colourNear(seenAt(pixels, 2, 0), background));
    // Another thirty seconds: (4, -1, 0).
    pixels = frameAt(60100);
    EXPECT_TRUE(colourNear(seenAt(pixels, 4, -1), 0xFFFFFF));
    EXPECT_TRUE(colourNear(seenAt(pixels, 3, 0), background));
}

TEST_F(ParticlePixels, TheSameSeedGivesTheSameFramesAndAnotherSeedOthers)
{
    // A spray: random directions, counts and lifetimes, all drawn from the seed.
    const auto run = [this](std::uint32_t start) {
        seed = start;
        ParticleSystemObject& system = build(3.0f, 2.0f);
        system.params.max_particles = 40;
        system.params.birth_rate = 60;
        system.params.initial_angle = 1.2f;
        system.params.min_lifetime = 400;
        system.params.max_lifetime = 1500;
        system.params.initial_size = 0.15f;
        std::vector<DWORD> frames;
        for (std::int32_t time = 50; time <= 1000; time += 50) {
            const std::vector<DWORD> frame = frameAt(time);
            frames.insert(frames.end(), frame.begin(), frame.end());
        }
        return frames;
    };
    const std::vector<DWORD> first = run(7);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

} // namespace
