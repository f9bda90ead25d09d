/*
 * Animates a figure by adding a vertical lift to a stored rest position and turning two arms by
 * opposite angles. Start stores the rest position, Update works out lift and swing from the time
 * since the current motion began, and Celebrate switches to fading hops until their time is over.
 */
#include "game/ui/ClawMascot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/ui/RectTransform.h"

namespace Plume {

ENGINE_REGISTER_TYPE(ClawMascot)

namespace {
constexpr float Tau = 2 * std::numbers::pi_v<float>;
}

void ClawMascot::Start() {
    // Celebrate may get here before the engine does; a second run must not take a lifted position
    // as the rest point.
    if (placed) return;
    auto* rt = GetComponent<Engine::UI::RectTransform>();
    rest = rt ? Engine::Vector3{rt->anchoredPosition.x, rt->anchoredPosition.y, 0}
              : transform()->localPosition();
    placed = true;
}

void ClawMascot::Celebrate() {
    Start();
    celebrating = true;
    time = 0;
}

void ClawMascot::Update() {
    if (!placed) return;
    time += Engine::Time::unscaledDeltaTime();
    float lift, swing;
    if (celebrating && time < celebrateSeconds) {
        // Three hops that die away, the arms clapping twice a hop.
        const float fade = 1 - time / celebrateSeconds;
        // The absolute sine makes two hops a cycle: 1.1 cycles a second over 1.4 s is about three.
        lift = hopHeight * std::fabs(std::sin(time * Tau * 1.1f)) * fade;
        swing = 24 * std::sin(time * Tau * 2.2f) * fade;
    } else {
        if (celebrating) {
            celebrating = false;
            // At time zero the idle lift and swing are both 0, so the bob takes over from the
            // faded hop without a jump.
            time = 0;
        }
        lift = bobHeight * (0.5f - 0.5f * std::cos(time * Tau * 0.5f));
        swing = 5 * std::sin(time * Tau * 0.5f);
    }
    if (auto* rt = GetComponent<Engine::UI::RectTransform>()) {
        rt->anchoredPosition = {rest.x, rest.y + lift};
        rt->ApplyLayout();
    } else {
        transform()->setLocalPosition({rest.x, rest.y + lift, rest.z});
    }
    // Positive swing opens both arms: the left turns clockwise (negative), the right the other way.
    if (auto* l = armL.get()) l->setLocalRotation(-swing);
    if (auto* r = armR.get()) r->setLocalRotation(swing);
}

void ClawMascot::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("armL", armL);
    ar.Field("armR", armR);
    ar.Field("celebrateSeconds", celebrateSeconds);
    ar.Field("hopHeight", hopHeight);
    ar.Field("bobHeight", bobHeight);
}

}  // namespace Plume
