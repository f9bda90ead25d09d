#include "engine/ui/UiStreams.h"

#include <memory>

#include "engine/base/Time.h"
#include "engine/core/RxBinding.h"
#include "engine/rx/Disposable.h"
#include "engine/rx/SerialDisposable.h"
#include "engine/rx/FrameStreams.h"

namespace Engine::UI {

Rx::Observable<float> CountUpAsObservable(Component* owner, float duration, bool unscaled) {
    Ref<Component> ref(owner);
    return Rx::Observable<float>([ref, duration, unscaled](const Rx::ObserverPtr<float>& observer) -> Rx::DisposablePtr {
        Component* o = ref.get();
        if (!o || o->IsDestroyRequested() || !(duration > 0)) {
            observer->OnCompleted();
            return Rx::Disposable::Empty;
        }
        auto elapsed = std::make_shared<float>(0.0f);
        auto sub = std::make_shared<Rx::SerialDisposable>();
        auto d = Rx::EveryUpdate().Subscribe([observer, elapsed, duration, unscaled, sub](int64_t) {
            *elapsed += unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
            float rate = *elapsed / duration;
            if (rate < 1) {
                observer->OnNext(rate);
            } else {
                sub->Dispose();
                observer->OnCompleted();
            }
        });
        sub->Set(d);
        Rx::AddTo(sub, o);
        return sub;
    });
}

}  // namespace Engine::UI
