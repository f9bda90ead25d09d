#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/rx/CompositeDisposable.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameState.h"
#include "game/ui/BannerAreaCanvas.h"
#include "game/ui/GameClearUI.h"
#include "game/ui/GenericButton.h"
#include "game/ui/MissCueUI.h"
#include "game/ui/TitleUI.h"
#include "game/ui/TutorialUI.h"
#include "lib/foundation/core/SingletonComponent.h"

namespace Plume {

// The in-game interface root: follows the game state, shows title, tutorial, retry, the game-over
// overlay and the clear panel, and offers the retry and next-stage clicks.
class MainGameUiScene : public SingletonComponent<MainGameUiScene> {
    ENGINE_TYPE(MainGameUiScene, SingletonComponent<MainGameUiScene>, "Plume.MainGameUiScene")

public:
    // Stores the world camera, shows "LEVEL n" for the saved stage and starts following the state.
    void Initialize(Engine::Camera* mainCamera);
    void SetTutorialObjPosition(Engine::Transform* craneTr);
    Engine::Rx::Observable<Engine::Rx::Unit> OnRetryButtonClickedAsObservable() const;
    Engine::Rx::Observable<Engine::Rx::Unit> OnNextButtonClickedAsObservable() const;
    // The world point of the single touch, z = 0 (the screen origin's unless exactly one finger).
    Engine::Vector3 WorldTouchPosition() const;
    // Shows the game-over overlay and runs its 4-second count-up, over which it fades in (slowly
    // at first, to the colour the scene gave it).
    void FadeOut();
    // How far the overlay has come in, 0 (hidden or clear) to 1 (its full colour).
    float OverlayShare() const;
    // The failed attempt's "MISS" (once per attempt).
    void ShowMiss();

    // For bots and tests: screen pixels, the coordinates injected touches use.
    bool IsNextButtonShown() const;
    // Subscriptions held for the current state (the overlay count-up), for tests.
    size_t StateSubscriptionCount() const { return compositeDisposable->Count(); }
    Engine::Vector2 NextButtonScreenCenter() const;
    Engine::Vector2 RetryButtonScreenCenter() const;

    // Where things sit on screen (pixels, origin bottom-left), for the layout checks: also traced
    // as uiLayout at every state and whenever a piece of the interface appears or goes. Hidden
    // pieces read as empty rectangles.
    struct Layout {
        Engine::Rect screen, safeArea, usable, bannerStrip, playArea, stage, crane;
        // The interface: text and buttons (all inside the safe area) ...
        Engine::Rect title, titleCard, tutorialText, levelLabel, retryButton, clearPanel, clearStage,
            clearProgress, nextButton, missCue, versionLabel;
        std::vector<Engine::Rect> popups;  // each open pop-up's card
        // ... the tutorial's hand (over the crane), the banner ad, and the full-screen layers.
        Engine::Rect tutorialHand, banner, gameOverOverlay, clearOverlay, loadingView, adOverlay;
    };
    Layout CurrentLayout() const;
    // What the ad layer shows (empty rectangles for what it does not); set by the monetization room.
    struct AdRects {
        Engine::Rect banner, overlay;
    };
    static void SetAdRectSource(std::function<AdRects()> source);

    void LateUpdate() override;
    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::Camera> UICamera;
    Engine::Ref<GameClearUI> gameClearUI;
    Engine::Ref<GenericButton> retryButton;
    Engine::Ref<TitleUI> titleUI;
    Engine::Ref<TutorialUI> tutorialUI;
    Engine::Ref<Engine::UI::Image> gameOverImage;
    Engine::Ref<Engine::UI::Text> stageLevelText;
    Engine::Ref<MissCueUI> missCue;
    // The strip kept for the banner; the world stays above it.
    Engine::Ref<BannerAreaCanvas> bannerAreaCanvas;
    // The world rectangle the stages are designed in (crane start to the pit floors).
    Engine::Vector2 playAreaCenter{0, 0.6f};
    Engine::Vector2 playAreaSize{20, 12.4f};

private:
    void OnState(GameState state);
    // After the crane stops: the miss shows once the prize lies still (it can no longer reach the
    // goal), not before 0.6 s, and at the latest a second before the longest wait ends.
    void WatchForMiss();
    void FrameWorldCamera();
    // What is shown, in brief: a change of it traces the layout again.
    std::vector<bool> Shown() const;
    bool layoutPending = false;
    // The screen changed shape: the world is framed again after this frame's other fits.
    bool reframePending = false;
    Engine::ScreenLayoutListener relayout;
    std::vector<bool> lastShown;
    GameState lastState = GameState::Title;
    Engine::Ref<Engine::Camera> mainCamera;
    // The running overlay count-up; emptied at every state change.
    std::shared_ptr<Engine::Rx::CompositeDisposable> compositeDisposable =
        std::make_shared<Engine::Rx::CompositeDisposable>();
    bool following = false;
    float overlayAlpha = -1;
    int savedStage = 1;  // the saved stage when the attempt began  // the overlay's colour from the scene,
                         // read at the first fade
};

}  // namespace Plume
