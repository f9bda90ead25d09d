/*
 * Turns clicks on a control into sound effects by way of a click stream. Start subscribes to that
 * stream, and each click given to OnPointerClick must then get through Passes before it reaches
 * the sound manager. Outside code can subscribe to the same stream, where it sees the unfiltered
 * clicks. Destroying the component completes the stream.
 */
#include "game/ui/sound/UISelectableSoundHelper.h"

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "game/ui/sound/SoundManager.h"

ENGINE_REGISTER_TYPE(Plume::UISelectableSoundHelper)

namespace Plume {

void UISelectableSoundHelper::Awake() {
    UIBehaviour::Awake();
    select = Engine::Ref<Engine::UI::Selectable>(gameObject()->GetComponent<Engine::UI::Selectable>());
    if (!select)
        Engine::Log::Warningf("UISelectableSoundHelper on '{}': no selectable control on the object",
                              gameObject()->name());
}

Engine::Rx::Observable<Engine::UI::PointerEventData> UISelectableSoundHelper::OnPointerClickAsObservable() {
    // All callers share one subject, so the helper's own subscription and outside ones see the
    // same clicks.
    if (!onPointerClick)
        onPointerClick = std::make_unique<Engine::Rx::Subject<Engine::UI::PointerEventData>>();
    return onPointerClick->AsObservable();
}

void UISelectableSoundHelper::OnPointerClick(const Engine::UI::PointerEventData& eventData) {
    // Clicks that come before anyone has asked for the stream are dropped, not kept for later.
    if (onPointerClick) onPointerClick->OnNext(eventData);
}

// Evaluated anew for each click, so changes to the control take effect at once. A missing control
// counts as a refusal.
bool UISelectableSoundHelper::Passes() const {
    const Engine::UI::Selectable* control = select.get();
    return control && control->interactable && control->enabled() && !disableCall;
}

void UISelectableSoundHelper::Start() {
    subscription = OnPointerClickAsObservable()
                       .Where([this](const Engine::UI::PointerEventData&) { return Passes(); })
                       .Subscribe([this](const Engine::UI::PointerEventData&) {
                           // With isTakeOne, the click after the first played sound ends the stream.
                           if (isTakeOne && playedOnce) {
                               // The member is assigned only after Subscribe returns, hence the
                               // null check.
                               if (subscription) subscription->Dispose();
                               return;
                           }
                           if (SoundManager* sound = SoundManager::Instance())
                               sound->PlaySE(seName, false, volume, 1, false);
                           playedOnce = true;
                       });
    // Ties the subscription to this component's life, because the lambdas above hold a bare this.
    Engine::Rx::AddTo(subscription, this);
}

void UISelectableSoundHelper::OnDestroy() {
    if (onPointerClick) onPointerClick->OnCompleted();
    UIBehaviour::OnDestroy();
}

void UISelectableSoundHelper::Serialize(Engine::Archive& ar) {
    UIBehaviour::Serialize(ar);
    ar.Field("volume", volume);
    ar.Field("seName", seName);
    ar.Field("isTakeOne", isTakeOne);
}

}  // namespace Plume
