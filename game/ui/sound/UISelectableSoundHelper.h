#pragma once
#include <memory>
#include <string>

#include "engine/rx/IDisposable.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIBehaviour.h"

namespace Plume {

// Plays an effect when the control on the same object is clicked: only while the control is
// interactable and enabled and DisableCall is false; with isTakeOne, on the first click only.
// It listens to clicks without taking them from the control (HandlesClick stays false): the event
// system hands it the click that the control receives. Main thread only.
class UISelectableSoundHelper : public Engine::UI::UIBehaviour {
    ENGINE_TYPE(UISelectableSoundHelper, Engine::UI::UIBehaviour, "Plume.UISelectableSoundHelper")

public:
    float volume = 1;
    std::string seName;
    bool isTakeOne = false;

    bool DisableCall() const { return disableCall; }
    void SetDisableCall(bool value) { disableCall = value; }
    Engine::UI::Selectable* Select() const { return select.get(); }

    // The clicks received, made on first request; completes when the component is destroyed.
    Engine::Rx::Observable<Engine::UI::PointerEventData> OnPointerClickAsObservable();
    // The event system's click: pushed into the click stream when it exists.
    void OnPointerClick(const Engine::UI::PointerEventData& eventData) override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

private:
    bool Passes() const;

    Engine::Ref<Engine::UI::Selectable> select;
    bool disableCall = false;
    std::unique_ptr<Engine::Rx::Subject<Engine::UI::PointerEventData>> onPointerClick;
    Engine::Rx::DisposablePtr subscription;
    bool playedOnce = false;
};

}  // namespace Plume
