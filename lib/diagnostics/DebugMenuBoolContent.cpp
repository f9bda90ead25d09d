/*
 * Ties a toggle to a bool by way of currentValue: a click only stores the new state, and a poll
 * later hands it to the setter and the trace.
 */
#include "lib/diagnostics/DebugMenuBoolContent.h"

#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/rx/FrameStreams.h"
#include "engine/ui/UiStreams.h"

namespace Zelk {

ENGINE_REGISTER_TYPE(DebugMenuBoolContent)

void DebugMenuBoolContent::Init(const std::string& labelText, GetParamDelegate getter,
                                SetParamDelegate setter) {
    DebugMenuContentBase::Init(labelText);
    setDelegate = std::move(setter);
    // A missing getter counts as false.
    defaultValue = currentValue = getter ? getter() : false;
    Engine::UI::Toggle* t = toggle.get();
    if (t) {
        t->SetIsOnWithoutNotify(defaultValue);
        Engine::Rx::AddTo(
            Engine::UI::ToggleValueAsObservable(t).Subscribe([this](bool on) { currentValue = on; }), this);
    }
    // The poll holds a Ref and tests it, so it does not read currentValue from a destroyed row.
    Engine::Ref<DebugMenuBoolContent> self(this);
    auto poll = Engine::Rx::ObserveEveryValueChanged([self] { return self->currentValue; },
                                                     [self] { return bool(self); });
    Engine::Rx::AddTo(poll.Subscribe([this](bool value) {
        if (auto* tg = toggle.get()) tg->SetIsOn(value);
        if (setDelegate) setDelegate(value);
        OnPushed(value);
    }),
                      this);
}

void DebugMenuBoolContent::ResetValue() {
    // The setter is called directly instead of waiting for the poll, so the reset takes effect at
    // once, even while the menu is being destroyed.
    if (setDelegate) setDelegate(defaultValue);
    if (auto* t = toggle.get()) t->SetIsOn(defaultValue);
}

void DebugMenuBoolContent::Serialize(Engine::Archive& ar) {
    DebugMenuContentBase::Serialize(ar);
    ar.Field("toggle", toggle);
}

}  // namespace Zelk
