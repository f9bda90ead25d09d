#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/Renderers.h"

namespace Engine {

// A small emitter: dots born at the object at `rateOverTime` per second (plus `burstCount` at
// each Play), flying out at `startSpeed` within `spreadAngle` degrees of `direction`, falling by
// `gravityModifier`, fading out over `startLifetime` seconds. Simulated in Update (scaled time, or
// unscaled with `useUnscaledTime`), drawn by the cameras like any renderer. Deterministic: its own
// random sequence from `seed`. Playing means emitting: it turns false once a non-looping system has
// emitted for `duration` (or at Stop) while the particles already out live on; IsAlive tells
// whether anything is left to show.
class ParticleSystem : public RendererBase {
    ENGINE_TYPE(ParticleSystem, RendererBase, "Engine.ParticleSystem")

public:
    bool playOnAwake = true;
    bool loop = true;
    float duration = 1.0f;       // seconds of emission per cycle
    float startLifetime = 0.5f;  // seconds
    float startSpeed = 2.0f;     // world units per second
    float startSize = 0.15f;     // diameter, world units
    float rateOverTime = 20.0f;  // particles per second
    int burstCount = 0;          // particles at each Play
    int maxParticles = 200;
    float gravityModifier = 0.0f;
    Vector3 direction{0, 1, 0};
    float spreadAngle = 360.0f;  // degrees, full cone width
    Color endColor = Color::clear();
    uint32_t seed = 1;
    // Advance by the unscaled delta: the effect runs on while game time is paused or slowed.
    bool useUnscaledTime = false;

    struct Particle {
        Vector2 position;  // world
        Vector2 velocity;
        float age = 0;
        float lifetime = 1;
    };

    void Play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear() { particles.clear(); }
    bool isPlaying() const { return playing; }
    bool isEmitting() const { return playing; }
    // Still emitting or with particles out; `withChildren` asks the systems below it too.
    bool IsAlive(bool withChildren = true) const;
    int particleCount() const { return static_cast<int>(particles.size()); }
    const std::vector<Particle>& Particles() const { return particles; }
    // Advances by `t` seconds now (in steps of at most 1/30 s), with the particle systems on the
    // objects below when `withChildren`; `restart` first clears and plays from the start.
    void Simulate(float t, bool withChildren = true, bool restart = true);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void Draw(DrawContext& ctx) override;
    void Serialize(Archive& ar) override;

private:
    void Step(float dt);
    std::vector<ParticleSystem*> WithChildren(bool withChildren) const;
    void Emit(int count);
    float Random01();

    std::vector<Particle> particles;
    bool playing = false;
    bool awakePlayed = false;
    float cycleTime = 0;
    float emitCarry = 0;
    uint32_t rng = 1;
};

}  // namespace Engine
