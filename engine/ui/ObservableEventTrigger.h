#pragma once
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

// The pointer events of an interface element as streams: presses, releases and clicks. It takes
// them as a handler when nothing nearer does, and also hears them when another handler on its own
// object (a button) takes them first, so it can be added to any element at any time. The streams
// complete when the component is destroyed. Main thread only.
class ObservableEventTrigger : public UIBehaviour {
    ENGINE_TYPE(ObservableEventTrigger, UIBehaviour, "Engine.UI.ObservableEventTrigger")

public:
    Rx::Observable<PointerEventData> OnPointerDownAsObservable() const { return down.AsObservable(); }
    Rx::Observable<PointerEventData> OnPointerUpAsObservable() const { return up.AsObservable(); }
    Rx::Observable<PointerEventData> OnPointerClickAsObservable() const { return click.AsObservable(); }

    bool HandlesClick() const override { return true; }
    bool ListensToPresses() const override { return true; }
    void OnPointerDown(const PointerEventData& e) override { down.OnNext(e); }
    void OnPointerUp(const PointerEventData& e) override { up.OnNext(e); }
    void OnPointerClick(const PointerEventData& e) override { click.OnNext(e); }
    void OnDestroy() override;

private:
    Rx::Subject<PointerEventData> down;
    Rx::Subject<PointerEventData> up;
    Rx::Subject<PointerEventData> click;
};

}  // namespace Engine::UI
