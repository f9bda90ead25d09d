#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Animator;
class Collider;
}  // namespace Engine

namespace Plume::Game {

// A switch: the first body to enter its press volume presses it, once; it never springs back.
// Sits on the object of switchCollider.
class SwitchObject : public Engine::Behaviour {
    ENGINE_TYPE(SwitchObject, Engine::Behaviour, "Plume.Game.SwitchObject")

public:
    void On();
    bool IsPushed() const { return pushed; }

    void OnEnable() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::Animator> switchAnimator;
    Engine::Ref<Engine::Collider> switchCollider;

private:
    bool listening = false;
    bool pushed = false;
};

}  // namespace Plume::Game
