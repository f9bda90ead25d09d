#pragma once
#include <cstdint>

namespace Plume {

// The in-game state of one stage attempt. Values are stable (scene files and the debug console
// store them as integers).
enum class GameState : int32_t {
    Title = 0,
    Tutorial = 1,
    Draw = 2,
    MoveCrane = 3,
    StopCrane = 4,
    Clear = 5,
    InterstatialCompleted = 6,  // spelled so
    GameOver = 7,
    DelayGameOver = 8,
};

// The state's name as written ("Title" .. "DelayGameOver"); "Unknown" for values outside the enum.
const char* ToString(GameState state);

}  // namespace Plume
