#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace Engine {
class ParticleSystem;
}

namespace Plume {

// Lets the particle system on its object, and those below it, run on unscaled time while this is
// enabled (the effect goes on while game time is paused or slowed); each goes back to its own
// setting when this is disabled. Nothing restarts.
class ParticleTimeUnscaler : public Engine::Behaviour {
    ENGINE_TYPE(ParticleTimeUnscaler, Engine::Behaviour, "Plume.ParticleTimeUnscaler")

public:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Held {
        Engine::Ref<Engine::ParticleSystem> system;
        bool wasUnscaled;
    };
    std::vector<Held> held;
};

}  // namespace Plume
