/*
 * Counts switch presses against the number of SwitchObjects found in the scene and, once that
 * number is reached, turns the prize's body from kinematic to dynamic.
 */
#include "game/play/SwitchManager.h"

#include "engine/base/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Rigidbody.h"
#include "game/play/SwitchObject.h"
#include "game/ui/sound/SoundManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(SwitchManager)

void SwitchManager::AddPushCount() {
    // Zero means not counted yet, so the first press searches the scene; with three switches
    // found, the third press releases the prize.
    if (switchCount == 0) Initialize();
    pushedCount += 1;
    if (pushedCount >= switchCount) StartGimmick();
}

void SwitchManager::Initialize() {
    switchCount = static_cast<int>(Engine::SceneManager::FindObjectsOfType<Game::SwitchObject>().size());
}

void SwitchManager::StartGimmick() {
    Engine::Rigidbody* rb = prizeRigidBody.get();
    if (!rb) {
        Engine::Log::Error("SwitchManager: no prize body to release");
        return;
    }
    rb->isKinematic = false;
    rb->WakeUp();
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(ReleaseSound);
}

void SwitchManager::Serialize(Engine::Archive& ar) {
    SingletonComponent::Serialize(ar);
    ar.Field("prizeRigidBody", prizeRigidBody);
}

}  // namespace Plume
