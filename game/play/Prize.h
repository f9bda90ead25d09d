#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Rigidbody;
}

namespace Plume {

// The stage's prize: its body is what the stop test watches for rest.
class Prize : public Engine::Behaviour {
    ENGINE_TYPE(Prize, Engine::Behaviour, "Plume.Prize")

public:
    Engine::Rigidbody* PrizeRigidBody() const;
    // Asleep in the physics world; false without a body.
    bool IsSleeping() const;
    // Asleep, or moving no faster than the physics world's sleep tolerances (it will fall asleep
    // unless something moves it); false without a body.
    bool IsSettled() const;

    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::Rigidbody> prizeRigidBody;
};

}  // namespace Plume
