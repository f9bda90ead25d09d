#include "game/play/SwitchObject.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Collider.h"
#include "game/play/SwitchManager.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(SwitchObject)

void SwitchObject::OnEnable() {
    listening = true;
}

void SwitchObject::OnTriggerEnter(Engine::Collider*) {
    if (!listening || pushed) return;
    On();
}

void SwitchObject::On() {
    if (pushed) return;
    pushed = true;
    if (Engine::Animator* anim = switchAnimator.get()) anim->SetBool("Is_Push", true);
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
