#pragma once
#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"
#include "engine/ui/Selectable.h"
#include "game/ui/ClearProgress.h"

namespace Plume {

// The stage-clear panel and its next-stage button.
class GameClearUI : public Engine::Behaviour {
    ENGINE_TYPE(GameClearUI, Engine::Behaviour, "Plume.GameClearUI")

public:
    Engine::Ref<Engine::UI::Button> nextButton;
    // The stage count, the progress row and the claw's celebration; optional.
    Engine::Ref<ClearProgress> progress;

    // Next-button clicks, throttled by 30 frames.
    Engine::Rx::Observable<Engine::Rx::Unit> OnNextButtonClickedAsObservabe() const;
    void Show();
    // Shows how far the player has come (`stage` just cleared, of `total`) and celebrates it.
    void ShowProgress(int stage, int total);
    void ShowNextButton();
    bool IsNextButtonShown() const;
    Engine::Vector2 NextButtonScreenCenter() const;

    void Awake() override;
    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume
