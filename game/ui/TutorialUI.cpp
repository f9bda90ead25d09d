/*
 * Runs the tutorial panel and the hand that acts out the gesture. The panel plays the animator
 * states "TutorialUI" and "Drawing"; the hand reads the state name from its own animator reference
 * each frame and taps, strokes or rests accordingly. The two classes share no calls, so those
 * state names must stay the same in both.
 */
#include "game/ui/TutorialUI.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "lib/foundation/core/InputManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(TutorialUI)
ENGINE_REGISTER_TYPE(TutorialHand)

void TutorialUI::SetActive(bool isActive) {
    if (auto* a = animator.get()) a->Play("TutorialUI");
    for (auto& obj : hideObjects) {
        if (auto* go = obj.get()) go->SetActive(true);
    }
    gameObject()->SetActive(isActive);
}

void TutorialUI::EndAnimation() {
    Engine::Log::Info("EndAnimation");
    if (auto* a = animator.get()) a->Play("Drawing");
    for (auto& obj : hideObjects) {
        if (auto* go = obj.get()) go->SetActive(false);
    }
}

void TutorialUI::SetPosition(Engine::Transform* craneTr, Engine::Camera* mainCamera) {
    auto* rt = rectTr.get();
    if (!craneTr || !mainCamera || !rt) return;
    Engine::Vector3 screen = mainCamera->WorldToScreenPoint(craneTr->position());
    Engine::Vector2 local;
    // Goes from world to screen to the rectangle's local space; when the conversion fails, the
    // position stays as it was.
    if (!Engine::UI::RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {screen.x, screen.y},
                                                                              uiCamera.get(), local))
        return;
    rt->transform()->setLocalPosition({local.x, local.y + 430, 0});
    rt->ApplyLayout();
}

void TutorialUI::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("rectTr", rectTr);
    ar.Field("uiCamera", uiCamera);
    ar.Field("animator", animator);
    ar.Field("hideObjects", hideObjects);
}

void TutorialHand::Start() {
    // Later movements are offsets from this point, so they do not add up over frames.
    if (auto* rt = GetComponent<Engine::UI::RectTransform>()) rest = rt->anchoredPosition;
    if (auto* r = ripple.get()) {
        // The designed alpha must be read before it is cleared, since Tap fades the ring from it.
        rippleAlpha = r->outlineColor.a;
        r->outlineColor.a = 0;
    }
}

namespace {
float Ease(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Flat at both ends, so movements start and stop softly: 0.25 gives 0.156, 0.5 gives 0.5.
    return t * t * (3 - 2 * t);
}
}  // namespace

void TutorialHand::Tap(float phase, Engine::UI::RectTransform* rt) {
    // Hover, come down, hold pressed, lift. The ring spreads from the moment it touches.
    constexpr float lift = 22;  // canvas units above the rest point
    // 0 is hovering and 1 is pressed. At phase 0.375 the descent is half done: down is 0.5, the
    // hand is 11 units above rest and its scale is 0.96.
    const float down = phase < 0.3f    ? 0
                       : phase < 0.45f ? Ease((phase - 0.3f) / 0.15f)
                       : phase < 0.6f  ? 1
                       : phase < 0.8f  ? 1 - Ease((phase - 0.6f) / 0.2f)
                                       : 0;
    if (rt) {
        rt->anchoredPosition = {rest.x, rest.y + lift * (1 - down)};
        rt->ApplyLayout();
    }
    const float s = 1 - 0.08f * down;
    transform()->setLocalScale({s, s, 1});
    if (auto* r = ripple.get()) {
        // -1 marks the time before the touch. At phase 0.67 t is 0.5, so the ring has scale 1.1
        // and half its alpha; it is gone from phase 0.92.
        const float t = phase < 0.42f ? -1 : (phase - 0.42f) / 0.5f;
        const float grow = t < 0 ? 0 : 0.4f + 1.4f * std::min(t, 1.0f);
        r->transform()->setLocalScale({grow, grow, 1});
        r->outlineColor.a = t < 0 || t >= 1 ? 0 : std::max(0.0f, rippleAlpha) * (1 - t);
    }
}

void TutorialHand::Update() {
    auto* a = animator.get();
    const std::string state = a ? a->CurrentStateName() : std::string();
    // A new state restarts the clock and asks for a lifted finger again, so each gesture begins at
    // its first phase.
    if (state != lastState) {
        time = 0;
        lastState = state;
        fingerUp = false;
    }
    time += Engine::Time::deltaTime();
    auto* rt = GetComponent<Engine::UI::RectTransform>();
    // Hidden by default each frame; Tap sets the alpha again when the ring should show.
    if (auto* r = ripple.get()) r->outlineColor.a = 0;
    if (state == "TutorialUI") {
        // Returning to the tutorial state lets the hand show the stroke again after an earlier
        // touch dismissed it.
        dismissed = false;
        gesture = Gesture::Tap;
        if (auto* line = trail.get()) line->gameObject()->SetActive(false);
        // Without a positive period the phase stays at 0.5, which holds the hand pressed and
        // avoids dividing by zero.
        Tap(tapPeriod > 0 ? std::fmod(time, tapPeriod) / tapPeriod : 0.5f, rt);
        return;
    }
    float t = 0;
    if (state == "Drawing" && !dismissed) {
        // The player's next touch (not the tap that closed the tutorial) takes over from the hand.
        const bool touching = Zelk::InputManager::IsMoreThanSingleTap();
        if (!touching) fingerUp = true;
        if (fingerUp && touching) {
            dismissed = true;
            // The clock now measures time since the touch, which drives the shrinking below.
            time = 0;
        }
    }
    const bool showing = state == "Drawing" && !dismissed;
    gesture = showing ? Gesture::Stroke : state == "Drawing" ? Gesture::Gone : Gesture::Rest;
    if (showing && period > 0) {
        // Press, drag out over 60% of the period, hold, lift back.
        float phase = std::fmod(time, period) / period;
        // Progress of the drag: phase 0.45 gives (0.45 - 0.15) / 0.6 = 0.5, halfway along the
        // stroke.
        t = phase < 0.15f ? 0 : phase < 0.75f ? (phase - 0.15f) / 0.6f : 1;
        t = t * t * (3 - 2 * t);
    }
    if (rt) {
        rt->anchoredPosition = {rest.x + strokeOffset.x * t, rest.y + strokeOffset.y * t};
        rt->ApplyLayout();
    }
    if (auto* line = trail.get()) {
        // Hangs from the hinge toward the fingertip; gone outside the shown stroke.
        const float length = showing ? std::hypot(strokeOffset.x, strokeOffset.y) * t : 0;
        line->sizeDelta = {line->sizeDelta.x, length};
        // A stroke straight down gives 0 degrees, one straight to the right gives 90.
        line->transform()->setLocalRotation(std::atan2(strokeOffset.x, -strokeOffset.y) * 57.29578f);
        line->gameObject()->SetActive(length > 1);
        line->ApplyLayout();
    }
    // Once the player touches, the hand shrinks away (0.2 s) and stays out of the way.
    const float s = gesture == Gesture::Gone ? std::max(0.0f, 1.0f - time / 0.2f) : 1.0f;
    transform()->setLocalScale({s, s, 1});
}

void TutorialHand::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("animator", animator);
    ar.Field("ripple", ripple);
    ar.Field("trail", trail);
    ar.Field("strokeOffset", strokeOffset);
    ar.Field("period", period);
    ar.Field("tapPeriod", tapPeriod);
}

}  // namespace Plume
