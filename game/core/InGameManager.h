#pragma once
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/rx/CompositeDisposable.h"
#include "game/core/GameState.h"

namespace Plume {

class StageManager;
class StageData;
class Crane;
class UserSaveData;
namespace Game {
class LineManager;
}

// Runs one attempt of the main game scene: chooses and builds the stage, then drives the states.
class InGameManager : public Engine::Behaviour {
    ENGINE_TYPE(InGameManager, Engine::Behaviour, "Plume.InGameManager")

public:
    InGameManager();
    ~InGameManager() override;

    // Starts the attempt (spelled so). Called once per scene load, after the UI scene is ready.
    void Initlaize();
    void GameClearByDebug();

    int CurrentStageID() const { return currentStageID; }
    // The number of authored stages, once loaded (0 before).
    int StageCount() const { return stageCount; }
    // Whether the stage being played was drawn at random (or is the retry of a drawn one).
    bool IsRandomStage() const { return isRandomStage; }
    // The stage data being played, once loaded; null before.
    StageData* CurrentStageData() const;

    // Attempts whose reload has been requested in this process (each attempt counts once).
    static int EndedAttemptCount();
    // Quits the application once `count` attempts have ended; 0 or less: never. Sets the same
    // limit as --stages (LaunchOptions::Current().stageLimit).
    static void SetAttemptLimit(int count);
    static void ResetAttemptCount();
    // Whether this attempt's reload has been requested (by the next-stage press or a game over).
    bool IsAttemptEnded() const { return attemptEnded; }
    // The scene's prize lies still (asleep, or slower than the sleep tolerances) or is asleep.
    bool IsPrizeSettled() const;
    bool IsPrizeAsleep() const;
    // The top of the goal's trigger, in the world (none without a goal).
    std::optional<Engine::Vector3> GoalMouth() const;

    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<StageManager> stageManager;
    Engine::Ref<Game::LineManager> lineManager;
    Engine::Ref<Crane> crane;
    Engine::Ref<Engine::GameObject> clearEffectObj;

private:
    void OnStageLoaded(StageData* data);
    void WireRetryButton();
    void SetState(GameState state);
    void StartGame();
    void PlayCraneGame();
    void StopCrane();
    void ClearGame();
    void ShowInterStatial();
    void GameOver(const char* reason);
    void OnStageCountLoaded(int stageCount);
    void LoadStageData(int id, int stageCount, int triesLeft);
    void OnStageDataFailed(int failedID, int stageCount, int triesLeft);
    void WaitTitleAndTutorial();
    void NextStage();
    // Counts the attempt's end once, whatever path requested the reload.
    bool EndAttempt();

    std::shared_ptr<Engine::Rx::CompositeDisposable> compositeDisposable;
    UserSaveData* saveData = nullptr;
    int currentStageID = 0;
    int stageCount = 0;  // of the authored stages, once loaded
    bool isRandomStage = false;
    bool retryWired = false;
    bool attemptEnded = false;
    Engine::Ref<StageData> currentStageData;
    // Why the next GameOver state ends the attempt (only the hazard timer sets that state).
    const char* gameOverReason = "barrier";
};

}  // namespace Plume
