/*
 * Runs an endless scale pulse as two timed halves that start each other from their completion
 * callbacks. Both halves are held in turn by `pulse`, which Start ties to the component before the
 * first half begins.
 */
#include "game/ui/FlashingText.h"

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/ui/UiStreams.h"

namespace Plume {

ENGINE_REGISTER_TYPE(FlashingText)

void FlashingText::Start() {
    // A count-up of no length completes at once; looping on it would never yield the frame.
    if (!(time > 0)) {
        Engine::Log::Warningf("FlashingText '{}': time {} is not positive; the text stays still",
                              gameObject()->name(), time);
        return;
    }
    Engine::Rx::AddTo(pulse, this);
    Grow();
}

void FlashingText::SetScale(float s) {
    transform()->setLocalScale({s, s, 1});
}

void FlashingText::Grow() {
    // Setting the holder swaps out the finished half. With scaleMax 1.2, rate 0 gives scale 1,
    // rate 0.5 gives 1.1 and rate 1 gives 1.2.
    pulse->Set(Engine::UI::CountUpAsObservable(this, time)
                   .Subscribe([this](float rate) { SetScale(1 + (scaleMax - 1) * rate); },
                              [](std::exception_ptr) {},
                              [this] {
                                  // A disposed holder means the pulse is over, so the chain must
                                  // not start another half.
                                  if (!pulse->IsDisposed()) Shrink();
                              }));
}

void FlashingText::Shrink() {
    pulse->Set(Engine::UI::CountUpAsObservable(this, time)
                   .Subscribe([this](float rate) { SetScale(scaleMax + (1 - scaleMax) * rate); },
                              [](std::exception_ptr) {},
                              [this] {
                                  if (!pulse->IsDisposed()) Grow();
                              }));
}

void FlashingText::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("scaleMax", scaleMax);
    ar.Field("time", time);
}

}  // namespace Plume
