/*
 * Emits, moves and draws short-lived dots. Play starts a cycle and fires the burst; after that
 * Step does all the work, called once per frame by Update and in small slices by Simulate. Emit
 * appends to the particle list, Step ages and removes from it, and Draw only reads it. Each new
 * particle takes two numbers from the system's own random state, so the same seed and the same
 * steps give the same picture.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/gfx/Renderer.h"

namespace Engine {

ENGINE_REGISTER_TYPE(ParticleSystem)

void ParticleSystem::Serialize(Archive& ar) {
    RendererBase::Serialize(ar);
    ar.Field("playOnAwake", playOnAwake);
    ar.Field("loop", loop);
    ar.Field("duration", duration);
    ar.Field("startLifetime", startLifetime);
    ar.Field("startSpeed", startSpeed);
    ar.Field("startSize", startSize);
    ar.Field("rateOverTime", rateOverTime);
    ar.Field("burstCount", burstCount);
    ar.Field("maxParticles", maxParticles);
    ar.Field("gravityModifier", gravityModifier);
    ar.Field("direction", direction);
    ar.Field("spreadAngle", spreadAngle);
    ar.Field("endColor", endColor);
    ar.Field("useUnscaledTime", useUnscaledTime);
    // The seed passes through the archive as an int and is cast back only on reading; the bits
    // survive, so 4294967295 is stored as -1 and returns unchanged.
    int s = static_cast<int>(seed);
    ar.Field("seed", s);
    if (ar.IsReading()) seed = static_cast<uint32_t>(s);
}

void ParticleSystem::Awake() {
    // Zero would make the xorshift in Random01 return zero forever, so seed 0 runs as 1.
    rng = seed ? seed : 1;
}

void ParticleSystem::OnEnable() {
    // Play on awake also when the object is switched on later (effects start hidden).
    if (playOnAwake) Play();
}

// Restarts the cycle but keeps the particles already out, which still count against maxParticles,
// and lets the random sequence run on.
void ParticleSystem::Play() {
    playing = true;
    cycleTime = 0;
    emitCarry = 0;
    if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    playing = false;
    if (clear) particles.clear();
}

float ParticleSystem::Random01() {
    // xorshift32: cheap, and the same sequence in every run.
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    // The low 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
    return (rng & 0xFFFFFF) / float(0x1000000);
}

void ParticleSystem::Emit(int count) {
    Vector3 origin = transform() ? transform()->position() : Vector3{};
    float base = std::atan2(direction.y, direction.x);
    // atan2(0, 0) is 0, which would point right; without a direction the dots go up.
    if (direction.x == 0 && direction.y == 0) base = Mathf::PI / 2;
    float spread = spreadAngle * Mathf::Deg2Rad;
    // What does not fit under maxParticles is dropped, not postponed: with 195 out of 200,
    // Emit(10) adds five.
    for (int i = 0; i < count && static_cast<int>(particles.size()) < maxParticles; ++i) {
        // A spread of 90 degrees reaches 45 to either side of the direction; the speed falls
        // between half and all of startSpeed.
        float a = base + (Random01() - 0.5f) * spread;
        float speed = startSpeed * (0.5f + 0.5f * Random01());
        particles.push_back(
            {{origin.x, origin.y}, {std::cos(a) * speed, std::sin(a) * speed}, 0, startLifetime});
    }
}

std::vector<ParticleSystem*> ParticleSystem::WithChildren(bool withChildren) const {
    if (!withChildren) return {const_cast<ParticleSystem*>(this)};
    // Self first, then the systems below in hierarchy order.
    std::vector<ParticleSystem*> all = gameObject()->GetComponentsInChildren<ParticleSystem>(true);
    std::erase(all, this);
    all.insert(all.begin(), const_cast<ParticleSystem*>(this));
    return all;
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    for (const ParticleSystem* ps : WithChildren(withChildren))
        if (ps->playing || !ps->particles.empty()) return true;
    return false;
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    for (ParticleSystem* ps : WithChildren(withChildren)) {
        if (restart) {
            ps->particles.clear();
            // Rewinding the random state as well makes a restarted run repeat itself for the same
            // `t`.
            ps->rng = ps->seed ? ps->seed : 1;
            ps->Play();
        }
        // Small steps, so a long stretch emits over time rather than all at once.
        constexpr float MaxStep = 1.0f / 30.0f;
        // The last step takes the remainder: 0.05 s runs as 1/30 and then about 1/60.
        for (float left = t; left > 0; left -= MaxStep) ps->Step(std::min(left, MaxStep));
    }
}

// Moves and expires the old particles before emitting, so new ones start at the emitter with age
// 0. The first half runs even when not playing, which lets the last dots finish after Stop.
void ParticleSystem::Step(float dt) {
    if (dt <= 0) return;
    for (Particle& p : particles) {
        p.age += dt;
        p.velocity.y -= 9.81f * gravityModifier * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing) return;
    cycleTime += dt;
    float emitTime = dt;
    if (cycleTime > duration) {
        if (loop) {
            // With duration 1, a cycle time of 1.02 wraps to 0.02. The lower bound keeps fmod from
            // a zero divisor, which would give NaN.
            cycleTime = std::fmod(cycleTime, std::max(duration, 1e-3f));
        } else {
            // Only the part of the step before the end emits: from 0.99 with dt 0.03 the cycle
            // overruns by 0.02, leaving 0.01 s.
            emitTime = std::max(0.0f, dt - (cycleTime - duration));
            playing = false;
        }
    }
    // Fractions carry over between steps; 20 per second at 1/60 s adds a third each time, so a dot
    // appears about every third step.
    emitCarry += rateOverTime * emitTime;
    int n = static_cast<int>(emitCarry);
    emitCarry -= n;
    if (n > 0) Emit(n);
}

void ParticleSystem::Update() {
    Step(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void ParticleSystem::Draw(DrawContext& ctx) {
    // startSize is a diameter, so 0.15 at 75 pixels per unit gives a radius of about 5.6; tiny
    // dots keep at least one pixel.
    float radius = std::max(1.0f, startSize * ctx.pixelsPerUnit / 2);
    for (const Particle& p : particles) {
        float k = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        Color c{color.r + (endColor.r - color.r) * k, color.g + (endColor.g - color.g) * k,
                color.b + (endColor.b - color.b) * k, color.a + (endColor.a - color.a) * k};
        ctx.gfx.FillCircle(ctx.ToPixels({p.position.x, p.position.y, 0}), radius, c);
    }
}

}  // namespace Engine
