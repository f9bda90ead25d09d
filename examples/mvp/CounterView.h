#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace Examples {

// The view: the screen's widgets (set in the scene file) and nothing else. It tells what the user
// did as streams and shows what it is given; it decides nothing.
class CounterView : public Engine::Behaviour {
    ENGINE_TYPE(CounterView, Engine::Behaviour, "Examples.CounterView")

public:
    Engine::Ref<Engine::UI::Text> countText;
    Engine::Ref<Engine::UI::Text> statusText;
    Engine::Ref<Engine::UI::Button> minusButton;
    Engine::Ref<Engine::UI::Button> plusButton;
    Engine::Ref<Engine::UI::Button> resetButton;
    Engine::Ref<Engine::UI::Slider> slider;

    // Never-ending streams (they end with the widgets); empty when a widget is missing.
    Engine::Rx::Observable<Engine::Rx::Unit> OnMinusAsObservable() const;
    Engine::Rx::Observable<Engine::Rx::Unit> OnPlusAsObservable() const;
    Engine::Rx::Observable<Engine::Rx::Unit> OnResetAsObservable() const;
    Engine::Rx::Observable<float> OnSliderAsObservable() const;

    void ShowCount(int count, int max);
    void SetCanDecrease(bool can);
    void SetCanIncrease(bool can);
    void SetCanReset(bool can);

    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Examples
