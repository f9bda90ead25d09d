#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/Renderers.h"

namespace Engine {

// A small emitter: dots born at the object at `rateOverTime` per second (plus `burstCount` at
// each Play), flying out at `startSpeed` within `spreadAngle` degrees of `direction`, falling by
// `gravityModifier`, fading out over `startLifetime` seconds. Simulated in Update (scaled time),
// drawn by the cameras like any renderer. Deterministic: its own random sequence from `seed`.
class ParticleSystem : public RendererBase {
    ENGINE_TYPE(ParticleSystem, RendererBase, "Engine.ParticleSystem")

public:
    bool playOnAwake = true;
    bool loop = true;
    float duration = 1.0f;        // seconds of emission per cycle
    float startLifetime = 0.5f;   // seconds
    float startSpeed = 2.0f;      // world units per second
    float startSize = 0.15f;      // diameter, world units
    float rateOverTime = 20.0f;   // particles per second
    int burstCount = 0;           // particles at each Play
    int maxParticles = 200;
    float gravityModifier = 0.0f;
    Vector3 direction{0, 1, 0};
    float spreadAngle = 360.0f;   // degrees, full cone width
    Color endColor = Color::clear();
    uint32_t seed = 1;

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
    int particleCount() const { return static_cast<int>(particles.size()); }
    const std::vector<Particle>& Particles() const { return particles; }
    // Advances the simulation (Update calls it with the frame's delta).
    void Simulate(float dt);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void Draw(DrawContext& ctx) override;
    void Serialize(Archive& ar) override;

private:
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
