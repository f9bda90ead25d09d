#pragma once
#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"

namespace Engine::UI {

// The clicks of interface buttons: after an accepted click, the next `frames` frames drop further
// clicks.
inline constexpr int ClickThrottleFrames = 30;

// elapsed / duration once per frame update while below 1, then completion; completes at once with
// no values when the duration is not positive or the owner is gone, and ends with the owner.
Rx::Observable<float> CountUpAsObservable(Component* owner, float duration, bool unscaled = false);

}  // namespace Engine::UI
