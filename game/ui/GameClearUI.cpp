#include "game/ui/GameClearUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiStreams.h"

namespace Plume {

ENGINE_REGISTER_TYPE(GameClearUI)

void GameClearUI::Awake() {
    if (auto* b = nextButton.get()) b->throttleFrames = Engine::UI::ClickThrottleFrames;
}

Engine::Rx::Observable<Engine::Rx::Unit> GameClearUI::OnNextButtonClickedAsObservabe() const {
    if (auto* b = nextButton.get())
        return b->OnClickAsObservable().ThrottleFirstFrame(Engine::UI::ClickThrottleFrames);
    return Engine::Rx::Observable<Engine::Rx::Unit>::Never();
}

// The panel's full-screen tint lies over the retry button, which a player may still press after a
// clear until the next-stage button is there: until then the tint lets pointers through.
void GameClearUI::Show() {
    if (auto* tint = GetComponent<Engine::UI::Image>()) tint->raycastTarget = false;
    gameObject()->SetActive(true);
}

void GameClearUI::ShowProgress(int stage, int total) {
    if (auto* p = progress.get()) p->Play(stage, total);
}

void GameClearUI::ShowNextButton() {
    if (auto* tint = GetComponent<Engine::UI::Image>()) tint->raycastTarget = true;
    if (auto* b = nextButton.get()) b->gameObject()->SetActive(true);
}

bool GameClearUI::IsNextButtonShown() const {
    auto* b = nextButton.get();
    return b && b->isActiveAndEnabled() && b->interactable;
}

Engine::Vector2 GameClearUI::NextButtonScreenCenter() const {
    auto* b = nextButton.get();
    auto* rt = b ? b->rectTransform() : nullptr;
    return rt ? rt->ScreenRect().center() : Engine::Vector2{};
}

void GameClearUI::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("nextButton", nextButton);
    ar.Field("progress", progress);
}

}  // namespace Plume
