/*
 * Waits for the first trigger entry into one collider and turns it into a lost attempt. OnEnable
 * makes the single subscription, and OnEntered plays the sound, freezes a crane if one was hit and
 * moves the game state on. SetScaleY stands apart from this path and only resizes parts from the
 * class constants.
 */
#include "game/play/ElectricGimmick.h"

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/MainGameModel.h"
#include "game/play/Crane.h"
#include "game/ui/sound/SoundManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(ElectricGimmick)

void ElectricGimmick::OnEnable() {
    // From the first activation on, the first entry into the field fails the attempt.
    if (listening) return;
    // Set before the collider check, so switching the object off and on neither subscribes twice
    // nor repeats the error below.
    listening = true;
    Engine::Collider* field = electricCollider.get();
    if (!field) {
        Engine::Log::Errorf("ElectricGimmick on '{}': electricCollider is not set; the barrier is harmless",
                            gameObject()->name());
        return;
    }
    Engine::Rx::AddTo(
        field->OnTriggerEnterAsObservable().Subscribe([this](Engine::Collider* other) { OnEntered(other); }),
        this);
}

void ElectricGimmick::OnEntered(Engine::Collider* other) {
    if (triggered || !other) return;
    triggered = true;
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(ZapSound);
    // An arm's collider sits below the crane, so the search goes up through the parents; a body
    // with no crane above it ends the attempt without a freeze.
    if (Crane* crane = other->GetComponentInParent<Crane>()) crane->Spark();
    MainGameModel::Instance()->SetGameState(GameState::DelayGameOver);
}

void ElectricGimmick::SetScaleY(float scaleY) {
    if (Engine::Transform* t = topBox.get()) {
        auto p = t->localPosition();
        t->setLocalPosition({p.x, defaultBoxPosition * scaleY, p.z});
    }
    if (Engine::Transform* b = bottomBox.get()) {
        auto p = b->localPosition();
        b->setLocalPosition({p.x, -defaultBoxPosition * scaleY, p.z});
    }
    if (auto* fx = topElectricEffect.get()) fx->startLifetime = defaultEffectLifeTime * scaleY;
    if (auto* fx = bottomElectricEffect.get()) fx->startLifetime = defaultEffectLifeTime * scaleY;
    // The added 1.5 and the 2.5 taken off for the field do not scale: a factor of 2 gives 6 * 2 +
    // 1.5 = 13.5 for the block and 11 for the field.
    const float blockY = defaultTouchBlockColliderSizeY * scaleY + 1.5f;
    if (Engine::BoxCollider* block = touchBlockCollider.get()) block->size.y = blockY;
    if (auto* field = dynamic_cast<Engine::BoxCollider*>(electricCollider.get()))
        field->size.y = blockY - 2.5f;
    else
        Engine::Log::Warning("ElectricGimmick: the field collider is not a box; not resized");
}

void ElectricGimmick::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("electricCollider", electricCollider);
    ar.Field("topBox", topBox);
    ar.Field("bottomBox", bottomBox);
    ar.Field("topElectricEffect", topElectricEffect);
    ar.Field("bottomElectricEffect", bottomElectricEffect);
    ar.Field("touchBlockCollider", touchBlockCollider);
}

}  // namespace Plume
