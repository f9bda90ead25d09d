#include "examples/mvp/CounterView.h"

#include <fmt/format.h>

#include "engine/core/Serialize.h"

namespace Examples {

ENGINE_REGISTER_TYPE(CounterView)

namespace {
Engine::Rx::Observable<Engine::Rx::Unit> Clicks(const Engine::Ref<Engine::UI::Button>& button) {
    // Empty completes without a value, so callers can subscribe without checking for the button.
    return button ? button->OnClickAsObservable() : Engine::Rx::Observable<Engine::Rx::Unit>::Empty();
}
}  // namespace

Engine::Rx::Observable<Engine::Rx::Unit> CounterView::OnMinusAsObservable() const {
    return Clicks(minusButton);
}
Engine::Rx::Observable<Engine::Rx::Unit> CounterView::OnPlusAsObservable() const {
    return Clicks(plusButton);
}
Engine::Rx::Observable<Engine::Rx::Unit> CounterView::OnResetAsObservable() const {
    return Clicks(resetButton);
}
Engine::Rx::Observable<float> CounterView::OnSliderAsObservable() const {
    return slider ? slider->OnValueChangedAsObservable() : Engine::Rx::Observable<float>::Empty();
}

void CounterView::ShowCount(int count, int max) {
    if (countText) countText->text = std::to_string(count);
    if (statusText)
        statusText->text = count == max ? fmt::format("{} of {}: the most there is", count, max)
                                        : fmt::format("{} of {}", count, max);
    if (slider) slider->SetValue(static_cast<float>(count));
}

void CounterView::SetCanDecrease(bool can) {
    if (minusButton) minusButton->interactable = can;
}
void CounterView::SetCanIncrease(bool can) {
    if (plusButton) plusButton->interactable = can;
}
void CounterView::SetCanReset(bool can) {
    if (resetButton) resetButton->interactable = can;
}

// The field names are the keys used in the scene data, so renaming one breaks existing scenes.
void CounterView::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("countText", countText);
    ar.Field("statusText", statusText);
    ar.Field("minusButton", minusButton);
    ar.Field("plusButton", plusButton);
    ar.Field("resetButton", resetButton);
    ar.Field("slider", slider);
}

}  // namespace Examples
