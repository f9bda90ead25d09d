/*
 * Keeps the attempt's state behind a guarded setter and lets followers poll it each frame, so a
 * change and its reversal between two polls go unseen.
 */
#include "game/core/MainGameModel.h"

#include "engine/base/Trace.h"
#include "engine/rx/FrameStreams.h"

namespace Plume {

void MainGameModel::Initialize() {
    gameState = GameState::Draw;
}

bool MainGameModel::SetGameState(GameState state) {
    if (state == GameState::Clear && IsGameOver()) return false;
    if (state == GameState::DelayGameOver && IsClear()) return false;
    // Setting the current state again still returns true but leaves no trace event.
    if (state != gameState) Engine::Trace::Emit("stateChanged", {{"state", ToString(state)}});
    gameState = state;
    return true;
}

Engine::Rx::Observable<GameState> MainGameModel::GameStateAsObservable(Engine::Component* owner) const {
    Engine::Ref<Engine::Component> alive(owner);
    const MainGameModel* self = this;
    return Engine::Rx::ObserveEveryValueChanged([self] { return self->gameState; },
                                                [alive] { return alive && !alive->IsDestroyRequested(); });
}

}  // namespace Plume
