/*
 * Drives the miss badge's pop-in from one clock: Show resets it and activates the object, then
 * Update turns the elapsed time into a scale and a tilt.
 */
#include "game/ui/MissCueUI.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "game/ui/sound/SoundManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(MissCueUI)

void MissCueUI::Show() {
    if (IsShown()) return;
    time = 0;
    Engine::Transform* t = badge ? badge.get() : transform();
    // Shrunk to nothing before activation, so the badge cannot appear at full size ahead of the
    // first Update.
    t->setLocalScale({0, 0, 1});
    gameObject()->SetActive(true);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(seName);
}

bool MissCueUI::IsShown() const {
    return gameObject()->activeSelf();
}

void MissCueUI::Update() {
    time += Engine::Time::deltaTime();
    const float t = popSeconds > 0 ? std::clamp(time / popSeconds, 0.0f, 1.0f) : 1.0f;
    // Grows past its size by a tenth and settles back (an ease-out with overshoot), tilting a
    // little as it lands.
    constexpr float c1 = 1.70158f, c3 = c1 + 1;
    const float u = t - 1;
    // At t = 0 this gives 0, at t = 0.5 (u = -0.5) about 1.09, and at t = 1 exactly 1, where the
    // tilt is also back to zero.
    const float s = std::max(0.0f, 1 + c3 * u * u * u + c1 * u * u);
    Engine::Transform* target = badge ? badge.get() : transform();
    target->setLocalScale({s, s, 1});
    target->setLocalRotation(-6.0f * std::sin(t * 2 * std::numbers::pi_v<float>) * (1 - t));
}

void MissCueUI::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("seName", seName);
    ar.Field("popSeconds", popSeconds);
    ar.Field("badge", badge);
}

}  // namespace Plume
