#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Engine {
class BoxCollider;
class Collider;
class ParticleSystem;
}  // namespace Engine

namespace Plume {

// An electric barrier: the first body to enter its field (electricCollider, wherever it is) fails
// the attempt (3 s later); a crane or arm that touches it is frozen with smoke.
class ElectricGimmick : public Engine::Behaviour {
    ENGINE_TYPE(ElectricGimmick, Engine::Behaviour, "Plume.ElectricGimmick")

public:
    // The strike of the barrier (under Sound/SE/).
    static constexpr const char* ZapSound = "Zap";

    static constexpr float defaultBoxPosition = 3.0f;
    static constexpr float defaultEffectLifeTime = 0.125f;
    static constexpr float defaultTouchBlockColliderSizeY = 6.0f;

    // Authoring: sizes the barrier for a scale factor (ends, spark life, field and block boxes).
    void SetScaleY(float scaleY);
    bool IsTriggered() const { return triggered; }

    void OnEnable() override;
    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::Collider> electricCollider;
    Engine::Ref<Engine::Transform> topBox;
    Engine::Ref<Engine::Transform> bottomBox;
    Engine::Ref<Engine::ParticleSystem> topElectricEffect;
    Engine::Ref<Engine::ParticleSystem> bottomElectricEffect;
    Engine::Ref<Engine::BoxCollider> touchBlockCollider;

private:
    void OnEntered(Engine::Collider* other);
    bool listening = false;
    bool triggered = false;
};

}  // namespace Plume
