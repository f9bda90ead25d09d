#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"
#include "engine/ui/Selectable.h"

namespace Plume {

// A button of the game's interface with a cover that swallows touches while it is disabled.
class GenericButton : public Engine::Behaviour {
    ENGINE_TYPE(GenericButton, Engine::Behaviour, "Plume.GenericButton")

public:
    Engine::Ref<Engine::UI::Button> button;
    Engine::Ref<Engine::GameObject> touchBlockObj;

    // Clicks; after one is passed on, clicks in the next 30 frames are dropped.
    Engine::Rx::Observable<Engine::Rx::Unit> OnButtonClickedAsObservable() const;
    void SetEnabled(bool isEnabled);
    void SetActive(bool isActive);
    // The button's centre in screen pixels ((0, 0) without a button).
    Engine::Vector2 ScreenCenter() const;

    void Awake() override;
    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume
