/*
 * Switches the main game's interface with the game state, frames the world camera and reports
 * where everything lies on screen. Initialize takes the camera and subscribes to the state;
 * OnState then shows or hides pieces and starts the effects belonging to that state. Effects that
 * must end with their state go into compositeDisposable, which each new state clears. Changes that
 * affect the layout only set flags, and LateUpdate acts on them once per frame: it reframes the
 * camera first, then measures with CurrentLayout and emits one trace. Scene references are tested
 * before use, so a missing piece is skipped.
 */
#include "game/ui/MainGameUiScene.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/RxBinding.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Screen.h"
#include "engine/rx/FrameStreams.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiStreams.h"
#include "game/core/GameManager.h"
#include "game/core/InGameManager.h"
#include "game/core/MainGameModel.h"
#include "game/core/SceneLoader.h"
#include "game/ui/BasePopup.h"
#include "game/ui/BuildVersionText.h"
#include "game/ui/LoadingView.h"
#include "game/ui/WorldFraming.h"
#include "lib/foundation/core/InputManager.h"
#include "lib/foundation/core/StringFormat.h"

namespace Plume {

ENGINE_REGISTER_TYPE(MainGameUiScene)

void MainGameUiScene::Initialize(Engine::Camera* camera) {
    mainCamera = camera;
    FrameWorldCamera();
    int stage = 1;
    if (GameManager* gm = GameManager::Instance()) stage = gm->GetUserSaveData().StageID();
    // Kept for the clear panel, whose progress is shown later from this number and not from the
    // save data at that time.
    savedStage = stage;
    if (auto* label = stageLevelText.get()) {
        label->gameObject()->SetActive(true);
        label->text = Zelk::StringFormat("LEVEL {0}", stage);
    }
    // A repeated call still refreshes the camera, framing and label above, but must not subscribe
    // a second time, or every state would be handled twice.
    if (following) return;
    following = true;
    // Only flags are set here, so several layout events within one frame cost a single reframe and
    // a single report in LateUpdate.
    relayout.Listen([this] { reframePending = layoutPending = true; });
    Engine::Rx::AddTo(
        MainGameModel::Instance()->GameStateAsObservable(this).Subscribe([this](GameState s) { OnState(s); }),
        this);
}

void MainGameUiScene::OnState(GameState state) {
    // Cancels what the previous state left running, namely the fade and the miss watch begun in
    // StopCrane. Clear leaves the group open for new entries, whereas Dispose in OnDestroy closes
    // it for good.
    compositeDisposable->Clear();
    lastState = state;
    // A state change is reported even when no visibility changed, since the trace carries the
    // state's name.
    layoutPending = true;
    Engine::Log::Info(ToString(state));
    switch (state) {
        case GameState::Title:
            if (auto* b = retryButton.get()) b->SetActive(false);
            if (auto* t = titleUI.get()) t->SetActive(true);
            break;
        case GameState::Tutorial:
            if (auto* t = titleUI.get()) t->SetActive(false);
            if (auto* t = tutorialUI.get()) t->SetActive(true);
            break;
        case GameState::Draw:
            // Title and Draw can land in one frame (the title skipped): the title must not stay up.
            if (auto* t = titleUI.get()) t->SetActive(false);
            if (auto* b = retryButton.get()) b->SetActive(true);
            // Only the animation ends here; the tutorial object stays active until MoveCrane
            // switches it off.
            if (auto* t = tutorialUI.get()) t->EndAnimation();
            break;
        case GameState::MoveCrane:
            if (auto* t = tutorialUI.get()) t->SetActive(false);
            break;
        case GameState::StopCrane:
            // Both calls add to the group that was just cleared, so they run side by side until
            // the next state arrives.
            FadeOut();
            WatchForMiss();
            break;
        case GameState::Clear:
            // Bound to the component, not to the state group: later states must not cancel it.
            Engine::Rx::AddTo(Engine::Rx::Timer(2.0).Subscribe([this](int64_t) {
                if (auto* overlay = gameOverImage.get()) overlay->gameObject()->SetActive(false);
                if (auto* panel = gameClearUI.get()) {
                    panel->Show();
                    // Looked up when the timer fires, not when the state arrives; without a
                    // manager the panel is given a stage count of 0.
                    const auto* manager = Engine::SceneManager::FindObjectOfType<InGameManager>();
                    panel->ShowProgress(savedStage, manager ? manager->StageCount() : 0);
                }
            }),
                              this);
            break;
        case GameState::InterstatialCompleted:
            if (auto* panel = gameClearUI.get()) panel->ShowNextButton();
            break;
        case GameState::DelayGameOver:
            // A barrier was touched: the attempt has failed for certain.
            ShowMiss();
            break;
        // Nothing to switch, but the code above the switch has still cleared the running effects
        // and asked for a layout report.
        case GameState::GameOver:
            break;
    }
}

void MainGameUiScene::FadeOut() {
    auto* overlay = gameOverImage.get();
    if (!overlay) return;
    // The overlay comes in with its count, slowly at first: a prize still rolling toward the goal
    // in the first second must not look lost. It ends at the colour the scene gave it.
    if (overlayAlpha < 0) overlayAlpha = overlay->color.a;
    // The scene's alpha must be stored before this line overwrites it. It is read only while
    // overlayAlpha is negative, so a second fade does not mistake a partly faded colour for the
    // full one. Zeroing before activation keeps the overlay from appearing at full strength first.
    overlay->color.a = 0;
    overlay->gameObject()->SetActive(true);
    Engine::Ref<Engine::UI::Image> ref(overlay);
    const float full = overlayAlpha;
    auto show = [ref, full](float rate) {
        // A smooth curve that is flat at both ends: a rate of 0.25 gives 0.0625 * 2.5, about 0.16
        // of the full alpha, 0.5 gives half and 1 gives all of it.
        if (auto* img = ref.get()) img->color.a = full * rate * rate * (3 - 2 * rate);
    };
    // Completion sets rate 1 explicitly, so the final alpha does not depend on the last value the
    // count delivered.
    compositeDisposable->Add(Engine::UI::CountUpAsObservable(this, 4.0f)
                                 .Subscribe(
                                     show, [](std::exception_ptr) {}, [show] { show(1); }));
}

// Gives how far the fade has come as a fraction of the scene's alpha: 0.4 of a full 0.8 is 0.5.
// While no positive full alpha is stored there is nothing to divide by, so an active overlay
// counts as 1. A hidden or absent overlay gives 0.
float MainGameUiScene::OverlayShare() const {
    auto* overlay = gameOverImage.get();
    if (!overlay || overlayAlpha <= 0)
        return overlay && overlay->gameObject()->activeInHierarchy() ? 1.0f : 0.0f;
    return overlay->gameObject()->activeInHierarchy() ? overlay->color.a / overlayAlpha : 0.0f;
}

void MainGameUiScene::WatchForMiss() {
    // The game over comes 1.5 s after the stop when the prize is asleep then (asleep means still
    // for half a second, so settled by 1 s), else at 3.5 s; a goal entry before that cancels both.
    auto elapsed = std::make_shared<float>(0.0f);
    // The lambda shares elapsed through a pointer because its captures are const and the sum must
    // last from frame to frame. The watch goes on after a miss is shown, until the next state
    // clears the group, so the cue's Show can be called on many frames in a row.
    compositeDisposable->Add(Engine::Rx::EveryUpdate().Subscribe([this, elapsed](int64_t) {
        *elapsed += Engine::Time::deltaTime();
        // Without a manager neither early condition can hold, and only the 2.5 s limit shows the
        // miss.
        InGameManager* manager = Engine::SceneManager::FindObjectOfType<InGameManager>();
        const bool asleep = manager && manager->IsPrizeAsleep();
        const bool settled = manager && manager->IsPrizeSettled();
        // A beat after the stop at the soonest, so that a prize still rolling in is not called a miss.
        if ((*elapsed >= 0.6f && asleep) || (*elapsed >= 1.0f && settled) || *elapsed >= 2.5f) ShowMiss();
    }));
}

void MainGameUiScene::ShowMiss() {
    if (auto* cue = missCue.get()) cue->Show();
}

void MainGameUiScene::SetTutorialObjPosition(Engine::Transform* craneTr) {
    if (auto* t = tutorialUI.get()) t->SetPosition(craneTr, mainCamera.get());
}

Engine::Rx::Observable<Engine::Rx::Unit> MainGameUiScene::OnRetryButtonClickedAsObservable() const {
    if (auto* b = retryButton.get()) return b->OnButtonClickedAsObservable();
    // Without a button the caller still gets a stream it can subscribe to; this one neither emits
    // nor completes.
    return Engine::Rx::Observable<Engine::Rx::Unit>::Never();
}

Engine::Rx::Observable<Engine::Rx::Unit> MainGameUiScene::OnNextButtonClickedAsObservable() const {
    if (auto* panel = gameClearUI.get()) return panel->OnNextButtonClickedAsObservabe();
    return Engine::Rx::Observable<Engine::Rx::Unit>::Never();
}

Engine::Vector3 MainGameUiScene::WorldTouchPosition() const {
    Engine::Camera* cam = mainCamera.get();
    if (!cam) return {};
    // The single touch's point; the screen origin unless exactly one finger is down.
    Engine::Vector2 screen = Zelk::InputManager::SinglePosition();
    Engine::Vector3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 10});
    // Depth is dropped so that the point lies in the z = 0 plane.
    return {world.x, world.y, 0};
}

bool MainGameUiScene::IsNextButtonShown() const {
    auto* panel = gameClearUI.get();
    return panel && panel->IsNextButtonShown();
}

// A missing panel gives the zero vector, which is also a valid screen point, so the result alone
// does not tell whether the button is there. IsNextButtonShown answers that.
Engine::Vector2 MainGameUiScene::NextButtonScreenCenter() const {
    auto* panel = gameClearUI.get();
    return panel ? panel->NextButtonScreenCenter() : Engine::Vector2{};
}

Engine::Vector2 MainGameUiScene::RetryButtonScreenCenter() const {
    auto* b = retryButton.get();
    return b ? b->ScreenCenter() : Engine::Vector2{};
}

namespace {
Engine::Rect UsableRect(const BannerAreaCanvas* banner) {
    Engine::Rect safe = Engine::Screen::safeArea();
    const Engine::Rect screen{0, 0, static_cast<float>(Engine::Screen::width()),
                              static_cast<float>(Engine::Screen::height())};
    // An odd safe area (outside the screen, or empty) falls back to the screen.
    float x0 = std::clamp(safe.x, 0.0f, screen.width), x1 = std::clamp(safe.xMax(), 0.0f, screen.width);
    float y0 = std::clamp(safe.y, 0.0f, screen.height), y1 = std::clamp(safe.yMax(), 0.0f, screen.height);
    // Both edges were clamped separately, so an area wholly off the screen collapses: x from -200
    // to -50 becomes 0 to 0 and is caught here.
    if (x1 <= x0 || y1 <= y0) {
        x0 = y0 = 0;
        x1 = screen.width;
        y1 = screen.height;
    }
    // The banner takes its strip from the low y side and can only raise y0, never lower it. The
    // cap at y1 - 1 stops a tall strip from turning the rectangle inside out: with y0 at 0, y1 at
    // 100 and a reserved top of 150, y0 becomes 99 and the height 1.
    if (banner && banner->isActiveAndEnabled())
        y0 = std::clamp(std::max(y0, banner->ReservedTop()), y0, y1 - 1);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Tests only that the object is active; unlike Drawn, it still measures a graphic that is disabled
// or fully transparent.
Engine::Rect Bounds(const Engine::UI::Graphic* g) {
    auto* rt = g ? g->rectTransform() : nullptr;
    return rt && g->gameObject()->activeInHierarchy() ? rt->ScreenRect() : Engine::Rect{};
}

// An empty rectangle must be passed over, not merged: a default one sits at the origin and would
// stretch the result to that corner. This lets callers start from an empty rectangle and add
// pieces in a loop.
Engine::Rect Union(Engine::Rect a, const Engine::Rect& b) {
    if (b.width <= 0 && b.height <= 0) return a;
    if (a.width <= 0 && a.height <= 0) return b;
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.xMax(), b.xMax()) - x0, std::max(a.yMax(), b.yMax()) - y0};
}

// Written as x, y, width, height, each rounded to one decimal: 12.34 becomes 12.3.
nlohmann::json ToJson(const Engine::Rect& r) {
    auto round1 = [](float v) { return std::round(v * 10) / 10; };
    return nlohmann::json::array({round1(r.x), round1(r.y), round1(r.width), round1(r.height)});
}

// Turns centre and size into a corner rectangle: centre (0, 1) with size (4, 6) gives x -2, y -2,
// width 4, height 6.
Engine::Rect PlayAreaRect(const Engine::Vector2& c, const Engine::Vector2& s) {
    return {c.x - s.x / 2, c.y - s.y / 2, s.x, s.y};
}
}  // namespace

// Depends on the usable screen area as well as the play area, so it has to run again whenever
// relayout fires. LateUpdate does that through reframePending.
void MainGameUiScene::FrameWorldCamera() {
    Engine::Camera* cam = mainCamera.get();
    if (!cam) return;
    WorldFraming::Apply(*cam, UsableRect(bannerAreaCanvas.get()), PlayAreaRect(playAreaCenter, playAreaSize));
}

namespace {
// One source shared by all instances, held in a function static so it exists at first use. It
// starts empty, and calling an empty std::function throws, which is why CurrentAdRects tests it
// first.
std::function<MainGameUiScene::AdRects()>& AdRectSource() {
    static std::function<MainGameUiScene::AdRects()> source;
    return source;
}

MainGameUiScene::AdRects CurrentAdRects() {
    return AdRectSource() ? AdRectSource()() : MainGameUiScene::AdRects{};
}

bool Shows(const Engine::GameObject* go) {
    return go && go->activeInHierarchy();
}
// The same test for components; a GameObject pointer picks the plain overload above. Both accept
// null and look at the whole parent chain, so a piece under a hidden parent counts as hidden.
template <typename C>
bool Shows(const C* c) {
    return c && c->gameObject()->activeInHierarchy();
}

// What the player sees of an object: the union of its drawn pieces (shapes and text) on screen.
Engine::Rect Drawn(const Engine::GameObject* go) {
    Engine::Rect r;
    if (!Shows(go)) return r;
    std::vector<Engine::UI::Graphic*> pieces = go->GetComponentsInChildren<Engine::UI::Graphic>();
    for (Engine::UI::Graphic* g : pieces) {
        if (!g->isActiveAndEnabled() || g->DrawColor().a <= 0) continue;
        Engine::Rect b = Bounds(g);
        // Pieces thinner than a hundredth of a pixel are left out, as Union drops a rectangle only
        // when both sides are empty and a zero-width one could still widen the result.
        if (b.width > 0.01f && b.height > 0.01f) r = Union(r, b);
    }
    return r;
}

// A null component or an unknown path gives null, which Drawn turns into an empty rectangle. A
// renamed child therefore shows up as an empty entry in the layout and not as a crash.
template <typename C>
Engine::GameObject* Child(const C* c, std::string_view path) {
    Engine::Transform* t = c ? c->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}
}  // namespace

void MainGameUiScene::SetAdRectSource(std::function<AdRects()> source) {
    AdRectSource() = std::move(source);
}

MainGameUiScene::Layout MainGameUiScene::CurrentLayout() const {
    // Must come first: the rectangles below are read at once, and objects may have been switched
    // on or moved earlier in this frame.
    Engine::UI::Canvas::ForceUpdateCanvases();
    Layout l;
    l.screen = {0, 0, static_cast<float>(Engine::Screen::width()),
                static_cast<float>(Engine::Screen::height())};
    l.safeArea = Engine::Screen::safeArea();
    l.usable = UsableRect(bannerAreaCanvas.get());
    if (auto* b = bannerAreaCanvas.get(); b && b->bannerAreaImageTr)
        l.bannerStrip = b->bannerAreaImageTr->ScreenRect();
    if (Engine::Camera* cam = mainCamera.get()) {
        l.playArea = WorldFraming::ToScreen(*cam, PlayAreaRect(playAreaCenter, playAreaSize));
        // The stage is everything the world draws but the crane; the crane without its rope, which
        // runs up out of the picture by design.
        Engine::GameObject* craneObj = Engine::GameObject::Find("Crane");
        Engine::Rect stage = WorldFraming::WorldBounds(nullptr, {"Finger", "Backdrop"}, craneObj);
        // Empty bounds are not projected, since the camera would map them to a real place on the
        // screen; the field keeps its default instead.
        if (stage.width > 0) l.stage = WorldFraming::ToScreen(*cam, stage);
        Engine::Rect crane = craneObj ? WorldFraming::WorldBounds(craneObj, {"Rope"}) : Engine::Rect{};
        if (crane.width > 0) l.crane = WorldFraming::ToScreen(*cam, crane);
    }
    if (auto* t = titleUI.get(); Shows(t)) {
        // The title is measured by its texts alone, while titleCard takes in everything drawn
        // under the card.
        for (auto* g : t->gameObject()->GetComponentsInChildren<Engine::UI::Text>())
            l.title = Union(l.title, Bounds(g));
        l.titleCard = Drawn(Child(t, "Card"));
    }
    if (auto* t = tutorialUI.get(); Shows(t)) {
        l.tutorialText = Drawn(Child(t, "Message"));
        l.tutorialHand = Drawn(Child(t, "Hand"));
    }
    l.levelLabel = Bounds(stageLevelText.get());
    if (auto* b = retryButton.get(); b && b->button)
        l.retryButton = Bounds(b->button.get()->targetGraphic.get());
    if (auto* overlay = gameOverImage.get(); Shows(overlay)) l.gameOverOverlay = Bounds(overlay);
    if (auto* cue = missCue.get(); Shows(cue))
        if (auto* rt = cue->GetComponent<Engine::UI::RectTransform>()) l.missCue = rt->ScreenRect();
    // Everything inside the clear panel is measured only while the panel itself shows, so these
    // fields stay at their defaults in the other states.
    if (auto* panel = gameClearUI.get(); Shows(panel)) {
        if (auto* tint = panel->GetComponent<Engine::UI::Image>()) l.clearOverlay = Bounds(tint);
        l.clearPanel = Drawn(Child(panel, "Content/Banner"));
        if (auto* progress = panel->progress.get()) {
            l.clearStage = Bounds(progress->stageText.get());
            for (const auto& pip : progress->pips)
                if (Shows(pip.get())) l.clearProgress = Union(l.clearProgress, Bounds(pip.get()));
        }
        if (auto* next = panel->nextButton.get(); Shows(next))
            l.nextButton = Bounds(next->targetGraphic.get());
    }
    if (auto* version = Engine::SceneManager::FindObjectOfType<BuildVersionText>(); Shows(version))
        l.versionLabel = Bounds(version->GetComponent<Engine::UI::Text>());
    if (auto* loader = SceneLoader::Instance(); loader && Shows(loader->loadingView.get()))
        l.loadingView = Drawn(Child(loader->loadingView.get(), "Cover"));
    for (BasePopup* popup : Engine::SceneManager::FindObjectsOfType<BasePopup>())
        if (Shows(popup)) l.popups.push_back(Drawn(Child(popup, "Card")));
    const AdRects ads = CurrentAdRects();
    l.banner = ads.banner;
    l.adOverlay = ads.overlay;
    return l;
}

// A cheap fingerprint of what can appear or vanish without a state change, such as the clear panel
// that opens 2 s after Clear. LateUpdate compares it with the last one to decide whether to
// measure. Each popup adds an entry, shown or not, so a created or destroyed popup changes the
// length and counts as a change too.
std::vector<bool> MainGameUiScene::Shown() const {
    std::vector<bool> shown;
    auto* panel = gameClearUI.get();
    shown.push_back(Shows(panel));
    shown.push_back(panel && Shows(panel->nextButton.get()));
    shown.push_back(Shows(gameOverImage.get()));
    shown.push_back(Shows(missCue.get()));
    auto* loader = SceneLoader::Instance();
    shown.push_back(loader && Shows(loader->loadingView.get()));
    for (BasePopup* popup : Engine::SceneManager::FindObjectsOfType<BasePopup>())
        shown.push_back(Shows(popup));
    const AdRects ads = CurrentAdRects();
    shown.push_back(ads.banner.width > 0);
    shown.push_back(ads.overlay.width > 0);
    return shown;
}

void MainGameUiScene::LateUpdate() {
    if (!following) return;
    // Reframing comes before measuring, because the play area, stage and crane rectangles are
    // projected through this camera.
    if (reframePending) {
        reframePending = false;
        FrameWorldCamera();
    }
    std::vector<bool> shown = Shown();
    // Most of the cost lies below this line, so an unchanged frame stops here. The flag and the
    // fingerprint are updated together, giving one report per change.
    if (!layoutPending && shown == lastShown) return;
    layoutPending = false;
    lastShown = std::move(shown);
    const Layout l = CurrentLayout();
    nlohmann::json popups = nlohmann::json::array();
    for (const Engine::Rect& r : l.popups) popups.push_back(ToJson(r));
    Engine::Trace::Emit("uiLayout", {{"state", ToString(lastState)},
                                     {"screen", ToJson(l.screen)},
                                     {"safeArea", ToJson(l.safeArea)},
                                     {"usable", ToJson(l.usable)},
                                     {"bannerStrip", ToJson(l.bannerStrip)},
                                     {"playArea", ToJson(l.playArea)},
                                     {"stage", ToJson(l.stage)},
                                     {"crane", ToJson(l.crane)},
                                     {"title", ToJson(l.title)},
                                     {"titleCard", ToJson(l.titleCard)},
                                     {"tutorialText", ToJson(l.tutorialText)},
                                     {"tutorialHand", ToJson(l.tutorialHand)},
                                     {"levelLabel", ToJson(l.levelLabel)},
                                     {"retryButton", ToJson(l.retryButton)},
                                     {"gameOverOverlay", ToJson(l.gameOverOverlay)},
                                     {"missCue", ToJson(l.missCue)},
                                     {"clearOverlay", ToJson(l.clearOverlay)},
                                     {"clearPanel", ToJson(l.clearPanel)},
                                     {"clearStage", ToJson(l.clearStage)},
                                     {"clearProgress", ToJson(l.clearProgress)},
                                     {"nextButton", ToJson(l.nextButton)},
                                     {"versionLabel", ToJson(l.versionLabel)},
                                     {"banner", ToJson(l.banner)},
                                     {"loadingView", ToJson(l.loadingView)},
                                     {"adOverlay", ToJson(l.adOverlay)},
                                     {"popups", popups}});
}

// The fade and the miss watch live in this group and are not bound to the component by AddTo. The
// watch calls back through this, so it has to be stopped here.
void MainGameUiScene::OnDestroy() {
    SingletonComponent::OnDestroy();
    compositeDisposable->Dispose();
}

// The strings are the names the scene data uses for these fields, so renaming one breaks the link
// to stored values. The world camera is not among them: Initialize supplies it at run time.
void MainGameUiScene::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("UICamera", UICamera);
    ar.Field("gameClearUI", gameClearUI);
    ar.Field("retryButton", retryButton);
    ar.Field("titleUI", titleUI);
    ar.Field("tutorialUI", tutorialUI);
    ar.Field("gameOverImage", gameOverImage);
    ar.Field("stageLevelText", stageLevelText);
    ar.Field("missCue", missCue);
    ar.Field("bannerAreaCanvas", bannerAreaCanvas);
    ar.Field("playAreaCenter", playAreaCenter);
    ar.Field("playAreaSize", playAreaSize);
}

}  // namespace Plume
