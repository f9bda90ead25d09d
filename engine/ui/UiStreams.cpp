/*
 * Builds streams that are tied to a component's life: a per-frame count-up, and a control's value
 * followed by its changes. Each one holds the component by Ref and looks it up when somebody
 * subscribes, so a component that went away in the meantime gives immediate completion.
 */
#include "engine/ui/UiStreams.h"

#include <memory>

#include "engine/base/Time.h"
#include "engine/core/RxBinding.h"
#include "engine/rx/Disposable.h"
#include "engine/rx/FrameStreams.h"
#include "engine/rx/SerialDisposable.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

Rx::Observable<float> CountUpAsObservable(Component* owner, float duration, bool unscaled) {
    Ref<Component> ref(owner);
    return Rx::Observable<float>(
        [ref, duration, unscaled](const Rx::ObserverPtr<float>& observer) -> Rx::DisposablePtr {
            Component* o = ref.get();
            // Written as a negated comparison so that a NaN duration completes at once too.
            if (!o || o->IsDestroyRequested() || !(duration > 0)) {
                observer->OnCompleted();
                return Rx::Disposable::Empty;
            }
            // Made per subscription, so each subscriber counts from zero.
            auto elapsed = std::make_shared<float>(0.0f);
            auto sub = std::make_shared<Rx::SerialDisposable>();
            // The callback has to stop its own subscription, which exists only once Subscribe has
            // returned; the serial disposable stands in for it until Set.
            auto d = Rx::EveryUpdate().Subscribe([observer, elapsed, duration, unscaled, sub](int64_t) {
                *elapsed += unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
                float rate = *elapsed / duration;
                if (rate < 1) {
                    observer->OnNext(rate);
                } else {
                    // Stops the updates before completing. The last step is not emitted: steps of
                    // 0.25 over 1 give 0.25, 0.5, 0.75, then completion.
                    sub->Dispose();
                    observer->OnCompleted();
                }
            });
            sub->Set(d);
            Rx::AddTo(sub, o);
            return sub;
        });
}

namespace {
// Shared by both value streams; read fetches the current value, as the controls name their getters
// differently.
template <typename V, typename C, typename Read>
Rx::Observable<V> CurrentThenChanges(C* control, Read read) {
    Ref<C> ref(control);
    return Rx::Observable<V>([ref, read](const Rx::ObserverPtr<V>& observer) -> Rx::DisposablePtr {
        C* c = ref.get();
        if (!c || c->IsDestroyRequested()) {
            observer->OnCompleted();
            return Rx::Disposable::Empty;
        }
        observer->OnNext(read(*c));
        auto changes =
            c->OnValueChangedAsObservable().Subscribe([observer](const V& v) { observer->OnNext(v); });
        // Ends with the control, as its own change stream does not; not after the subscriber left.
        auto subscribed = std::make_shared<bool>(true);
        // The lifetime callback stays registered after a dispose, so the shared flag is what
        // silences it.
        c->BindToLifetime([observer, subscribed] {
            if (*subscribed) observer->OnCompleted();
        });
        return Rx::Disposable::Create([changes, subscribed] {
            *subscribed = false;
            changes->Dispose();
        });
    });
}
}  // namespace

Rx::Observable<float> SliderValueAsObservable(Slider* slider) {
    return CurrentThenChanges<float>(slider, [](const Slider& s) { return s.value(); });
}

Rx::Observable<bool> ToggleValueAsObservable(Toggle* toggle) {
    return CurrentThenChanges<bool>(toggle, [](const Toggle& t) { return t.isOn(); });
}

}  // namespace Engine::UI
