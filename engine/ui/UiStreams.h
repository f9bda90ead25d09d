#pragma once
#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"

namespace Engine::UI {

class Slider;
class Toggle;

// The clicks of interface buttons: after an accepted click, the next `frames` frames drop further
// clicks.
inline constexpr int ClickThrottleFrames = 30;

// elapsed / duration once per frame update while below 1, then completion; completes at once with
// no values when the duration is not positive or the owner is gone, and ends with the owner.
Rx::Observable<float> CountUpAsObservable(Component* owner, float duration, bool unscaled = false);

// The control's value at once on subscription, then each change; completes when the control is
// gone (at subscription or when it is destroyed).
Rx::Observable<float> SliderValueAsObservable(Slider* slider);
Rx::Observable<bool> ToggleValueAsObservable(Toggle* toggle);

}  // namespace Engine::UI
