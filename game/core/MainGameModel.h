#pragma once
#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "game/core/GameState.h"
#include "lib/foundation/core/SingletonClass.h"

namespace Plume {

// The process-wide state of the attempt in progress and the pending retry stage. Lives until the
// process ends; nothing here is saved. Main thread only.
class MainGameModel : public SingletonClass<MainGameModel> {
public:
    MainGameModel() = default;

    GameState GetGameState() const { return gameState; }
    // The stage to replay after a failure; 0 when no retry is pending.
    int RetryStageID() const { return retryStageID; }
    bool IsRetry() const { return retryStageID != 0; }
    bool IsClear() const {
        return gameState == GameState::Clear || gameState == GameState::InterstatialCompleted;
    }
    bool IsGameOver() const {
        return gameState == GameState::GameOver || gameState == GameState::DelayGameOver;
    }

    // Back to Draw without the guard; every load of the main game scene starts here.
    void Initialize();
    // The guarded change: a failure never becomes a clear (Clear is refused after GameOver or
    // DelayGameOver) and a clear is never undone by a hazard (DelayGameOver is refused after Clear
    // or InterstatialCompleted). Returns whether the value was taken.
    bool SetGameState(GameState state);
    void SetRetryStageID(int stageID) { retryStageID = stageID; }

    // The watch every state follower uses: the current value at once (inside Subscribe), then once
    // per frame update the value when it differs from the last one reported. Completes when `owner`
    // is destroyed; a null owner gives a stream that completes at once.
    Engine::Rx::Observable<GameState> GameStateAsObservable(Engine::Component* owner) const;

private:
    GameState gameState = GameState::Title;
    int retryStageID = 0;
};

}  // namespace Plume
