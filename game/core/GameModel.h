#pragma once
#include "engine/base/Math.h"

namespace Plume {

// Screen-size limits of the layout.
struct GameModel {
    static constexpr Engine::Vector2 IdealScreenSize{1334, 750};
    static constexpr Engine::Vector2 MaxScreenSize{1624, 750};
    // Cap of the longer screen side, pixels.
    static constexpr int MaxResolutionSize = 1920;

    // Computed in single precision on each read.
    static float IdealAspectRate() { return IdealScreenSize.x / IdealScreenSize.y; }
    static float MaxAspectRate() { return MaxScreenSize.x / MaxScreenSize.y + 0.001f; }
};

}  // namespace Plume
