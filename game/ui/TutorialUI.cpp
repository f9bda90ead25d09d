#include "game/ui/TutorialUI.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"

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
    if (auto* rt = GetComponent<Engine::UI::RectTransform>()) rest = rt->anchoredPosition;
}

void TutorialHand::Update() {
    auto* a = animator.get();
    const std::string state = a ? a->CurrentStateName() : std::string();
    if (state != lastState) {
        time = 0;
        lastState = state;
    }
    time += Engine::Time::deltaTime();
    const bool showing = state == "TutorialUI";
    float t = 0;
    if (showing && period > 0) {
        // Press, drag out over 60% of the period, hold, lift back.
        float phase = std::fmod(time, period) / period;
        t = phase < 0.15f ? 0 : phase < 0.75f ? (phase - 0.15f) / 0.6f : 1;
        t = t * t * (3 - 2 * t);
    }
    if (auto* rt = GetComponent<Engine::UI::RectTransform>()) {
        rt->anchoredPosition = {rest.x + strokeOffset.x * t, rest.y + strokeOffset.y * t};
        rt->ApplyLayout();
    }
    // Once the player draws, the hand shrinks away (0.2 s) and stays out of the way.
    const float s = showing ? 1.0f : std::max(0.0f, 1.0f - time / 0.2f);
    transform()->setLocalScale({s, s, 1});
}

void TutorialHand::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("animator", animator);
    ar.Field("strokeOffset", strokeOffset);
    ar.Field("period", period);
}

}  // namespace Plume
