// Particle systems: the "ParticleSys" record, the simulation step and the camera-facing quads.
#include "scene/model/particle_system.h"

#include "common/identity_matrix.h"
#include "data/property_set.h"
#include "scene/model/material.h"
#include "scene/model/mesh_object.h"
#include "scene/model/record_fields.h"
#include "services/singletons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr std::string_view recordType = "ParticleSys";

// The three ways a 24-bit draw is used.
double unitDraw()
{
    return nextRandom24() * 5.960464832810452e-8; // [0, 1]
}

double signedDraw()
{
    return nextRandom24() * 1.1920929665620903e-7 - 1.0; // [-1, 1]
}

double angleDraw()
{
    return nextRandom24() * 3.745070610363607e-7; // [0, 2 pi]
}

// The demo-time step since the last animate. A backwards step wraps by the scene's loop
// length; a scene without a positive loop length does not loop, so a backwards step there
// stands still instead of wrapping forever.
std::int32_t stepLength(std::int32_t previous, std::int32_t current, std::int32_t loopLength)
{
    std::int64_t dt = static_cast<std::int64_t>(current) - previous;
    if (dt < 0) {
        if (loopLength <= 0)
            return 0;
        // The remainder gives what repeated additions of the loop length would.
        dt %= loopLength;
        if (dt < 0)
            dt += loopLength;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(dt, std::numeric_limits<std::int32_t>::max()));
}

// Seconds by which an emitter offset is scaled into a launch velocity (units per second).
constexpr float launchScale = 1.0f / 60.0f;

D3DXVECTOR3 rotatedAbout(const D3DXVECTOR3& v, const D3DXVECTOR3& axis, float angle)
{
    D3DXMATRIX turn;
    D3DXMatrixRotationAxis(&turn, &axis, angle);
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &turn);
    return out;
}

} // namespace

std::uint32_t nextRandom24()
{
    // A multiplication alone keeps every factor of two of the state: a seed of 0 (a tick
    // count of 0) would draw nothing but 0, and a seed with n trailing zero bits would draw
    // n dead low bits for good. The state is made odd first, which an odd seed already is.
    *randomSeed = (*randomSeed | 1u) * 134775813u;
    return *randomSeed & 0x00FFFFFFu;
}

std::string ParticleSys::writeProps() const
{
    PropertySet record;
    record.set("Type", recordType);
    writeFloatField(record, "initial_size", initial_size);
    writeFloatField(record, "final_size", final_size);
    writeInt32Field(record, "max_particles", max_particles);
    writeInt32Field(record, "birth_rate", birth_rate);
    writeFloatField(record, "initial_angle", initial_angle);
    writeInt32Field(record, "min_lifetime", min_lifetime);
    writeInt32Field(record, "max_lifetime", max_lifetime);
    writeFloatField(record, "brown", brown);
    writeFloatField(record, "min_f_influence", min_f_influence);
    writeFloatField(record, "max_f_influence", max_f_influence);
    return record.write();
}

void ParticleSys::readProps(std::string_view text)
{
    const PropertySet record(text);
    if (record.get("Type") != recordType)
        return;
    initial_size = readFloatField(record, "initial_size");
    final_size = readFloatField(record, "final_size");
    max_particles = readInt32Field(record, "max_particles");
    birth_rate = readInt32Field(record, "birth_rate");
    initial_angle = readFloatField(record, "initial_angle");
    min_lifetime = readInt32Field(record, "min_lifetime");
    max_lifetime = readInt32Field(record, "max_lifetime");
    brown = readFloatField(record, "brown");
    min_f_influence = readFloatField(record, "min_f_influence");
    max_f_influence = readFloatField(record, "max_f_influence");
}

void ParticleSystemObject::animate(std::int32_t timeMs, ID3DXMatrixStack* stack)
{
    tm.applyEuler(stack, timeMs);
    previousTime = currentTime;
    currentTime = timeMs;
    needsStep = true;
}

void ParticleSystemObject::step()
{
    if (!needsStep)
        return;
    needsStep = false;
    const std::int32_t dt = stepLength(previousTime, currentTime, loopLength);
    const float h = static_cast<float>(dt) * 0.001f;
    moveParticles(dt, h);
    const std::int32_t born = birthCount(dt);
    if (born > 0)
        emit(born);
}

void ParticleSystemObject::moveParticles(std::int32_t dt, float h)
{
    D3DXVECTOR3 uniform;
    for (const ForceObject* force : uniformForces)
        uniform += force->offset;
    const bool randomInfluence = std::fabs(params.min_f_influence - params.max_f_influence) > 0.001f;
    const bool brownian = std::fabs(params.brown) > 0.001f;

    // Expired particles are dropped in place; the survivors keep their birth order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        Particle p = particles[i];
        if (dt >= p.remainingLife)
            continue;
        p.remainingLife -= dt;
        p.position += p.velocity * h;
        D3DXVECTOR3 force = uniform;
        for (const ForceObject* point : pointForces) {
            const D3DXVECTOR3 toParticle = p.position - point->origin;
            const float distanceSquared = D3DXVec3Dot(&toParticle, &toParticle);
            // A particle exactly at a force's origin gets no pull from it.
            if (distanceSquared > 0.0f)
                force += point->offset * (1.0f / distanceSquared);
        }
        const float k = randomInfluence ? static_cast<float>(params.min_f_influence
                            + (params.max_f_influence - params.min_f_influence) * unitDraw())
                                        : params.min_f_influence;
        D3DXVECTOR3 a = force * k;
        if (brownian) {
            a.z += static_cast<float>(params.brown * signedDraw());
            a.y += static_cast<float>(params.brown * signedDraw());
            a.x += static_cast<float>(params.brown * signedDraw());
        }
        p.velocity += a * h;
        particles[kept++] = p;
    }
    particles.resize(kept);
}

std::int32_t ParticleSystemObject::birthCount(std::int32_t dt)
{
    const auto live = static_cast<std::int64_t>(particles.size());
    if (live >= params.max_particles)
        return 0;
    birthTime = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(birthTime) + dt, std::numeric_limits<std::int32_t>::max()));
    const double b = static_cast<double>(params.birth_rate) * birthTime * 0.001;
    const double count = std::floor(0.5 * b + (1.5 * b - 0.5 * b) * unitDraw());
    const double m = std::min(count, static_cast<double>(params.max_particles - live));
    if (!(m >= 1.0))
        return 0;
    birthTime = 0;
    return static_cast<std::int32_t>(m);
}

void ParticleSystemObject::emit(std::int32_t count)
{
    // Directions perpendicular to the emitter's offset, to tilt it by.
    const D3DXVECTOR3 e = emitter ? emitter->offset : D3DXVECTOR3();
    D3DXVECTOR3 axis;
    D3DXVec3Normalize(&axis, &e);
    const D3DXVECTOR3 helper = std::fabs(e.y) < 0.1f && std::fabs(e.z) < 0.1f
        ? D3DXVECTOR3(e.x, e.y + 1.0f, e.z)
        : D3DXVECTOR3(e.x + 1.0f, e.y, e.z);
    D3DXVECTOR3 perpendicular;
    D3DXVec3Cross(&perpendicular, &helper, &e);
    D3DXVec3Normalize(&perpendicular, &perpendicular);

    const D3DXVECTOR3 origin = worldPosition();
    for (std::int32_t i = 0; i < count; ++i) {
        const D3DXVECTOR3 side = rotatedAbout(perpendicular, axis, static_cast<float>(angleDraw()));
        const D3DXVECTOR3 d = rotatedAbout(e, side, static_cast<float>(params.initial_angle * unitDraw()));
        Particle p;
        p.position = origin + d;
        // The launch velocity is the offset scaled by the step length of a 60 fps frame, the
        // rate stored shows were tuned at, and by no other step, so captures at any frame rate
        // launch their particles as the live show does.
        p.velocity = d * launchScale;
        p.remainingLife = p.totalLife = lifetime();
        particles.push_back(p);
    }
}

std::int32_t ParticleSystemObject::lifetime() const
{
    if (params.max_lifetime == params.min_lifetime)
        return params.min_lifetime;
    // The truncating remainder, as the record's numbers give it (a range given backwards
    // included); 64-bit so that no pair of lifetimes overflows.
    const std::int64_t range = static_cast<std::int64_t>(params.max_lifetime) - params.min_lifetime;
    const std::int64_t life = params.min_lifetime + static_cast<std::int64_t>(nextRandom24()) % range;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        life, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::array<SceneVertex, 4> ParticleSystemObject::quadOf(const Particle& p) const
{
    const D3DXVECTOR3 r = billboardBasis.right, d = billboardBasis.down, toward = billboardBasis.towardViewer;
    const float w = ageOf(p);
    const float size = (params.initial_size + (params.final_size - params.initial_size) * w) * 1.4142135f;
    return { { { p.position + (-r - d) * size, toward, 0.0f, 0.0f },
        { p.position + (r - d) * size, toward, 1.0f, 0.0f },
        { p.position + (-r + d) * size, toward, 0.0f, 1.0f },
        { p.position + (r + d) * size, toward, 1.0f, 1.0f } } };
}

float ParticleSystemObject::ageOf(const Particle& p)
{
    // A particle born without life is drawn fully aged.
    return p.totalLife > 0 ? 1.0f - static_cast<float>(p.remainingLife) / static_cast<float>(p.totalLife)
                           : 1.0f;
}

void ParticleSystemObject::draw()
{
    step();
    d3dDevice->SetTransform(D3DTS_WORLD, &identityMatrix);
    // A material's vertex shader draws the quads (world = identity) and reads each
    // particle's centre and age from c44, so it takes one draw per particle.
    if (material && bindVertexShader(*material, 0, lightConstantBlock, &identityMatrix)) {
        for (const Particle& p : particles) {
            const std::array<SceneVertex, 4> quad = quadOf(p);
            const float centre[4] = { p.position.x, p.position.y, p.position.z, ageOf(p) };
            d3dDevice->SetVertexShaderConstant(44, centre, 1);
            d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(SceneVertex));
        }
        return;
    }
    // The fixed pipeline needs no per-particle state, so all quads go in one list, each as the
    // two triangles its strip makes and in the same order, which keeps every pixel of the
    // quad-by-quad drawing at a fraction of the draws.
    VertexProcessingStates::instance().apply(0);
    d3dDevice->SetVertexShader(plainMeshFvf);
    if (particles.empty())
        return;
    batch.clear();
    for (const Particle& p : particles) {
        const std::array<SceneVertex, 4> q = quadOf(p);
        batch.insert(batch.end(), { q[0], q[1], q[2], q[1], q[3], q[2] });
    }
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(2 * particles.size()), batch.data(),
                               sizeof(SceneVertex));
}
