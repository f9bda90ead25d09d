/*
 * Turns a GameState into its fixed name; the switch has no default case, so a value outside the
 * enum drops through to the fallback.
 */
#include "game/core/GameState.h"

namespace Plume {

const char* ToString(GameState state) {
    switch (state) {
        case GameState::Title:
            return "Title";
        case GameState::Tutorial:
            return "Tutorial";
        case GameState::Draw:
            return "Draw";
        case GameState::MoveCrane:
            return "MoveCrane";
        case GameState::StopCrane:
            return "StopCrane";
        case GameState::Clear:
            return "Clear";
        case GameState::InterstatialCompleted:
            return "InterstatialCompleted";
        case GameState::GameOver:
            return "GameOver";
        case GameState::DelayGameOver:
            return "DelayGameOver";
    }
    // Reached by an integer cast to the enum without a matching case, 9 for example.
    return "Unknown";
}

}  // namespace Plume
