/*
 * Puts a throttled click stream and one enable switch in front of a button and its touch cover.
 * Either reference may be unset; the calls that use it then do nothing or give a neutral result.
 */
#include "game/ui/GenericButton.h"

#include "engine/core/Serialize.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiStreams.h"

namespace Plume {

ENGINE_REGISTER_TYPE(GenericButton)

void GenericButton::Awake() {
    // The throttle sits on the button itself, so dropped clicks are not traced either.
    if (auto* b = button.get()) b->throttleFrames = Engine::UI::ClickThrottleFrames;
}

Engine::Rx::Observable<Engine::Rx::Unit> GenericButton::OnButtonClickedAsObservable() const {
    if (auto* b = button.get())
        return b->OnClickAsObservable().ThrottleFirstFrame(Engine::UI::ClickThrottleFrames);
    // This stream neither emits nor ends, so a caller can subscribe without asking whether there
    // is a button.
    return Engine::Rx::Observable<Engine::Rx::Unit>::Never();
}

void GenericButton::SetEnabled(bool isEnabled) {
    if (auto* b = button.get()) b->setEnabled(isEnabled);
    // The cover takes the opposite state, and does so even when no button is set.
    if (auto* blocker = touchBlockObj.get()) blocker->SetActive(!isEnabled);
}

void GenericButton::SetActive(bool isActive) {
    gameObject()->SetActive(isActive);
}

Engine::Vector2 GenericButton::ScreenCenter() const {
    auto* b = button.get();
    auto* rt = b ? b->rectTransform() : nullptr;
    return rt ? rt->ScreenRect().center() : Engine::Vector2{};
}

void GenericButton::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("button", button);
    ar.Field("touchBlockObj", touchBlockObj);
}

}  // namespace Plume
