#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Collider;
}

namespace Plume {

// The goal: the first body to enter goalCollider (wherever that collider is) while the crane moves
// or has just stopped clears the stage.
class Hole : public Engine::Behaviour {
    ENGINE_TYPE(Hole, Engine::Behaviour, "Plume.Hole")

public:
    // The prize landing in the goal (under Sound/SE/).
    static constexpr const char* GoalSound = "Goal";

    // Arms the goal: it listens once the state has been seen as Draw. Once per stage.
    void Initialize();
    bool IsListening() const { return listening; }

    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::Collider> goalCollider;

private:
    void OnGoalEntered();
    bool armed = false;
    bool listening = false;
    bool done = false;
};

}  // namespace Plume
