#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace Engine {
class ParticleSystem;
}

namespace Plume {

// Removes a finished particle effect: from its start it checks every frame and, at the first frame
// in which the particle system on its object is neither playing nor has particles left (its own or
// its children's), destroys `destructorTarget` (its own object when none is set). Once.
class ParticleDestructor : public Engine::Behaviour {
    ENGINE_TYPE(ParticleDestructor, Engine::Behaviour, "Plume.ParticleDestructor")

public:
    Engine::Ref<Engine::GameObject> destructorTarget;

    void Start() override;
    void Serialize(Engine::Archive& ar) override;

private:
    Engine::Ref<Engine::ParticleSystem> system;
};

}  // namespace Plume
