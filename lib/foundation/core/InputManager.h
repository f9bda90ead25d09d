#pragma once
#include "engine/base/Math.h"

namespace Zelk {

// Read-only questions about this frame's touches (Engine::Input: positions in screen pixels,
// origin bottom-left; the first touch is the one that began earliest). Distinct from the game's
// own input manager. Main thread only.
class InputManager {
public:
    // Exactly one touch.
    static bool IsSingleTap();
    // Exactly two.
    static bool IsDoubleTap();
    // More than one.
    static bool IsMultiTap();
    // At least one.
    static bool IsMoreThanSingleTap();
    // At least one, and the first began this frame.
    static bool IsBeganSingleTap();
    // At least one, and the first ended this frame (a cancelled touch has not ended).
    static bool IsEndSingleTap();
    // The touch's position when there is exactly one, else (0, 0).
    static Engine::Vector2 SinglePosition();
    // The first touch's position when there is at least one, else (0, 0).
    static Engine::Vector2 FirstPosition();
    // Between the two touches when there are exactly two, else 0.
    static float DoubleDistance();
};

}  // namespace Zelk
