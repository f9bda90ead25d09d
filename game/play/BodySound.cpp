/*
 * Plays one sound when a body starts to rise and another when it hits something after a fast
 * enough fall. FixedUpdate gathers the speeds, OnCollisionEnter uses the gathered fall speed, and
 * LateUpdate clears it each frame.
 */
#include "game/play/BodySound.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Rigidbody.h"
#include "game/ui/sound/SoundManager.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(BodySound)

namespace {
// Below this speed (units per second) the body is at rest again.
constexpr float RestSpeed = 0.05f;

void Play(const std::string& name) {
    if (name.empty()) return;
    // Allowed to overlap: a quick second knock is heard too.
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(name, false, -1, 1, true);
}
}  // namespace

void BodySound::Start() {
    body = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
}

void BodySound::FixedUpdate() {
    Engine::Rigidbody* rb = body.get();
    if (!rb || rb->isKinematic) return;
    const Engine::Vector3 v = rb->Velocity();
    fallSpeed = std::max(fallSpeed, -v.y);
    // The latch gives one sound per lift: it opens again only when both speed components drop
    // below RestSpeed.
    if (!lifted && v.y > liftSpeed) {
        lifted = true;
        Play(liftSound);
    } else if (lifted && std::fabs(v.x) < RestSpeed && std::fabs(v.y) < RestSpeed) {
        lifted = false;
    }
}

void BodySound::LateUpdate() {
    fallSpeed = 0;
}

void BodySound::OnCollisionEnter(Engine::Collider*) {
    if (fallSpeed >= landSpeed) Play(landSound);
    // Cleared so that, with landSpeed above zero, a second contact before the next fixed step
    // doesn't repeat the sound.
    fallSpeed = 0;
}

void BodySound::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("liftSound", liftSound);
    ar.Field("landSound", landSound);
    ar.Field("liftSpeed", liftSpeed);
    ar.Field("landSpeed", landSpeed);
}

}  // namespace Plume::Game
