#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Rigidbody;
}

namespace Plume::Game {

// The sounds of a loose body of the stage (a gate): `liftSound` once it is raised from rest (the
// arms lift it), again only after it has come back to rest; `landSound` when it comes down on
// something at `landSpeed` or faster. Reads only its own body, at each physics step.
class BodySound : public Engine::Behaviour {
    ENGINE_TYPE(BodySound, Engine::Behaviour, "Plume.Game.BodySound")

public:
    std::string liftSound = "Gate";
    std::string landSound = "Thud";
    // Upward speed (units per second) that counts as lifted, and downward speed at a contact that
    // counts as a landing.
    float liftSpeed = 0.5f;
    float landSpeed = 2.0f;

    bool IsLifted() const { return lifted; }

    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnCollisionEnter(Engine::Collider* other) override;
    void Serialize(Engine::Archive& ar) override;

private:
    Engine::Ref<Engine::Rigidbody> body;
    bool lifted = false;
    float fallSpeed = 0;  // the fastest fall of this frame's steps, for its contacts
};

}  // namespace Plume::Game
