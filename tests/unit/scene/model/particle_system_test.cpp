// Particle systems: births, lifetimes, forces, the order of the random draws, the emission
// frame, the wrapped time step, the record and the quads.
#include "scene/model/particle_system.h"

#include "scene/model/mesh_object.h"
#include "services/singletons.h"
#include "tests/unit/scene/model/scene_model_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using lftest::placeAt;

// The program's generator replayed: the draws a step is expected to make.
struct Replay {
    std::uint32_t state;
    std::uint32_t next()
    {
        state *= 134775813u;
        return state & 0x00FFFFFFu;
    }
    double unit() { return next() * 5.960464832810452e-8; }
    double sign() { return next() * 1.1920929665620903e-7 - 1.0; }
};

class ParticleTest : public lftest::SceneModelTest {
protected:
    ParticleTest()
    {
        randomSeed = &seed;
        system.params.min_lifetime = system.params.max_lifetime = 100000;
        placeAt(system, D3DXVECTOR3(1, 2, 3));
    }
    ~ParticleTest() override { randomSeed = nullptr; }

    void stepTo(std::int32_t time)
    {
        lftest::updateAll({ &system }, time);
        system.step();
    }

    static Particle still(const D3DXVECTOR3& position, std::int32_t life)
    {
        Particle p;
        p.position = position;
        p.remainingLife = p.totalLife = life;
        return p;
    }

    std::uint32_t seed = 12345;
    ParticleSystemObject system;
};

TEST_F(ParticleTest, SeedsWithoutOddBitsStillDrawEveryBit)
{
    // A tick count of 0, or one with many trailing zero bits, seeds the generator too.
    for (const std::uint32_t start : { 0u, 1u << 24, 3u << 30, 6u }) {
        seed = start;
        std::uint32_t seenBits = 0;
        for (int i = 0; i < 16; ++i)
            seenBits |= nextRandom24();
        // Of an odd state times the multiplier the two lowest bits never change; all the
        // others do within a few draws.
        EXPECT_EQ(seenBits & 0x00FFFFFCu, 0x00FFFFFCu) << start;
    }
}

TEST_F(ParticleTest, BirthsFollowTheRateWithinTheFreeCapacity)
{
    for (const std::uint32_t start : { 1u, 777u, 99991u, 123456789u }) {
        for (const std::int32_t capacity : { 50, 2 }) {
            seed = start;
            Replay replay { start };
            ParticleSystemObject fresh;
            fresh.params.max_particles = capacity;
            fresh.animate(20, lftest::MatrixStack().get());
            fresh.step();
            // b = 100 per second x 20 ms = 2: floor(2 x (0.5 + u)) is 1, 2 or 3.
            const auto count = static_cast<std::size_t>(std::floor(2.0 * (0.5 + replay.unit())));
            EXPECT_EQ(fresh.particles.size(), std::min<std::size_t>(count, capacity)) << start;
            EXPECT_EQ(fresh.birthTime, 0);
        }
    }
}

TEST_F(ParticleTest, BirthTimeAccumulatesUntilABirthAndNotWhileFull)
{
    system.params.birth_rate = 10; // b stays below 1 for a while
    std::int32_t time = 0;
    while (system.particles.empty() && time < 2000) {
        time += 20;
        stepTo(time);
        if (system.particles.empty()) {
            EXPECT_EQ(system.birthTime, time);
        }
    }
    ASSERT_FALSE(system.particles.empty());
    EXPECT_EQ(system.birthTime, 0);
    EXPECT_GE(time, 80); // b x 1.5 reaches 1 only after 67 ms

    system.params.max_particles = static_cast<std::int32_t>(system.particles.size());
    const std::uint32_t before = seed;
    stepTo(time + 500);
    EXPECT_EQ(system.birthTime, 0);
    EXPECT_EQ(seed, before); // not even the count is drawn
}

TEST_F(ParticleTest, ExpiredParticlesLeaveAndTheRestKeepTheirOrder)
{
    system.params.max_particles = 0;
    for (const std::int32_t step : { 30, 29 }) {
        system.particles = { still({ 1, 0, 0 }, 100), still({ 2, 0, 0 }, 30), still({ 3, 0, 0 }, 100) };
        system.currentTime = 1000;
        stepTo(1000 + step);
        std::vector<float> xs;
        for (const Particle& p : system.particles)
            xs.push_back(p.position.x);
        EXPECT_EQ(xs, (step == 30 ? std::vector<float> { 1, 3 } : std::vector<float> { 1, 2, 3 })) << step;
        if (step == 29) {
            EXPECT_EQ(system.particles[1].remainingLife, 1);
        }
    }
}

TEST_F(ParticleTest, PointForcesPullWithTheInverseSquareOfTheDistance)
{
    system.params.max_particles = 0;
    ForceObject point;
    point.isPointForce = true;
    point.origin = D3DXVECTOR3(0, 0, 0);
    point.offset = D3DXVECTOR3(0, 4, 0);
    ForceObject wind;
    wind.offset = D3DXVECTOR3(0.5f, 0, 0);
    system.pointForces = { &point };
    system.uniformForces = { &wind };
    system.particles = { still({ 2, 0, 0 }, 5000), still({ 0, 0, 0 }, 5000) };
    stepTo(1000); // one second
    EXPECT_EQ(system.particles[0].velocity, D3DXVECTOR3(0.5f, 1, 0));
    // At the force's own origin the force does not pull.
    EXPECT_EQ(system.particles[1].velocity, D3DXVECTOR3(0.5f, 0, 0));
}

TEST_F(ParticleTest, RandomDrawsComeInTheirFixedOrder)
{
    system.params.max_particles = 2;
    system.params.min_f_influence = 0.5f;
    system.params.max_f_influence = 1.5f;
    system.params.brown = 2.0f;
    system.params.min_lifetime = 500;
    system.params.max_lifetime = 600;
    ForceObject emitter;
    emitter.offset = D3DXVECTOR3(0, 0, 2);
    system.emitter = &emitter;
    system.params.initial_angle = 0.0f;
    ForceObject wind;
    wind.offset = D3DXVECTOR3(0, 0, 1);
    system.uniformForces = { &wind };
    system.particles = { still({ 0, 0, 0 }, 5000) };
    Replay replay { seed };
    stepTo(500);

    // The live particle: influence, then Brownian z, y, x.
    const double k = 0.5 + replay.unit();
    const float bz = static_cast<float>(2.0 * replay.sign());
    const float by = static_cast<float>(2.0 * replay.sign());
    const float bx = static_cast<float>(2.0 * replay.sign());
    const D3DXVECTOR3 v = system.particles[0].velocity;
    EXPECT_FLOAT_EQ(v.x, bx * 0.5f);
    EXPECT_FLOAT_EQ(v.y, by * 0.5f);
    EXPECT_FLOAT_EQ(v.z, (static_cast<float>(k) + bz) * 0.5f);
    // Then the count; with one place free a single particle, drawn angle, tilt and life.
    const double count = std::floor(50.0 * (0.5 + replay.unit()));
    ASSERT_GE(count, 1.0);
    ASSERT_EQ(system.particles.size(), 2u);
    replay.next();
    replay.next();
    const Particle& born = system.particles[1];
    EXPECT_EQ(born.remainingLife, 500 + static_cast<std::int32_t>(replay.next() % 100));
    EXPECT_EQ(born.totalLife, born.remainingLife);
    EXPECT_EQ(seed, replay.state);
    // With no tilt the particle leaves along the emitter's offset, from the system, at the
    // offset times 1/60 s whatever the step (here 500 ms).
    EXPECT_EQ(born.position, D3DXVECTOR3(1, 2, 5));
    EXPECT_FLOAT_EQ(born.velocity.z, 2.0f / 60.0f);
    EXPECT_EQ(born.velocity.x, 0.0f);
    EXPECT_EQ(born.velocity.y, 0.0f);
}

TEST_F(ParticleTest, LaunchAndFlightDoNotDependOnTheFrameRate)
{
    // One particle at a time, launched straight along the emitter, pushed by a uniform force;
    // the same show stepped at 60 and at 30 frames per second.
    ForceObject emitter;
    emitter.offset = D3DXVECTOR3(0, 0, 6);
    ForceObject wind;
    wind.offset = D3DXVECTOR3(0, 3, 0);
    struct Run {
        std::int32_t fps;
        Particle first;
        Particle atOneSecond;
    };
    Run runs[] = { { 60, {}, {} }, { 30, {}, {} } };
    for (Run& run : runs) {
        seed = 12345;
        ParticleSystemObject fresh;
        placeAt(fresh, D3DXVECTOR3(1, 2, 3));
        fresh.params.max_particles = 1;
        fresh.params.birth_rate = 1000; // born on the first frame at either rate
        fresh.params.initial_angle = 0.0f;
        fresh.params.min_lifetime = fresh.params.max_lifetime = 100000;
        fresh.emitter = &emitter;
        fresh.uniformForces = { &wind };
        for (int frame = 1; frame <= run.fps; ++frame) {
            // Demo times in whole milliseconds, as the clock gives them.
            lftest::updateAll({ &fresh }, frame * 1000 / run.fps);
            fresh.step();
            if (frame == 1) {
                ASSERT_EQ(fresh.particles.size(), 1u) << run.fps;
                run.first = fresh.particles[0];
            }
        }
        ASSERT_EQ(fresh.particles.size(), 1u) << run.fps;
        run.atOneSecond = fresh.particles[0];
    }
    // Born at the same place with the same velocity: the offset times 1/60 s.
    EXPECT_EQ(runs[0].first.position, runs[1].first.position);
    EXPECT_FLOAT_EQ(runs[0].first.velocity.z, 6.0f / 60.0f);
    EXPECT_EQ(runs[1].first.velocity, runs[0].first.velocity);
    // A second later they differ only by what the coarser explicit Euler step changes: the
    // wind's share of the climb lags by about one step's worth of it.
    const D3DXVECTOR3 a = runs[0].atOneSecond.position, b = runs[1].atOneSecond.position;
    EXPECT_NEAR(a.z, b.z, 0.01f);
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_GT(a.y, 2.0f + 1.0f); // the wind lifts it about 1.5 units in the second
    EXPECT_NEAR(a.y, b.y, 3.0f / 30.0f);
}

TEST_F(ParticleTest, WithoutAnEmitterParticlesAppearAtTheSystemAtRest)
{
    system.params.min_lifetime = system.params.max_lifetime = 500;
    stepTo(100);
    ASSERT_FALSE(system.particles.empty());
    for (const Particle& p : system.particles) {
        EXPECT_EQ(p.position, D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(p.velocity, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(p.remainingLife, 500);
    }
}

TEST_F(ParticleTest, BackwardsStepsWrapByTheLoopOrStandStillWithoutOne)
{
    system.params.max_particles = 0;
    struct Case {
        std::int32_t loop, previous, current, remaining;
    };
    const Case cases[] = {
        { 1000, 900, 100, 800 }, // wrapped to 200 ms
        { 1000, 5900, 100, 800 }, // several loops back
        { 0, 900, 100, 1000 }, // no loop: no step
        { -5, 900, 100, 1000 }, { 0, 100, 300, 800 }, // forwards as usual
    };
    for (const Case& c : cases) {
        system.loopLength = c.loop;
        system.particles = { still({ 0, 0, 0 }, 1000) };
        system.currentTime = c.previous;
        stepTo(c.current);
        ASSERT_EQ(system.particles.size(), 1u);
        EXPECT_EQ(system.particles[0].remainingLife, c.remaining) << c.loop << " " << c.previous;
    }
    // Only the first draw after animate steps.
    system.step();
    EXPECT_EQ(system.particles[0].remainingLife, 800);
}

TEST(ParticleRecord, RoundTripsAndMissingKeysReadAsZero)
{
    ParticleSys written;
    written.initial_size = 2.5f;
    written.max_particles = 7;
    written.brown = 0.25f;
    written.max_lifetime = 3000;
    ParticleSys read;
    read.readProps(written.writeProps());
    EXPECT_EQ(read.writeProps(), written.writeProps());

    PropertySet partial(written.writeProps());
    partial.set("max_particles", "");
    read.readProps(partial.write());
    EXPECT_EQ(read.max_particles, 0);
    EXPECT_EQ(read.initial_size, 2.5f);
    partial.set("Type", "Particlesys");
    ParticleSys untouched;
    untouched.readProps(partial.write());
    EXPECT_EQ(untouched.max_particles, 50);
}

TEST_F(ParticleTest, FixedPipelineDrawsEveryParticleAsTheTwoTrianglesOfItsQuadInOneList)
{
    computeBillboardBasis(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    system.params.max_particles = 0;
    system.params.initial_size = 1.0f;
    system.params.final_size = 3.0f;
    Particle halfWay = still({ 4, 5, 6 }, 100);
    halfWay.remainingLife = 50; // size 2
    system.particles = { halfWay, still({ -1, 0, 0 }, 100) };
    system.needsStep = false;
    system.draw();
    ASSERT_EQ(device().draws().size(), 1u);
    const lftest::TraceDraw& draw = device().draws()[0];
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.primitiveCount, 4u);
    EXPECT_EQ(draw.vertexShader, plainMeshFvf);
    ASSERT_EQ(draw.vertices.size(), 12 * sizeof(SceneVertex));
    SceneVertex v[12];
    std::memcpy(v, draw.vertices.data(), sizeof v);
    // Corners as a strip gives them (top left, top right, bottom left, bottom right), each
    // quad's triangles in the strip's order and winding: 0 1 2, then 1 3 2.
    const auto corners = [](D3DXVECTOR3 centre, float reach) {
        return std::vector<D3DXVECTOR3> { centre + D3DXVECTOR3(-reach, reach, 0), centre + D3DXVECTOR3(reach, reach, 0),
            centre + D3DXVECTOR3(-reach, -reach, 0), centre + D3DXVECTOR3(reach, -reach, 0) };
    };
    const std::vector<D3DXVECTOR3> first = corners({ 4, 5, 6 }, 2.0f * 1.4142135f);
    const std::vector<D3DXVECTOR3> second = corners({ -1, 0, 0 }, 1.4142135f);
    const int order[6] = { 0, 1, 2, 1, 3, 2 };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].position, first[order[i]]) << i;
        EXPECT_EQ(v[6 + i].position, second[order[i]]) << i;
    }
}

TEST_F(ParticleTest, AMaterialsVertexShaderDrawsTheQuadsWithTheIdentityWorld)
{
    Material material(0);
    material.vertexShader = 9;
    system.material = &material;
    system.params.max_particles = 0;
    system.particles = { still({ 4, 5, 6 }, 100) };
    system.needsStep = false;
    // View x projection as the renderer leaves it: c16-c19 carry it unchanged.
    D3DXMatrixScaling(&lightConstantBlock.transform, 2, 3, 4);
    system.draw();
    ASSERT_EQ(device().draws().size(), 1u);
    EXPECT_EQ(device().draws()[0].type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(device().draws()[0].vertexShader, 9u);
    EXPECT_EQ(vertexConstant(0), (std::vector<float> { 1, 0, 0, 0 }));
    EXPECT_EQ(vertexConstant(16), (std::vector<float> { 2, 0, 0, 0 }));
    EXPECT_EQ(vertexConstant(18), (std::vector<float> { 0, 0, 4, 0 }));
    EXPECT_EQ(vertexConstant(44), (std::vector<float> { 4, 5, 6, 0 }));
}

} // namespace
