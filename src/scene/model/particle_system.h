#pragma once
// Particle systems: camera-facing textured quads emitted along an emitter force object's
// offset and pushed by uniform and point forces. The simulation steps once per animated
// frame, at the first draw after animate, by the demo-time step between frames, and draws
// every particle with the object's material (and its vertex shader, when it has one). All
// randomness comes from the program-wide RandomSeed.
#include "data/property_record.h"
#include "scene/model/mesh_object.h"
#include "scene/model/scene_object.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Steps the program-wide RandomSeed (state x 134775813, the state made odd first) and
// returns its low 24 bits.
std::uint32_t nextRandom24();

struct ParticleSys : public PropertyRecord {
    std::string writeProps() const override;
    void readProps(std::string_view text) override;

    float initial_size = 10.0f;
    float final_size = 10.0f;
    std::int32_t max_particles = 50;
    std::int32_t birth_rate = 100;       // per second
    float initial_angle = 0.7853982f;    // radians
    std::int32_t min_lifetime = 1000;    // ms
    std::int32_t max_lifetime = 1000;    // ms
    float brown = 0.0f;
    float min_f_influence = 1.0f;
    float max_f_influence = 1.0f;
};

struct Particle {
    D3DXVECTOR3 position;
    D3DXVECTOR3 velocity;  // units per second
    std::int32_t remainingLife = 0;
    std::int32_t totalLife = 0;
};

class ParticleSystemObject final : public RenderableObject {
public:
    void animate(std::int32_t timeMs, ID3DXMatrixStack* stack) override;
    // step(), then one quad per particle (one draw for all of them without a vertex shader).
    void draw() override;
    // Advances the simulation once after each animate.
    void step();

    ParticleSys params;
    std::vector<Particle> particles;  // birth order
    bool needsStep = true;
    std::vector<ForceObject*> pointForces;
    std::vector<ForceObject*> uniformForces;
    ForceObject* emitter = nullptr;
    std::int32_t previousTime = 0;
    std::int32_t currentTime = 0;
    std::int32_t birthTime = 0;
    std::int32_t loopLength = 0;

private:
    // The steps of step(): forces and removals, the birth count, the new particles.
    void moveParticles(std::int32_t dt, float h);
    std::int32_t birthCount(std::int32_t dt);
    void emit(std::int32_t count);
    std::int32_t lifetime() const;
    // A particle's camera-facing quad as a strip, and its age from 0 (born) to 1 (dead).
    std::array<SceneVertex, 4> quadOf(const Particle& p) const;
    static float ageOf(const Particle& p);

    std::vector<SceneVertex> batch;  // the fixed pipeline's quads, kept to reuse its memory
};
