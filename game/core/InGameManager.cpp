/*
 * Runs a single attempt at a stage, from choosing its data to requesting the scene reload that
 * ends it. Loading is a chain of callbacks: the stage count picks an id, the id's data builds the
 * stage, and then the model's state stream is subscribed and drives SetState. Work that belongs to
 * one state goes into compositeDisposable, which SetState empties at the next change, while timers
 * that must outlive a state are bound to the component. GameOver and NextStage both pass through
 * EndAttempt, whose flag lets the first request win.
 */
#include "game/core/InGameManager.h"

#include <exception>
#include <optional>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Trace.h"
#include "engine/core/RxBinding.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Application.h"
#include "engine/rx/FrameStreams.h"
#include "game/assets/AddressableAssetManager.h"
#include "game/core/AssetPath.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/core/LaunchOptions.h"
#include "game/core/MainGameModel.h"
#include "game/core/SceneLoader.h"
#include "game/core/StageData.h"
#include "game/core/StageManager.h"
#include "game/monetization/AdNetworkManager.h"
#include "game/play/Crane.h"
#include "game/play/Hole.h"
#include "game/play/LineManager.h"
#include "game/play/Prize.h"
#include "game/play/input/InputManager.h"
#include "game/ui/MainGameUiScene.h"
#include "game/ui/sound/SoundManager.h"
#include "game/ui/sound/Vibration.h"

namespace Plume {

ENGINE_REGISTER_TYPE(InGameManager)

namespace {
// File-level rather than a member, so the count carries on when the scene reload replaces the
// manager.
int endedAttempts = 0;
// How many stage data loads an attempt tries before it gives up (the first plus fallbacks).
constexpr int StageLoadTries = 4;
}  // namespace

int InGameManager::EndedAttemptCount() {
    return endedAttempts;
}
void InGameManager::SetAttemptLimit(int count) {
    LaunchOptions::Current().stageLimit = count;
}
void InGameManager::ResetAttemptCount() {
    endedAttempts = 0;
}

InGameManager::InGameManager() : compositeDisposable(std::make_shared<Engine::Rx::CompositeDisposable>()) {}
InGameManager::~InGameManager() = default;

StageData* InGameManager::CurrentStageData() const {
    return currentStageData.get();
}

void InGameManager::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("stageManager", stageManager);
    ar.Field("lineManager", lineManager);
    ar.Field("crane", crane);
    ar.Field("clearEffectObj", clearEffectObj);
}

void InGameManager::OnDestroy() {
    compositeDisposable->Clear();
}

void InGameManager::Initlaize() {
    // Borrowed from the GameManager, which persists across scene changes, so the pointer outlasts
    // this component. The null checks elsewhere cover calls made before this line has run.
    saveData = &GameManager::Instance()->GetUserSaveData();
    // Connected before any load, so that a stage whose data never arrives can still be left.
    WireRetryButton();
    auto sub =
        AddressableAssetManager::LoadAsObservable<StageCountData>(
            AssetPath::ScriptableObject::StageCountData())
            .Subscribe([this](StageCountData* count) { OnStageCountLoaded(count->StageDataCount); },
                       [this](std::exception_ptr) {
                           // With a count of 1, a player saved at stage 1 plays it normally, and a
                           // player further on gets stage 1 as a drawn stage.
                           Engine::Log::Error("InGameManager: the stage count could not be loaded; using 1");
                           OnStageCountLoaded(1);
                       });
    Engine::Rx::AddTo(sub, this);
}

// The flag keeps a second call from adding a second subscription; it is set after the UI was
// found, so a call made without a UI can be repeated later.
void InGameManager::WireRetryButton() {
    if (retryWired) return;
    MainGameUiScene* ui = MainGameUiScene::Instance();
    if (!ui) {
        Engine::Log::Warning("InGameManager: no MainGameUiScene; the retry button is not connected");
        return;
    }
    retryWired = true;
    Engine::Rx::AddTo(ui->OnRetryButtonClickedAsObservable().First().Subscribe(
                          [this](Engine::Rx::Unit) { GameOver("retry"); }, [](std::exception_ptr) {}),
                      this);
}

// Chooses the stage. A saved stage within the catalogue is played as it is; beyond it, the pending
// retry stage is reused or a new one is drawn. With 40 stages and a saved stage of 500, the draw
// is Range(1, 41), whose upper bound is exclusive, giving 1 to 40.
void InGameManager::OnStageCountLoaded(int stageCount) {
    if (stageCount < 1) {
        Engine::Log::Errorf("InGameManager: StageDataCount is {}; treated as 1", stageCount);
        stageCount = 1;
    }
    this->stageCount = stageCount;
    int id = saveData ? saveData->StageID() : 1;
    isRandomStage = false;
    if (stageCount < id) {
        isRandomStage = true;
        MainGameModel* model = MainGameModel::Instance();
        // A retry stage from a larger catalogue (or a corrupt one) is drawn again.
        if (model->IsRetry() && model->RetryStageID() >= 1 && model->RetryStageID() <= stageCount)
            id = model->RetryStageID();
        else
            id = Engine::Random::Range(1, stageCount + 1);
    }
    LoadStageData(id, stageCount, StageLoadTries);
}

void InGameManager::LoadStageData(int id, int stageCount, int triesLeft) {
    // Set before the load finishes, so a retry pressed while loading, or after the loads have
    // failed, already has an id to record in GameOver.
    currentStageID = id;
    auto sub =
        AddressableAssetManager::LoadAsObservable<StageData>(AssetPath::ScriptableObject::StageDataByID(id))
            .Subscribe([this](StageData* data) { OnStageLoaded(data); },
                       [this, id, stageCount, triesLeft](std::exception_ptr) {
                           // The count drops with each failure: 4 at the first load, then 3, 2 and
                           // 1, so the fourth failure arrives with 0 and stops the chain.
                           OnStageDataFailed(id, stageCount, triesLeft - 1);
                       });
    Engine::Rx::AddTo(sub, this);
}

void InGameManager::OnStageDataFailed(int failedID, int stageCount, int triesLeft) {
    if (triesLeft <= 0) {
        Engine::Log::Errorf(
            "InGameManager: no stage data could be loaded (last tried {}); only retry is left", failedID);
        return;
    }
    int id = Engine::Random::Range(1, stageCount + 1);
    // Steps off the stage that just failed, wrapping at the end: of 5 stages, a repeated 3 becomes
    // 4 and a repeated 5 becomes 5 % 5 + 1 = 1. Stages that failed earlier in the chain can still
    // come up again.
    if (stageCount > 1 && id == failedID) id = id % stageCount + 1;
    Engine::Log::Errorf("InGameManager: stage {} could not be loaded; playing stage {} instead", failedID,
                        id);
    isRandomStage = true;
    LoadStageData(id, stageCount, triesLeft);
}

void InGameManager::OnStageLoaded(StageData* data) {
    currentStageData = data;
    if (StageManager* sm = stageManager.get())
        sm->Initialize(data);
    else
        Engine::Log::Error("InGameManager: no stageManager");
    if (Crane* c = crane.get())
        c->Initialize(data);
    else
        Engine::Log::Error("InGameManager: no crane");

    const int saved = saveData ? saveData->StageID() : 1;
    Engine::Trace::Emit("stageBuilt",
                        {{"stage", currentStageID}, {"saved", saved}, {"random", isRandomStage}});

    MainGameModel* model = MainGameModel::Instance();
    // Saved stage 1 means title and tutorial come first; any other value opens the attempt in
    // Draw.
    if (saved == 1) {
        if (MainGameUiScene* ui = MainGameUiScene::Instance(); ui && crane)
            ui->SetTutorialObjPosition(crane->transform());
        model->SetGameState(GameState::Title);
        WaitTitleAndTutorial();
    } else {
        model->SetGameState(GameState::Draw);
    }

    // Subscribed after the stage is built, since the handlers use the crane and the lines.
    // StartGame is reached through this subscription alone, so a Draw set just above depends on
    // the stream passing its current value to a new subscriber.
    Engine::Rx::AddTo(model->GameStateAsObservable(this).Subscribe([this](GameState s) { SetState(s); }),
                      this);
}

// Two one-shot waits in sequence: a release leaves the title, then a new press leaves the
// tutorial. The second wait is subscribed inside the first, so the press belonging to the title's
// tap has already gone by and does not count.
void InGameManager::WaitTitleAndTutorial() {
    auto* input = Game::Input::InputManager::Instance();
    if (!input) {
        Engine::Log::Error("InGameManager: no game input manager; skipping the title");
        MainGameModel::Instance()->SetGameState(GameState::Draw);
        return;
    }
    Engine::Rx::AddTo(input->OnTouchEndAsObservable().Take(1).Subscribe([this](Engine::Rx::Unit) {
        MainGameModel::Instance()->SetGameState(GameState::Tutorial);
        auto* in = Game::Input::InputManager::Instance();
        if (!in) return;
        Engine::Rx::AddTo(in->OnTouchStartAsObservable().Take(1).Subscribe([](Engine::Rx::Unit) {
            MainGameModel::Instance()->SetGameState(GameState::Draw);
        }),
                          this);
    }),
                      this);
}

void InGameManager::SetState(GameState state) {
    // Done before the new state's handler adds its own waits; afterwards it would cancel those as
    // well.
    compositeDisposable->Clear();
    switch (state) {
        case GameState::Title:
        case GameState::Tutorial:
        case GameState::InterstatialCompleted:
            break;
        case GameState::Draw:
            StartGame();
            break;
        case GameState::MoveCrane:
            PlayCraneGame();
            break;
        case GameState::StopCrane:
            StopCrane();
            break;
        case GameState::Clear:
            ClearGame();
            break;
        case GameState::GameOver:
            GameOver(gameOverReason);
            break;
        case GameState::DelayGameOver:
            // Bound to the manager, not to the state: later changes do not cancel it.
            Engine::Rx::AddTo(Engine::Rx::Timer(3.0).Subscribe([this](int64_t) {
                gameOverReason = "barrier";
                MainGameModel::Instance()->SetGameState(GameState::GameOver);
            }),
                              this);
            break;
    }
}

void InGameManager::StartGame() {
    Game::LineManager* lines = lineManager.get();
    if (!lines) {
        Engine::Log::Error("InGameManager: no lineManager");
        return;
    }
    // The arm roots are the crane's unless the scene names them.
    if (Crane* c = crane.get()) {
        if (!lines->armRootL) lines->armRootL = c->armRootL;
        if (!lines->armRootR) lines->armRootR = c->armRootR;
    }
    lines->Initialize();
    compositeDisposable->Add(lines->OnEndDrawingAsObservable().Subscribe(
        [](Engine::Rx::Unit) { MainGameModel::Instance()->SetGameState(GameState::MoveCrane); }));
}

void InGameManager::PlayCraneGame() {
    Crane* c = crane.get();
    if (!c) return;
    c->OnStart();
    compositeDisposable->Add(c->OnEndMovedAsObservalbe().Subscribe(
        [](Engine::Rx::Unit) { MainGameModel::Instance()->SetGameState(GameState::StopCrane); }));
}

bool InGameManager::IsPrizeSettled() const {
    Prize* prize = Engine::SceneManager::FindObjectOfType<Prize>();
    return prize && prize->IsSettled();
}

bool InGameManager::IsPrizeAsleep() const {
    Prize* prize = Engine::SceneManager::FindObjectOfType<Prize>();
    return prize && prize->IsSleeping();
}

// Ends the attempt directly rather than through the GameOver state. The prize is looked at once,
// 1.5 s after the stop: asleep then, it ends the attempt as "rest"; one that falls asleep at 2 s
// still waits for the 3.5 s timeout. After a "rest" end, attemptEnded turns the later timer into a
// no-op.
void InGameManager::StopCrane() {
    // Both waits start now; a change of state (a clear, a hazard) cancels them.
    compositeDisposable->Add(Engine::Rx::Timer(1.5).Subscribe([this](int64_t) {
        Prize* prize = Engine::SceneManager::FindObjectOfType<Prize>();
        if (prize && prize->IsSleeping()) GameOver("rest");
    }));
    compositeDisposable->Add(Engine::Rx::Timer(3.5).Subscribe([this](int64_t) { GameOver("timeout"); }));
}

// Takes the middle of the box's top side in local space, then transforms it, so the hole's own
// placement counts. A box centred at y 0.5 with height 1 gives local y 1. If the collider is not a
// box, the hole's origin is used; the resulting z is flattened to 0.
std::optional<Engine::Vector3> InGameManager::GoalMouth() const {
    Hole* hole = Engine::SceneManager::FindObjectOfType<Hole>();
    if (!hole) return std::nullopt;
    Engine::Transform* t = hole->transform();
    Engine::Vector3 top{0, 0, 0};
    if (auto* box = dynamic_cast<Engine::BoxCollider*>(hole->goalCollider.get()))
        top = {box->center.x, box->center.y + box->size.y / 2, 0};
    Engine::Vector3 p = t->TransformPoint(top);
    return Engine::Vector3{p.x, p.y, 0};
}

void InGameManager::ClearGame() {
    Engine::Trace::Emit("cleared",
                        {{"stage", currentStageID}, {"saved", saveData ? saveData->StageID() : 0}});
    // Timed from entering Clear and bound to the manager, so the next state does not cancel them.
    Engine::Rx::AddTo(Engine::Rx::Timer(0.5).Subscribe([this](int64_t) {
        Vibration::Vibrate(VibrationType::Short);
        if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE("Complete");
        if (Engine::GameObject* fx = clearEffectObj.get()) {
            // The burst rises from the goal, where the prize went in.
            if (auto mouth = GoalMouth()) fx->transform()->setPosition(*mouth);
            fx->SetActive(true);
        }
    }),
                      this);
    Engine::Rx::AddTo(Engine::Rx::Timer(2.0).Subscribe([](int64_t) {
        if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE("Clear");
    }),
                      this);
    Engine::Rx::AddTo(Engine::Rx::Timer(4.0).Subscribe([this](int64_t) {
        // May set InterstatialCompleted at once, and SetState then empties compositeDisposable;
        // the subscription below is tied to the component, so it survives that.
        ShowInterStatial();
        // Presses before this point are not counted.
        MainGameUiScene* ui = MainGameUiScene::Instance();
        if (!ui) return;
        Engine::Rx::AddTo(ui->OnNextButtonClickedAsObservable().First().Subscribe(
                              [this](Engine::Rx::Unit) {
                                  // Clears the pending retry first, so the next attempt beyond the
                                  // catalogue draws a new stage instead of repeating the one just
                                  // cleared.
                                  MainGameModel::Instance()->SetRetryStageID(0);
                                  NextStage();
                              },
                              [](std::exception_ptr) {}),
                          this);
    }),
                      this);
}

// Completes at once when the saved stage is below AdStartStageID, no ad manager exists or
// IsAdsShownByDebug is off; otherwise completion is left to the ad's callbacks.
void InGameManager::ShowInterStatial() {
    auto done = [] { MainGameModel::Instance()->SetGameState(GameState::InterstatialCompleted); };
    AdNetworkManager* ads = AdNetworkManager::Instance();
    const int saved = saveData ? saveData->StageID() : 1;
    if (saved < GameConfig::Instance()->Ad.AdStartStageID || !ads || !ads->IsAdsShownByDebug) {
        done();
        return;
    }
    // A close after this scene is gone must not touch the next attempt's state.
    Engine::Ref<InGameManager> self(this);
    auto guarded = [self, done] {
        if (self) done();
    };
    ads->ShowInterstitial(guarded, guarded, this);
}

// With a limit of 2, the first end leaves the count at 1 and the second reaches 2 and quits. A
// limit of 0 never passes the first test.
bool InGameManager::EndAttempt() {
    if (attemptEnded) return false;
    attemptEnded = true;
    ++endedAttempts;
    const int limit = LaunchOptions::Current().stageLimit;
    if (limit > 0 && endedAttempts >= limit) Engine::Application::Quit();
    return true;
}

void InGameManager::GameOver(const char* reason) {
    // One reload per attempt: a second request (retry after game over) changes nothing.
    if (attemptEnded) return;
    Engine::Trace::Emit("gameOver", {{"stage", currentStageID}, {"reason", reason}});
    // Before the stage is chosen there is nothing to retry; a pending retry stays as it was.
    if (currentStageID != 0) MainGameModel::Instance()->SetRetryStageID(currentStageID);
    EndAttempt();
    if (SceneLoader* loader = SceneLoader::Instance()) loader->ChangeScene(SceneName::MainGame);
}

// The guard stands before the save, so a next-stage press that arrives after a retry does not
// advance the saved stage.
void InGameManager::NextStage() {
    if (attemptEnded) return;
    const int saved = saveData ? saveData->StageID() : 1;
    // At the last stage an int can count, stay there rather than overflow.
    if (GameManager* gm = GameManager::Instance())
        gm->SaveStageID(saved < UserSaveData::MaxStageID ? saved + 1 : UserSaveData::MaxStageID);
    EndAttempt();
    if (SceneLoader* loader = SceneLoader::Instance()) loader->ChangeScene(SceneName::MainGame);
}

// Goes through the model's guard, so the request is refused after GameOver or DelayGameOver.
void InGameManager::GameClearByDebug() {
    MainGameModel::Instance()->SetGameState(GameState::Clear);
}

}  // namespace Plume
