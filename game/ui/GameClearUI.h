#pragma once
#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"
#include "engine/ui/Selectable.h"

namespace Plume {

// The stage-clear panel and its next-stage button.
class GameClearUI : public Engine::Behaviour {
    ENGINE_TYPE(GameClearUI, Engine::Behaviour, "Plume.GameClearUI")

public:
    Engine::Ref<Engine::UI::Button> nextButton;

    // Next-button clicks, throttled by 30 frames.
    Engine::Rx::Observable<Engine::Rx::Unit> OnNextButtonClickedAsObservabe() const;
    void Show();
    void ShowNextButton();
    bool IsNextButtonShown() const;
    Engine::Vector2 NextButtonScreenCenter() const;

    void Awake() override;
    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume
