/*
 * Shakes the drawn mark by changing only the offset of the shape renderer on the same object.
 * Shake starts or restarts the clock, and Update plays the motion and puts the mark back.
 */
#include "game/play/HingeMarker.h"

#include <cmath>
#include <numbers>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderers.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(HingeMarker)

void HingeMarker::Shake() {
    shaking = true;
    time = 0;
}

void HingeMarker::Update() {
    if (!shaking) return;
    auto* mark = GetComponent<Engine::ShapeRenderer>();
    time += Engine::Time::deltaTime();
    // The second test also catches a zero or NaN length before the division below.
    if (time >= seconds || !(seconds > 0)) {
        shaking = false;
        if (mark) mark->offset = {0, 0};
        return;
    }
    // A sideways jiggle that dies away.
    const float dx =
        amplitude * (1 - time / seconds) * std::sin(2 * std::numbers::pi_v<float> * shakesPerSecond * time);
    // With the default values the swing is limited to 0.04 at 0.15 s, half the amplitude.
    if (mark) mark->offset = {dx, 0};
}

void HingeMarker::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("amplitude", amplitude);
    ar.Field("seconds", seconds);
    ar.Field("shakesPerSecond", shakesPerSecond);
}

}  // namespace Plume::Game
