#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Animator;
class Collider;
}  // namespace Engine

namespace Plume::Game {

// A switch: the first body to enter its press volume (switchCollider, wherever it is) presses it,
// once; it never springs back.
class SwitchObject : public Engine::Behaviour {
    ENGINE_TYPE(SwitchObject, Engine::Behaviour, "Plume.Game.SwitchObject")

public:
    // The click of a press (under Sound/SE/).
    static constexpr const char* PushSound = "Switch";

    void On();
    bool IsPushed() const { return pushed; }

    void OnEnable() override;
    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::Animator> switchAnimator;
    Engine::Ref<Engine::Collider> switchCollider;

private:
    bool listening = false;
    bool pushed = false;
};

}  // namespace Plume::Game
