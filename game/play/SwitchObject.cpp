/*
 * Turns the first entry into the press collider, or a direct call to On, into a single press: the
 * animator flag, the sound, then one more count in SwitchManager. Two flags keep it single:
 * `listening` prevents a second subscription, `pushed` a second press.
 */
#include "game/play/SwitchObject.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Collider.h"
#include "game/play/SwitchManager.h"
#include "game/ui/sound/SoundManager.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(SwitchObject)

void SwitchObject::OnEnable() {
    // From the first activation on, the first entry into the press volume presses the switch.
    if (listening) return;
    // Set before the collider check, so a switch without a collider logs its error once and later
    // enables do nothing.
    listening = true;
    Engine::Collider* press = switchCollider.get();
    if (!press) {
        Engine::Log::Errorf("SwitchObject on '{}': switchCollider is not set; it can only be pressed by code",
                            gameObject()->name());
        return;
    }
    Engine::Rx::AddTo(press->OnTriggerEnterAsObservable().First().Subscribe(
                          [this](Engine::Collider*) { On(); }, [](std::exception_ptr) {}),
                      this);
}

void SwitchObject::On() {
    // Each switch adds at most one to the manager's count, whether a body or code pressed it.
    if (pushed) return;
    pushed = true;
    if (Engine::Animator* anim = switchAnimator.get()) anim->SetBool("Is_Push", true);
    // Two switches may go down at once: both are heard.
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(PushSound, false, -1, 1, true);
    if (SwitchManager* manager = SwitchManager::Instance())
        manager->AddPushCount();
    else
        Engine::Log::Error("SwitchObject: the stage has no SwitchManager");
}

void SwitchObject::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("switchAnimator", switchAnimator);
    ar.Field("switchCollider", switchCollider);
}

}  // namespace Plume::Game
