#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "engine/ui/ObservableEventTrigger.h"

namespace Plume {

// On an interface element: once pressed, the finger's movement each frame (screen pixels) while
// exactly one finger touches; the tracking ends, without a value, at the first frame that has not
// exactly one. Each press starts its own tracking. The stream completes with the component.
class DragUI : public Engine::Behaviour {
    ENGINE_TYPE(DragUI, Engine::Behaviour, "Plume.DragUI")

public:
    // Subscribes to the element's presses (once).
    void Initialize();
    Engine::Rx::Observable<Engine::Vector2> DragAsObservable() const { return dragSubject.AsObservable(); }
    // The element's pointer-event source, added to this object on first use.
    Engine::UI::ObservableEventTrigger* Trigger();

    void OnDestroy() override;

private:
    void Track(Engine::Vector2 from);

    Engine::Ref<Engine::UI::ObservableEventTrigger> trigger;
    Engine::Rx::Subject<Engine::Vector2> dragSubject;
    bool initialized = false;
};

}  // namespace Plume
